/*
 * Runs three editor actions that move stat values in or out without touching the ROM: saving
 * pending edits as a patch, exporting the fields as JSON or CSV, and importing a document back
 * into the fields. Each action starts from a dialog placed by saveStart, reports through the
 * dialogs' message box and stops at the first failure. Saving a patch re-reads and re-identifies
 * the ROM first, so a patch is made only against the layout that was loaded. Both writers hand the
 * ROM path to writeOutputFile as an input it must not replace.
 */
#include "editor/share_actions.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <string>

#include "document/stats_csv.h"
#include "document/stats_document.h"
#include "editor/controls.h"
#include "editor/load_action.h"
#include "editor/patch_action.h"
#include "editor/rom_messages.h"
#include "io/locked_file.h"
#include "io/replace_file.h"
#include "patch/stats_patch.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

// Stats documents are small; anything larger is not one.
constexpr std::uint64_t kMaxDocumentSize = 1 << 20;

void show(EditorDialogs& dialogs, const QString& title, const QString& text) {
  dialogs.message(title, text);
}

// The system's reason, when there is one, goes on its own line under the fixed text.
void showError(EditorDialogs& dialogs, const QString& text, const std::string& reason = {}) {
  QString full = text;
  if (!reason.empty()) full += u'\n' + QString::fromStdString(reason);
  show(dialogs, QStringLiteral("error"), full);
}

// Converts to the file system's encoding with QFile::encodeName, so non-ASCII names reach the
// byte-level IO as the system expects.
std::string nativePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Where a save dialog starts: the ROM's folder, proposing its name with another extension.
struct SaveStart {
  QString dir;
  QString name;
};
// With no ROM path the dialog opens in programFolder with no name. Otherwise it opens in the ROM's
// folder: zentrax.v1.nes with ".bps" proposes zentrax.v1.bps, as completeBaseName drops only the
// last suffix. Import passes no extension and uses only the folder.
SaveStart saveStart(const EditorView& view, const QString& extension) {
  const QString rom = view.text(kPathField);
  if (rom.isEmpty()) return {programFolder(), {}};
  const QFileInfo info(rom);
  return {info.absolutePath(), info.completeBaseName() + extension};
}

}  // namespace

void runSavePatchAction(const EditorContext& context) {
  EditorView& view = context.view;
  const EditorState& state = context.state;
  const QString rom = view.text(kPathField);
  // Refused unless the path field still names the recognised file and stats are loaded, so edits
  // are never paired with another file.
  if (rom.isEmpty() || rom != state.recognisedPath || !state.loaded) {
    const EditorMessage refused = notLoadedMessage();
    show(context.dialogs, refused.title, refused.text);
    return;
  }
  const SaveStart start = saveStart(view, QStringLiteral(".bps"));
  const QString target =
      context.dialogs.saveFilePath(QString::fromUtf8(kSavePatchTitle), start.dir, start.name,
                                   QStringLiteral("patch (*.bps *.ips)"));
  // An empty path ends the action with no message.
  if (target.isEmpty()) return;

  RomImage image;
  const FileResult read = readWholeFile(nativePath(rom), image, context.io);
  if (!read.ok()) {
    showError(context.dialogs, QStringLiteral("cant read the rom file; no patch was saved"),
              read.reason);
    return;
  }
  // The bytes just read must identify as the layout that was loaded; anything else means the file
  // changed and is refused with the notRecognised patch text.
  const std::optional<StatLayout> layout = identify(image);
  if (!layout || *layout != state.layout) {
    const EditorMessage notTheRom = patchMessage({FileStatus::notRecognised});
    show(context.dialogs, notTheRom.title, notTheRom.text);
    return;
  }
  const StatValues fields = cutFieldValues(view);
  // The format is picked from the target's file name alone.
  const PatchFormat format = patchFormatFor(nativePath(QFileInfo(target).fileName()));
  // editedStats compares the fields with the loaded values to pick which stats the patch carries.
  const Patch patch =
      makeStatsPatch(image, *layout, fields, editedStats(*state.loaded, fields), format);
  if (patch.status == PatchStatus::noChange) {
    show(context.dialogs, QStringLiteral("attention"),
         QStringLiteral("no pending edit changes the rom file; no patch was saved"));
    return;
  }
  if (patch.status != PatchStatus::ok) {
    showError(context.dialogs, QStringLiteral("the patch cannot hold these edits; none was saved"));
    return;
  }
  // The ROM is the one file a patch of it must never replace, whatever name it is given by.
  const FileResult written =
      writeOutputFile(nativePath(target), patch.bytes, {nativePath(rom)}, context.io);
  if (!written.ok()) {
    const EditorMessage failed = outputFailedMessage(QStringLiteral("patch file"), written);
    show(context.dialogs, failed.title, failed.text);
    return;
  }
  show(context.dialogs, QStringLiteral("attention"),
       QStringLiteral("patch saved as %1 (%2, %3 bytes); the rom file is unchanged")
           .arg(target, QString::fromUtf8(patchFormatName(format).data(),
                                          static_cast<qsizetype>(patchFormatName(format).size())))
           .arg(patch.bytes.size()));
}

