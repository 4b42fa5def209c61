#include "editor/session/editor_session.h"

#include <span>
#include <utility>

#include "document/stats_csv.h"
#include "document/stats_document.h"
#include "editor/session/session_messages.h"
#include "io/locked_file.h"
#include "io/path_text.h"
#include "io/replace_file.h"
#include "io/rom_image.h"
#include "io/rom_stats.h"
#include "io/write_report.h"
#include "patch/apply.h"
#include "patch/stats_patch.h"
#include "stats/dump.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

bool isUsableFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        charactersNotInNames().find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool endsWithNoCase(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

FileName fileNameOf(const FileName& path) {
  const std::size_t slash = path.find_last_of(pathSeparators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A record the journal could not read, as zentrax-stats history names it.
std::string damageLine(const JournalDamage& damage) {
  return "damaged: " + shownText(damage.file) + ":" + std::to_string(damage.line) + ": " +
         shownText(damage.reason) + "; it is not acted on";
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The file a recognised load read.
struct LoadedFile {
  FileName path;
  FileIdentity identity;
  // What the file held at the load or after the last patch: a patch writes only the stats whose
  // fields differ from these.
  StatValues values{};
};

struct EditorSession::Impl {
  Impl(EditorDialogs& d, SessionOptions o, FileIo& f) : dialogs(d), options(std::move(o)), io(f) {}

  EditorDialogs& dialogs;
  SessionOptions options;
  FileIo& io;
  SessionObserver* observer = nullptr;
  unsigned changed = 0;

  FileName path;
  SessionState state = SessionState::nothingLoaded;
  std::optional<RomImage> image;
  StatLayout layout;
  std::optional<LoadedFile> loaded;
  std::optional<StatValues> loadedValues;  // loaded->values, for the getter
  FileName loadedPath;
  std::array<std::string, kStatCount> texts;
  std::vector<Conflict> conflicts;
  std::vector<std::string> history;
  // What an imported patch changes besides the stats; shown under the pending edits.
  std::string importNote;
  // The file the last patch through the path wrote, as it found it open: its history is shown
  // without looking the path up again. A load forgets it.
  FileName writtenPath;
  std::optional<RomKey> writtenFile;

  // ---- showing ----

  void mark(unsigned parts) { changed |= parts; }
  void tell() {
    if (observer != nullptr && changed != 0) observer->changed(changed);
    changed = 0;
  }
  void show(const Message& message) {
    tell();
    dialogs.showMessage(message);
  }
  void show(const FileResult& result, Message message) {
    if (!result.reason.empty()) {
      message.text += '\n';
      message.text += reasonOf(result);
    }
    show(message);
  }
  ActionStatus finish(ActionStatus status) {
    tell();
    return status;
  }

  void setLoaded(std::optional<LoadedFile> file) {
    loaded = std::move(file);
    loadedValues = loaded ? std::optional<StatValues>(loaded->values) : std::nullopt;
    loadedPath = loaded ? loaded->path : FileName();
    mark(SessionObserver::pendingPart);
  }
  void setText(int stat, std::string text) {
    texts[static_cast<std::size_t>(stat)] = std::move(text);
    mark(SessionObserver::fieldsPart | SessionObserver::pendingPart);
  }
  void clearFields() {
    for (int i = 0; i < kStatCount; ++i) setText(i, {});
  }
  void fillFields(const StatValues& values) {
    for (int i = 0; i < kStatCount; ++i) setText(i, FieldText::format(values[i]));
  }

  // ---- reading the fields ----

  StatValues fieldValues() const {
    StatValues values{};
    for (int i = 0; i < kStatCount; ++i) {
      values[i] = cutToSlot(FieldText::parse(texts[static_cast<std::size_t>(i)]), i);
    }
    return values;
  }
  StatSelection editedStats(const StatValues& fields) const {
    StatSelection edited;
    if (!loaded) return edited;
    for (int i = 0; i < kStatCount; ++i) {
      edited.set(static_cast<std::size_t>(i), fields[i] != loaded->values[i]);
    }
    return edited;
  }
  // The edited stats that the disk changed to a third value since the load.
  std::vector<Conflict> conflictsWith(const StatValues& onDisk, const StatValues& fields) const {
    std::vector<Conflict> found;
    const StatSelection edited = editedStats(fields);
    for (int i = 0; i < kStatCount; ++i) {
      if (edited[static_cast<std::size_t>(i)] && onDisk[i] != loaded->values[i] &&
          onDisk[i] != fields[i]) {
        found.push_back({i, static_cast<std::uint32_t>(loaded->values[i]),
                         static_cast<std::uint32_t>(onDisk[i]),
                         static_cast<std::uint32_t>(fields[i])});
      }
    }
    return found;
  }
  // The file was just read and holds onDisk. Each stat not edited here shows what the file holds
  // and is what the next patch compares with; an edit the file already holds is no edit any
  // more; an edit of a stat changed on disk to a third value stays, against the value it was
  // edited from, as a conflict.
  void followDisk(const StatValues& onDisk) {
    if (!loaded) return;
    const StatValues fields = fieldValues();
    const StatSelection edited = editedStats(fields);
    std::vector<Conflict> found = conflictsWith(onDisk, fields);
    for (int i = 0; i < kStatCount; ++i) {
      if (onDisk[i] == loaded->values[i]) continue;
      if (!edited[static_cast<std::size_t>(i)]) {
        loaded->values[i] = onDisk[i];
        setText(i, FieldText::format(onDisk[i]));
      } else if (fields[i] == onDisk[i]) {
        loaded->values[i] = onDisk[i];
      }
    }
    loadedValues = loaded->values;
    conflicts = std::move(found);
    mark(SessionObserver::pendingPart);
  }
  // Reads the loaded file again after an action that was refused without saying what it holds,
  // and shows it. Says nothing: the action's own message is the one the user needs.
  void rereadLoaded() {
    if (!loaded || loaded->path != path) return;
    RomImage rom;
    RomStats disk;
    if (!readRomImage(path, rom, disk, io, kMaxRomFileSize).ok()) return;
    if (disk.identity != loaded->identity || disk.layout != layout) return;
    followDisk(disk.values);
  }

  // A conflict stands while its field asks for a third value; the panel follows the field. Once
  // it is resolved the field is compared with what the file holds: the value on disk is no
  // edit, the value from before the other program's change is one.
  void updateConflicts() {
    const StatValues fields = fieldValues();
    std::vector<Conflict> standing;
    for (Conflict conflict : conflicts) {
      const auto field = static_cast<std::uint32_t>(fields[conflict.stat]);
      if (field == conflict.loaded || field == conflict.onDisk) {
        if (loaded) {
          loaded->values[conflict.stat] = conflict.onDisk;
          loadedValues = loaded->values;
        }
        continue;
      }
      conflict.field = field;
      standing.push_back(conflict);
    }
    if (standing != conflicts) {
      conflicts = std::move(standing);
      mark(SessionObserver::pendingPart);
    }
  }

  // ---- the file ----

  // The history shown is the file's the path names: the one last patched through it, else the
  // one it names now. A history follows the file, not its name.
  RomKey historyKey() const {
    if (writtenFile && writtenPath == path) return *writtenFile;
    return zentrax::romKey(path, io);
  }
  RestorePointStore store() const {
    return options.store ? *options.store : RestorePointStore::fromEnvironment(io);
  }
  void refreshHistory() {
    std::vector<std::string> lines;
    if (!path.empty()) {
      const RestorePointStore points = store();
      JournalView journal;
      // Through the seam that patch and undo use, so that the list shows what undo would find.
      if (!points.read(historyKey(), journal, io).ok()) {
        lines.push_back("the restore points in " + shownText(points.folder()) + " cannot be read");
      } else if (journal.oldestFirst.empty() && journal.damage.empty()) {
        lines.emplace_back("none yet: each patch records one before it writes");
      } else {
        // Damage first: it is why undo refuses, and what zentrax-stats history reports.
        for (const JournalDamage& damage : journal.damage) lines.push_back(damageLine(damage));
        // A point of all 60 stats would fill the panel: its first few, and how many more
        // (zentrax-stats history lists them all).
        const std::vector<RestorePoint> newestFirst(journal.oldestFirst.rbegin(),
                                                    journal.oldestFirst.rend());
        for (std::string& line : historyListing(newestFirst, kShownChangesPerPoint)) {
          lines.push_back(std::move(line));
        }
      }
    }
    if (lines != history) {
      history = std::move(lines);
      mark(SessionObserver::historyPart);
    }
  }
  // Whether a recognised file is loaded and the path names it; says why not when it does not.
  ActionStatus checkLoaded(Note notLoaded, bool checkIdentity = true) {
    if (state != SessionState::loaded || !loaded || loaded->path != path) {
      show(noteMessage(notLoaded));
      return ActionStatus::nothingLoaded;
    }
    if (!checkIdentity) return ActionStatus::done;
    FileIdentity now;
    if (!fileIdentity(path, now, io).ok() || now != loaded->identity) {
      show(noteMessage(Note::fileChanged));
      return ActionStatus::fileChanged;
    }
    return ActionStatus::done;
  }

  // The loaded file as it is on disk now, whole, identified and decoded; says why not when it is
  // not the file loaded or no longer the recognised image in its layout.
  ActionStatus readLoadedFile(RomImage& rom, RomStats& disk) {
    const FileResult read = readRomImage(path, rom, disk, io, kMaxRomFileSize);
    const bool wasRead = read.ok() || read.status == FileStatus::notRecognised ||
                         read.status == FileStatus::tooShort;
    if (!wasRead) {
      show(read, noteMessage(Note::cantReadRom));
      return ActionStatus::readFailed;
    }
    if (disk.identity != loaded->identity) {
      show(noteMessage(Note::fileChanged));
      return ActionStatus::fileChanged;
    }
    if (!read.ok() || disk.layout != layout) {
      show(patchMessage({read.ok() ? FileStatus::notRecognised : read.status}));
      return ActionStatus::notRecognised;
    }
    return ActionStatus::done;
  }

  // The folder a save dialog starts in and the name it proposes: the ROM's, with extension.
  DialogStart saveStart(const std::string& extension) const {
    if (path.empty()) return {options.programFolder, {}};
    return {folderOf(path), extension.empty() ? FileName() : stemOf(nameOf(path)) + extension};
  }
  // The files no output may replace: the path's and the loaded one, whatever their names.
  std::vector<std::string> inputs() const {
    std::vector<std::string> files;
    if (!path.empty()) files.push_back(path);
    if (loaded && loaded->path != path) files.push_back(loaded->path);
    return files;
  }
  // Writes an output file unless it is the loaded ROM by identity; says what stopped it.
  bool writeOutput(const FileName& target, std::span<const std::uint8_t> bytes,
                   const std::string& what) {
    FileIdentity identity;
    FileResult written{FileStatus::sameAsInput};
    if (!loaded || !fileIdentity(target, identity, io).ok() || identity != loaded->identity) {
      written = writeOutputFile(target, bytes, inputs(), io);
    }
    if (!written.ok()) show(outputFailedMessage(what, written));
    return written.ok();
  }

  // ---- actions ----

  ActionStatus loadFile(const FileName& chosen);
  ActionStatus patchRom();
  ActionStatus savePatch();
  ActionStatus exportStats();
  ActionStatus importStats();
  ActionStatus importPatch(const FileName& source, const RomImage& patch, PatchFormat format);
  ActionStatus undoLastPatch();
};

ActionStatus EditorSession::Impl::loadFile(const FileName& chosen) {
  // The field names the chosen file whatever happens next.
  path = chosen;
  mark(SessionObserver::pathPart);
  conflicts.clear();
  importNote.clear();
  writtenFile.reset();
  setLoaded(std::nullopt);
  state = SessionState::nothingLoaded;

  // The message is shown once the window shows what the load leaves behind.
  std::optional<Message> message;
  ActionStatus status = ActionStatus::done;
  RomImage bytes;
  FileIdentity identity;
  // Opened alone: while another program has the file open, the load says "Cant read file".
  const FileResult read =
      readWholeFile(path, bytes, io, kMaxRomFileSize, &identity, OpenMode::readAlone);
  switch (read.status) {
    case FileStatus::ok:
      image = std::move(bytes);
      break;
    case FileStatus::empty:
      // The image held before stays and is shown again, though nothing is loaded.
      message = loadMessage(read);
      status = ActionStatus::readFailed;
      break;
    case FileStatus::tooLarge:
    case FileStatus::outOfMemory:
      image.reset();
      message = loadMessage(read);
      status = ActionStatus::readFailed;
      break;
    default:
      message = loadMessage(read);
      status = ActionStatus::readFailed;
      break;
  }
  if (image && (read.ok() || read.status == FileStatus::empty)) {
    RomStats stats;
    const FileResult identified = statsOfImage(*image, stats);
    if (identified.status == FileStatus::notRecognised) {
      message = loadMessage(identified);
      // Numbers read from a file that is not the recognised image would pass for its stats.
      clearFields();
      state = SessionState::unknown;
      status = ActionStatus::notRecognised;
    } else {
      // The signature is there; the layout follows it even when the tables run past the end.
      layout = identify(*image).value_or(layout);
      if (!identified.ok()) {
        message = loadMessage(identified);
        clearFields();
        state = SessionState::unknown;
        status = ActionStatus::notRecognised;
      } else {
        if (read.ok()) {
          setLoaded(LoadedFile{path, identity, stats.values});
          state = SessionState::loaded;
        }
        fillFields(stats.values);
      }
    }
  }
  mark(SessionObserver::pendingPart | SessionObserver::fieldsPart);
  refreshHistory();
  if (message) show(*message);
  return finish(status);
}

ActionStatus EditorSession::Impl::patchRom() {
  if (!isNonEmptyFile(path, io)) {
    show(noteMessage(Note::noPath));
    return finish(ActionStatus::noPath);
  }
  // The file's identity is checked under its lock, where no other program can move another file
  // in its place between the check and the write.
  if (const ActionStatus refused = checkLoaded(Note::notLoaded, false);
      refused != ActionStatus::done) {
    return finish(refused);
  }
  if (observer != nullptr) observer->patchRunning(true);

  const StatValues loadedNow = loaded->values;
  const StatValues fields = fieldValues();
  const StatSelection edited = editedStats(fields);
  std::vector<Conflict> found;
  bool sameFile = true;
  bool sameLayout = true;
  StatValues onDisk = loadedNow;
  WriteOptions write;
  write.program = kEditorProgram;
  write.kind = PointKind::patch;
  write.restorePoint = true;
  write.store = store();
  const FileIdentity identity = loaded->identity;
  const WriteOutcome patched = writeRomStats(
      path,
      [&](const RomStats& disk) -> std::optional<StatsWrite> {
        found.clear();
        sameFile = disk.identity == identity;
        sameLayout = disk.layout == layout;
        if (!sameFile || !sameLayout) return std::nullopt;
        writtenPath = path;
        writtenFile = RomKey{{}, disk.identity};
        onDisk = disk.values;
        found = conflictsWith(disk.values, fields);
        if (!found.empty()) return std::nullopt;
        return StatsWrite{fields, edited};
      },
      write, io);

  ActionStatus status = ActionStatus::done;
  conflicts = found;
  mark(SessionObserver::pendingPart);
  std::vector<Message> messages;
  if (!patched.ok()) {
    messages.push_back(failedWriteMessage(patched));
    status = ActionStatus::writeFailed;
  } else if (!sameFile) {
    messages.push_back(noteMessage(Note::fileChanged));
    status = ActionStatus::fileChanged;
  } else if (!sameLayout) {
    messages.push_back(patchMessage({FileStatus::notRecognised}));
    status = ActionStatus::notRecognised;
  } else if (!found.empty()) {
    // Nothing was written, but the file was read: what it holds now shows.
    followDisk(onDisk);
    messages.push_back(conflictMessage(found));
    status = ActionStatus::conflict;
  } else {
    // The file now holds the edited values and, elsewhere, whatever it held on disk: every field
    // shows the value it holds ("300" in a byte field becomes "44", "42abc" becomes "42").
    StatValues now = onDisk;
    for (int i = 0; i < kStatCount; ++i) {
      if (edited[static_cast<std::size_t>(i)]) now[i] = fields[i];
      const std::string written = FieldText::format(now[i]);
      if (texts[static_cast<std::size_t>(i)] != written) setText(i, written);
    }
    LoadedFile file = *loaded;
    file.values = now;
    setLoaded(std::move(file));
    importNote.clear();
    messages.push_back(patchMessage(patched.result));
    // The stats are written; only the way back is less sure than usual.
    for (const Message& note : {incompletePointMessage(patched), previousHistoryMessage(patched)}) {
      if (!note.title.empty()) messages.push_back(note);
    }
  }
  // Another program's points show too, whether this patch went through or not.
  refreshHistory();
  for (const Message& message : messages) show(message);
  tell();
  if (observer != nullptr) observer->patchRunning(false);
  return finish(status);
}

ActionStatus EditorSession::Impl::savePatch() {
  if (const ActionStatus refused = checkLoaded(Note::notLoaded); refused != ActionStatus::done) {
    return finish(refused);
  }
  // Without an edit there is nothing to save, whatever the file holds now.
  if (editedStats(fieldValues()).none()) {
    show(noteMessage(Note::noChangeToSave));
    return finish(ActionStatus::nothingToDo);
  }
  const DialogStart start = saveStart(".bps");
  const FileName target = dialogs.askFileName({FileDialogKind::savePatch,
                                               kSavePatchTitle,
                                               start.folder,
                                               start.name,
                                               "patch (*.bps *.ips *.ups)",
                                               {"*.bps", "*.ips", "*.ups"}});
  if (target.empty()) return finish(ActionStatus::cancelled);

  // The patch is made against the file as it is now, by the rule of "patch rom": a stat another
  // program changed keeps its new value unless it was edited here too.
  RomImage rom;
  RomStats disk;
  if (const ActionStatus read = readLoadedFile(rom, disk); read != ActionStatus::done) {
    return finish(read);
  }
  followDisk(disk.values);
  refreshHistory();
  if (!conflicts.empty()) {
    show(conflictMessage(conflicts));
    return finish(ActionStatus::conflict);
  }
  const StatValues fields = fieldValues();
  const PatchFormat format = patchFormatFor(fileNameOf(target));
  const Patch patch = makeStatsPatch(rom, layout, fields, editedStats(fields), format);
  if (patch.status == PatchStatus::noChange) {
    show(noteMessage(Note::noChangeToSave));
    return finish(ActionStatus::nothingToDo);
  }
  if (patch.status != PatchStatus::ok) {
    show(noteMessage(Note::patchTooWide));
    return finish(ActionStatus::outputRefused);
  }
  if (!writeOutput(target, patch.bytes, "patch file")) return finish(ActionStatus::outputFailed);
  show({"attention",
        "patch saved as " + shownText(target) + " (" + std::string(patchFormatName(format)) + ", " +
            std::to_string(patch.bytes.size()) + " bytes); the rom file is unchanged"});
  return finish(ActionStatus::done);
}

ActionStatus EditorSession::Impl::exportStats() {
  if (state != SessionState::loaded) {
    show(noteMessage(Note::nothingToShare));
    return finish(ActionStatus::nothingLoaded);
  }
  const DialogStart start = saveStart(".json");
  const FileName target = dialogs.askFileName({FileDialogKind::exportStats,
                                               kExportTitle,
                                               start.folder,
                                               start.name,
                                               "stats (*.json *.csv)",
                                               {"*.json", "*.csv"}});
  if (target.empty()) return finish(ActionStatus::cancelled);
  const StatValues values = fieldValues();
  const std::string text =
      endsWithNoCase(target, ".csv") ? statsCsv(values) : statsDocument(values);
  if (!writeOutput(target, bytesOf(text), "stats file")) return finish(ActionStatus::outputFailed);
  show({"attention", "stats exported to " + shownText(target)});
  return finish(ActionStatus::done);
}

ActionStatus EditorSession::Impl::importStats() {
  if (state != SessionState::loaded) {
    show(noteMessage(Note::nothingToImportInto));
    return finish(ActionStatus::nothingLoaded);
  }
  const DialogStart start = saveStart({});
  const FileName source = dialogs.askFileName({FileDialogKind::importDocument,
                                               kImportTitle,
                                               start.folder,
                                               {},
                                               "stats or patch (*.json *.csv *.ips *.bps *.ups)",
                                               {"*.json", "*.csv", "*.ips", "*.bps", "*.ups"}});
  if (source.empty()) return finish(ActionStatus::cancelled);
  // A patch may be as large as an image; a document is small, and no larger one is parsed.
  RomImage bytes;
  const FileResult read = readWholeFile(source, bytes, io, kMaxRomFileSize);
  if (!read.ok()) {
    if (read.status == FileStatus::empty) show(noteMessage(Note::documentEmpty));
    if (read.status == FileStatus::tooLarge) show(noteMessage(Note::documentTooLarge));
    if (read.status != FileStatus::empty && read.status != FileStatus::tooLarge) {
      show(read, noteMessage(Note::cantReadDocument));
    }
    return finish(ActionStatus::readFailed);
  }
  if (const std::optional<PatchFormat> format = patchFormatOf(bytes)) {
    return importPatch(source, bytes, *format);
  }
  if (bytes.size() > kMaxDocumentSize) {
    show(noteMessage(Note::documentTooLarge));
    return finish(ActionStatus::badDocument);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const ImportedStats imported = documentFormatOf(fileNameOf(source), text) == DocumentFormat::csv
                                     ? parseStatsCsv(text)
                                     : parseStatsDocument(text);
  if (!imported.ok) {
    show({"error", shownText(imported.error)});
    return finish(ActionStatus::badDocument);
  }
  for (int i = 0; i < kStatCount; ++i) {
    if (imported.selection[static_cast<std::size_t>(i)]) {
      setText(i, FieldText::format(imported.values[i]));
    }
  }
  importNote.clear();
  updateConflicts();
  return finish(ActionStatus::done);
}

ActionStatus EditorSession::Impl::importPatch(const FileName& source, const RomImage& patch,
                                              PatchFormat format) {
  if (const ActionStatus refused = checkLoaded(Note::notLoaded); refused != ActionStatus::done) {
    return finish(refused);
  }
  RomImage rom;
  RomStats disk;
  if (const ActionStatus read = readLoadedFile(rom, disk); read != ActionStatus::done) {
    return finish(read);
  }
  followDisk(disk.values);
  refreshHistory();
  const Applied applied = applyPatch(format, patch, rom);
  const std::string name = shownText(fileNameOf(source));
  if (applied.status != ApplyStatus::ok) {
    show({"error", name + ": " + applied.message + "; nothing was imported"});
    return finish(ActionStatus::badDocument);
  }
  RomStats patched;
  if (const FileResult r = statsOfImage(applied.image, patched); !r.ok()) {
    show({"error", name + ": the patched image is " +
                       (r.status == FileStatus::tooShort ? "too short to hold every stat table"
                                                         : "not a recognised Zentrax image") +
                       "; nothing was imported"});
    return finish(ActionStatus::badDocument);
  }
  for (int i = 0; i < kStatCount; ++i) {
    if (patched.values[i] != disk.values[i]) setText(i, FieldText::format(patched.values[i]));
  }
  const OutsideChanges outside = outsideChanges(rom, disk.layout, applied.image, patched.layout);
  importNote = name + " (" + std::string(patchFormatName(format)) + ") also changes ";
  if (outside.changed == 0) {
    importNote += "no byte outside the stats";
  } else {
    importNote += std::to_string(outside.changed) + (outside.changed == 1 ? " byte" : " bytes") +
                  " outside the stats";
    if (outside.inHeader != 0)
      importNote += ", " + std::to_string(outside.inHeader) + " in the header";
  }
  if (outside.lengthBefore != outside.lengthAfter) {
    importNote += "; it changes the length from " + std::to_string(outside.lengthBefore) + " to " +
                  std::to_string(outside.lengthAfter) + " bytes";
  }
  if (outside.changed != 0 || outside.lengthBefore != outside.lengthAfter) {
    importNote += "; \"patch rom\" writes only the stats";
  }
  mark(SessionObserver::pendingPart);
  updateConflicts();
  return finish(ActionStatus::done);
}

ActionStatus EditorSession::Impl::undoLastPatch() {
  if (!isNonEmptyFile(path, io)) {
    show(noteMessage(Note::noPath));
    return finish(ActionStatus::noPath);
  }
  // The history is the path's file's, but only a file loaded as the recognised image is undone
  // from here: anything else has no stats where the points say.
  if (const ActionStatus refused = checkLoaded(Note::notLoaded); refused != ActionStatus::done) {
    return finish(refused);
  }
  UndoOptions undoOptions;
  undoOptions.program = kEditorProgram;
  undoOptions.store = store();
  const UndoResult undo = undoRestorePoint(path, undoOptions, io);
  switch (undo.status) {
    case UndoResult::Status::nothingToUndo:
      rereadLoaded();
      refreshHistory();
      show(noteMessage(Note::nothingToUndo));
      return finish(ActionStatus::nothingToDo);
    case UndoResult::Status::conflict:
      rereadLoaded();
      refreshHistory();
      show(undoConflictMessage(undo, shownText(path), options.shell));
      return finish(ActionStatus::conflict);
    case UndoResult::Status::failed:
      rereadLoaded();
      refreshHistory();
      show(failedWriteMessage(undo.write));
      return finish(ActionStatus::writeFailed);
    case UndoResult::Status::damaged:
      rereadLoaded();
      refreshHistory();
      show(damagedHistoryMessage(undo));
      return finish(ActionStatus::readFailed);
    case UndoResult::Status::differentFile:
      rereadLoaded();
      refreshHistory();
      show(differentFileMessage(undo, shownText(path), options.shell));
      return finish(ActionStatus::fileChanged);
    case UndoResult::Status::undone:
      break;
  }
  // The fields show what the file now holds, and the edits made on top of it are gone, as after
  // a load; the load refreshes the history too.
  loadFile(path);
  show(undoneMessage(undo));
  if (const Message note = incompletePointMessage(undo.write); !note.title.empty()) show(note);
  return finish(ActionStatus::done);
}

DialogStart dialogStart(const FileName& path) {
  const std::size_t slash = path.find_last_of(pathSeparators());
  if (slash == std::string::npos) return {{}, isUsableFileName(path) ? path : FileName()};
  const FileName name = path.substr(slash + 1);
  return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash),
          isUsableFileName(name) ? name : FileName()};
}

// ---- EditorSession ----

EditorSession::EditorSession(EditorDialogs& dialogs, SessionOptions options, FileIo& io)
    : impl_(std::make_unique<Impl>(dialogs, std::move(options), io)) {}

EditorSession::~EditorSession() = default;

void EditorSession::setObserver(SessionObserver* observer) {
  impl_->observer = observer;
}

ActionStatus EditorSession::load() {
  const FileName current = impl_->path.empty() ? impl_->options.programFolder : impl_->path;
  const DialogStart start = dialogStart(current);
  const FileName chosen = impl_->dialogs.askFileName(
      {FileDialogKind::openRom, kOpenDialogTitle, start.folder, start.name, kRomFilter, {"*.nes"}});
  if (chosen.empty()) return ActionStatus::cancelled;
  return impl_->loadFile(chosen);
}

ActionStatus EditorSession::loadFile(const FileName& path) {
  return impl_->loadFile(path);
}

ActionStatus EditorSession::patchRom() {
  return impl_->patchRom();
}

ActionStatus EditorSession::savePatch() {
  return impl_->savePatch();
}

ActionStatus EditorSession::exportStats() {
  return impl_->exportStats();
}

ActionStatus EditorSession::importStats() {
  return impl_->importStats();
}

ActionStatus EditorSession::undoLastPatch() {
  return impl_->undoLastPatch();
}

void EditorSession::setFieldText(int stat, std::string text) {
  if (stat < 0 || stat >= kStatCount) return;
  if (impl_->texts[static_cast<std::size_t>(stat)] == text) return;
  impl_->texts[static_cast<std::size_t>(stat)] = std::move(text);
  impl_->mark(SessionObserver::pendingPart);
  impl_->updateConflicts();
  impl_->tell();
}

SessionState EditorSession::state() const {
  return impl_->state;
}

const FileName& EditorSession::path() const {
  return impl_->path;
}

std::string EditorSession::pathText() const {
  return shownText(impl_->path);
}

const std::string& EditorSession::fieldText(int stat) const {
  return impl_->texts[static_cast<std::size_t>(stat)];
}

FieldView EditorSession::field(int stat) const {
  const std::string& text = fieldText(stat);
  FieldView view{text, FieldMark::none, fieldToolTip(stat, text)};
  // Without a loaded file no patch writes anything, so nothing is marked as what it writes.
  if (!impl_->loaded) return view;
  for (const Conflict& conflict : impl_->conflicts) {
    if (conflict.stat == stat) {
      view.mark = FieldMark::conflict;
      view.toolTip += '\n' + describeConflict(conflict);
      return view;
    }
  }
  const FieldReading reading = readField(text, stat);
  const bool edited = text != FieldText::format(impl_->loaded->values[stat]);
  if (edited) view.mark = reading.warns() ? FieldMark::warning : FieldMark::edited;
  // Text that reads as no number warns once it is more than an empty field.
  if (!edited && !text.empty() && reading.warns()) view.mark = FieldMark::warning;
  return view;
}

std::vector<std::string> EditorSession::pendingLines() const {
  std::vector<std::string> lines;
  const std::vector<Conflict>& conflicts = impl_->conflicts;
  if (!conflicts.empty()) {
    lines.emplace_back("conflicts: changed on disk since the load and edited here:");
    for (const Conflict& conflict : conflicts) lines.push_back(describeConflict(conflict));
  }
  const std::vector<PendingEdit> edits = pendingEdits();
  if (!lines.empty() && !edits.empty()) {
    lines.emplace_back();
    lines.emplace_back("edits (none is written while a conflict stands):");
  }
  for (const PendingEdit& edit : edits) lines.push_back(describeEdit(edit));
  if (!impl_->importNote.empty()) {
    if (!lines.empty()) lines.emplace_back();
    lines.push_back(impl_->importNote);
  }
  return lines;
}

std::vector<std::string> EditorSession::historyLines() const {
  return impl_->history;
}

const std::optional<StatValues>& EditorSession::loadedValues() const {
  return impl_->loadedValues;
}

const FileName& EditorSession::loadedPath() const {
  return impl_->loadedPath;
}

const StatLayout& EditorSession::layout() const {
  return impl_->layout;
}

const std::optional<RomImage>& EditorSession::heldImage() const {
  return impl_->image;
}

std::vector<PendingEdit> EditorSession::pendingEdits() const {
  std::vector<PendingEdit> edits;
  if (!impl_->loaded) return edits;
  for (int i = 0; i < kStatCount; ++i) {
    const auto value = static_cast<std::uint32_t>(impl_->loaded->values[i]);
    const std::string& text = fieldText(i);
    const FieldReading reading = readField(text, i);
    // A text that still writes the loaded value ("42abc" over 42) is no edit.
    if (reading.writes == value) continue;
    edits.push_back({i, value, text, reading});
  }
  return edits;
}

const std::vector<Conflict>& EditorSession::conflicts() const {
  return impl_->conflicts;
}

}  // namespace zentrax::editor
