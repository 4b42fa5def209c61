// The stats of a ROM file on disk: read, and written in place, each as one sequence under the
// file's lock. The editor's patch and zentrax-stats' set and import all write through here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/file_io.h"
#include "io/locked_file.h"
#include "io/restore_points.h"
#include "stats/stat_layout.h"

namespace zentrax {

struct RomStats {
  StatLayout layout;
  StatValues values{};
  // Which file was read, and what tells it from another with the same stats.
  FileIdentity identity;
  FileFingerprint fingerprint;
};

// Opens the file under a shared lock, checks its signature and reads its stats: a few hundred
// bytes around the tables, never the whole file.
FileResult readRomStats(const std::string& path, RomStats& stats, FileIo& io);

// What to store: the selected values.
struct StatsWrite {
  StatValues values{};
  StatSelection selection;
};

// Given the stats as the locked file holds them, what to write; nothing to write the file as it
// is.
using WriteDecision = std::function<std::optional<StatsWrite>(const RomStats& onDisk)>;

// Opens the file for reading and writing under an exclusive lock (never creating it), checks its
// signature, reads its stats, asks decide what to write, writes one range per table, flushes
// and closes. ok only when all of that succeeded. The file is never lengthened: one too short
// for the tables is tooShort, with nothing written.
FileResult writeRomStats(const std::string& path, const WriteDecision& decide, FileIo& io);

// writeRomStats for fixed values.
FileResult patchRom(const std::string& path, const StatValues& values,
                    const StatSelection& selection, FileIo& io);

// How an in-place write is kept safe.
struct WriteOptions {
  std::string program;  // "zentrax-editor", "zentrax-stats": noted in the restore point
  PointKind kind = PointKind::patch;
  // Off for scripts that keep their own copies (--no-restore-point).
  bool restorePoint = true;
  // Where the points go; the environment's folder when not given.
  std::optional<RestorePointStore> store;
  // The ROM's name for its restore point, when the caller has resolved it already. The point
  // goes to the history of the file that was opened and locked, whatever this says.
  std::optional<RomKey> rom;
  // For an undo: the point it reverts. The undo is recorded even when it changes nothing, so
  // that the next undo goes further back.
  int undoes = 0;
};

struct WriteOutcome {
  FileResult result;
  // The stats the write changes (or was to change), in kStats order; empty when none changed.
  std::vector<StatChange> changes;
  // The number of the restore point recorded, 0 when none was.
  int restorePoint = 0;
  // The point was marked complete after the write; when not, it stays interrupted and undo still
  // reverts it.
  bool pointComplete = false;
  // A write failed part way and the bytes it had changed were written back: the file holds what
  // it held before.
  bool rolledBack = false;
  // When the file may differ from before after a failure (the rollback failed too, or the path
  // was replaced): each changed stat and the value the file holds for it now.
  std::vector<std::pair<int, std::uint32_t>> nowHolding;
  // When the restore point could not be recorded, or its end not appended: the journal file
  // or folder, and why.
  JournalResult journal;
  // The file's journal was begun with the previous version's history, of which this many lines
  // could not be read (the points holding them were left out); 0 when none.
  int unreadPrevious = 0;
  std::string previousHistory;  // that history file

  bool ok() const { return result.ok(); }
};

// writeRomStats, writing only the stats whose value changes (nothing at all when none does) and
// guarded: the restore point is on disk before the first byte of the ROM is written, and when it
// cannot be recorded nothing is written (restorePointFailed); a write that fails part way is
// rolled back under the same lock; a path that names another file once the write is flushed is
// replacedWhileWriting.
WriteOutcome writeRomStats(const std::string& path, const WriteDecision& decide,
                           const WriteOptions& options, FileIo& io);

WriteOutcome patchRom(const std::string& path, const StatValues& values,
                      const StatSelection& selection, const WriteOptions& options, FileIo& io);

struct UndoOptions {
  std::string program;
  // Write the before values even over stats that changed since the point, or into a file whose
  // fingerprint is not the point's.
  bool force = false;
  std::optional<RestorePointStore> store;
};

struct UndoResult {
  enum class Status {
    undone,         // the point's before values are back; see write for details
    nothingToUndo,  // no point is left to undo
    conflict,       // stats changed since the point; nothing was written
    failed,         // see write.result (the file, or the history, could not be read or written)
    damaged,        // the history holds damaged records newer than the point; nothing was written
    differentFile,  // the file is not the one the point was made on; nothing was written
  };
  Status status = Status::failed;
  int undonePoint = 0;  // the point reverted, or that would have been
  std::vector<StatConflict> conflicts;
  WriteOutcome write;                 // the undo's own write; its restorePoint is the undo's point
  std::vector<JournalDamage> damage;  // for damaged
  FileFingerprint recorded;           // for differentFile: the point's fingerprint
  FileFingerprint found;              // and the file's
  // For differentFile, when the file's own journal has no point to undo but the points of its
  // path were made on another file (the file at the path was replaced since): that journal.
  std::string replacedJournal;
  // With force, for undone: the file was not the one the point was made on (its fingerprint
  // differs, or the point is another file's), and the undo wrote into it anyway.
  bool crossedFiles = false;
  // For nothingToUndo after a forced undo across files: the file holds that point's values from
  // before already, so nothing was written or recorded.
  bool alreadyHeld = false;
};

// Reverts the newest point of the ROM that is neither an undo nor undone nor rolled back, as
// planUndo (stats/journal_record.h) decides, under the ROM's exclusive lock. When the file has
// no point to undo and the points of its path were made on a file that was at the path before,
// it is refused as differentFile, or with force that file's newest point is undone onto this one
// (the undo's own point goes into this file's journal as a point of values set, which an undo
// of this file reverts).
UndoResult undoRestorePoint(const std::string& path, const UndoOptions& options, FileIo& io);

}  // namespace zentrax
