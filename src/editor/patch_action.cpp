/*
 * Writes the edited field values back into the loaded file. The path must be the recognised one,
 * with loaded values noted. The patch button is disabled for the run. writeRomStats hands a
 * callback the stats it reads from the file; the callback checks that the layout still matches,
 * collects conflicts and chooses what to write. The outcome then sets the conflicts, the field
 * texts, the loaded values and the messages, and the button comes back.
 */
#include "editor/patch_action.h"

#include <QFile>
#include <QStringList>

#include "editor/controls.h"
#include "editor/rom_messages.h"
#include "io/rom_stats.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

void show(EditorDialogs& dialogs, const EditorMessage& message) {
  dialogs.message(message.title, message.text);
}

// A heading line, then one describeConflict line per conflict, joined with newlines.
EditorMessage conflictMessage(const std::vector<Conflict>& conflicts) {
  QStringList lines{QStringLiteral(
      "another program changed these stats since the load, and they were edited here too; "
      "nothing was written:")};
  for (const Conflict& conflict : conflicts) lines << describeConflict(conflict);
  return {QStringLiteral("error"), lines.join(u'\n')};
}

}  // namespace

bool namesNonEmptyFile(const QString& path, FileIo& io) {
  if (path.isEmpty()) return false;
  const InfoResult status = io.pathInfo(QFile::encodeName(path).toStdString(), true);
  // A missing path, a folder or a zero-byte file all count as no file to patch.
  return status.ok() && status.info.type == FileType::regular && status.info.size > 0;
}

StatValues fieldValues(const EditorView& view) {
  StatValues values{};
  for (int i = 0; i < kStatCount; ++i) {
    values[i] = FieldText::parse(view.text(kStatSlots[i].id).toStdU16String());
  }
  return values;
}

StatValues cutFieldValues(const EditorView& view) {
  StatValues values = fieldValues(view);
  // Cut here, so a field reading 300 in a byte slot compares with the loaded value as whatever
  // cutToSlot makes of it.
  for (int i = 0; i < kStatCount; ++i) values[i] = cutToSlot(values[i], i);
  return values;
}

StatSelection editedStats(const StatValues& loaded, const StatValues& fields) {
  StatSelection edited;
  for (int i = 0; i < kStatCount; ++i)
    edited.set(static_cast<std::size_t>(i), fields[i] != loaded[i]);
  return edited;
}

void runPatchAction(const EditorContext& context) {
  EditorView& view = context.view;
  EditorState& state = context.state;
  const QString path = view.text(kPathField);
  if (!namesNonEmptyFile(path, context.io)) {
    show(context.dialogs, noPathMessage());
    return;
  }
  // With any other file the layout would point at bytes that are not its tables.
  if (path != state.recognisedPath || !state.loaded) {
    show(context.dialogs, notLoadedMessage());
    return;
  }

  // Disabling the focused button would pass the focus on; it comes back afterwards.
  const bool buttonHadFocus = view.controlHasFocus(kPatchButton);
  view.setButtonEnabled(kPatchButton, false);

  const StatValues loaded = *state.loaded;
  const StatValues fields = cutFieldValues(view);
  const StatSelection edited = editedStats(loaded, fields);
  std::vector<Conflict> conflicts;
  bool sameLayout = true;
  // Starts as the loaded values, so it keeps them when the callback never reaches the disk's
  // values.
  StatValues onDisk = loaded;
  WriteOptions options;
  options.program = kEditorProgram;
  options.kind = PointKind::patch;
  options.restorePoint = true;
  options.rom = state.romKeyFor(path);
  const WriteOutcome patched = writeRomStats(
      QFile::encodeName(path).toStdString(),
      [&](const RomStats& disk) -> std::optional<StatsWrite> {
        // Cleared at each call, so only the conflicts of the last reading remain.
        conflicts.clear();
        sameLayout = disk.layout == state.layout;
        // Returning nothing writes nothing; sameLayout tells the code after the write why.
        if (!sameLayout) return std::nullopt;
        onDisk = disk.values;
        for (int i = 0; i < kStatCount; ++i) {
          const auto at = static_cast<std::size_t>(i);
          // A conflict needs all three: the stat was edited, the disk moved away from the loaded
          // value, and the field asks for something else. Loaded 12, disk 15, field 20 conflicts;
          // field 15 does not.
          if (edited[at] && disk.values[i] != loaded[i] && disk.values[i] != fields[i]) {
            conflicts.push_back({i, static_cast<std::uint32_t>(loaded[i]),
                                 static_cast<std::uint32_t>(disk.values[i]),
                                 static_cast<std::uint32_t>(fields[i])});
          }
        }
        if (!conflicts.empty()) return std::nullopt;
        // Only the stats marked in edited are taken from fields.
        return StatsWrite{fields, edited};
      },
      options, context.io);

  // Kept even when empty, so conflicts from an earlier patch are cleared.
  state.conflicts = conflicts;
  if (!patched.ok()) {
    // The history list is read again after a failed write as well.
    view.historyChanged();
    show(context.dialogs, failedWriteMessage(patched));
  } else if (!sameLayout) {
    show(context.dialogs, patchMessage({FileStatus::notRecognised}));
  } else if (!conflicts.empty()) {
    // The pending panel and the field tints pick up the new conflicts.
    view.pendingChanged();
    show(context.dialogs, conflictMessage(conflicts));
  } else {
    // The file now holds the edited values and, elsewhere, whatever it held on disk; the fields
    // left alone follow the disk.
    StatValues now = onDisk;
    for (int i = 0; i < kStatCount; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (edited[at]) {
        now[i] = fields[i];
      } else if (onDisk[i] != loaded[i]) {
        view.setText(kStatSlots[i].id, QString::fromStdString(FieldText::format(onDisk[i])));
      }
    }
    // Later edits are measured against what the file now holds.
    state.loaded = now;
    view.pendingChanged();
    view.historyChanged();
    show(context.dialogs, patchMessage(patched.result));
    // The stats are written; only the way back is less sure than usual.
    if (const EditorMessage note = incompletePointMessage(patched); !note.title.isEmpty()) {
      show(context.dialogs, note);
    }
  }
  // Reached on every path past the checks, so the button is never left disabled.
  view.setButtonEnabled(kPatchButton, true);
  if (buttonHadFocus) view.focusControl(kPatchButton);
}

}  // namespace zentrax::editor