void runExportAction(const EditorContext& context) {
  const SaveStart start = saveStart(context.view, QStringLiteral(".json"));
  const QString target =
      context.dialogs.saveFilePath(QString::fromUtf8(kExportTitle), start.dir, start.name,
                                   QStringLiteral("stats (*.json *.csv)"));
  if (target.isEmpty()) return;
  const StatValues values = cutFieldValues(context.view);
  // CSV only when the name ends in .csv, in any case; every other name gets JSON.
  const std::string text = target.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                               ? statsCsv(values)
                               : statsDocument(values);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::vector<std::string> inputs;
  // The ROM is listed as an input only when the path field is set, so an export can never replace
  // it.
  if (const QString rom = context.view.text(kPathField); !rom.isEmpty()) {
    inputs.push_back(nativePath(rom));
  }
  const FileResult written =
      writeOutputFile(nativePath(target), std::span(bytes, text.size()), inputs, context.io);
  if (!written.ok()) {
    const EditorMessage failed = outputFailedMessage(QStringLiteral("stats file"), written);
    show(context.dialogs, failed.title, failed.text);
    return;
  }
  show(context.dialogs, QStringLiteral("attention"),
       QStringLiteral("stats exported to %1").arg(target));
}

void runImportAction(const EditorContext& context) {
  const SaveStart start = saveStart(context.view, {});
  const QString source = context.dialogs.openDocumentPath(
      QString::fromUtf8(kImportTitle), start.dir, QStringLiteral("stats (*.json *.csv)"));
  if (source.isEmpty()) return;
  std::vector<std::uint8_t> bytes;
  // Reads at most kMaxDocumentSize (1 MiB) bytes; a larger file ends as tooLarge.
  const FileResult read = readWholeFile(nativePath(source), bytes, context.io, kMaxDocumentSize);
  if (!read.ok()) {
    // Empty and too-large files get their own text without a system reason; other failures add it.
    const QString why = read.status == FileStatus::empty ? QStringLiteral("the file is empty")
                        : read.status == FileStatus::tooLarge
                            ? QStringLiteral("the file is too large for a stats document")
                            : QStringLiteral("cant read the stats file");
    showError(context.dialogs, why,
              read.status == FileStatus::empty || read.status == FileStatus::tooLarge
                  ? std::string()
                  : read.reason);
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const ImportedStats imported =
      documentFormatOf(nativePath(QFileInfo(source).fileName()), text) == DocumentFormat::csv
          ? parseStatsCsv(text)
          : parseStatsDocument(text);
  if (!imported.ok) {
    showError(context.dialogs, QString::fromStdString(imported.error));
    return;
  }
  // Only stats the document selects change their field; the rest keep their current text, and
  // nothing is written to the ROM.
  for (int i = 0; i < kStatCount; ++i) {
    if (imported.selection[static_cast<std::size_t>(i)]) {
      context.view.setText(kStatSlots[i].id,
                           QString::fromStdString(FieldText::format(imported.values[i])));
    }
  }
}

}  // namespace zentrax::editor
