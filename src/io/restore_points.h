// Restore points: before an in-place write changes a ROM, the values it is about to replace are
// kept on disk, so that the write can be undone later, even after a crash half way through.
//
// Each ROM file has a journal under $XDG_STATE_HOME/zentrax/ (~/.local/state/zentrax/ when
// unset), named by the file's identity (io/file_identity.h), so that every name of the file
// (hard links, symlinks, bind mounts, a rename) shares one history, and no later file inherits
// it. A point is records appended to it (stats/journal_record.h) while the ROM's exclusive lock
// is held; nothing is ever rewritten. The journal is two segments: <key>.journal, appended to,
// and <key>.1.journal, the one before; once the current one holds kMaxRestorePoints points other
// than undos, it becomes the one before and a fresh one starts. Beside them, <hash>.path names
// the journal that the points made through one path went to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/journal_file.h"
#include "io/locked_file.h"
#include "stats/journal_record.h"

namespace zentrax {

struct CarriedHistory;

// A ROM file by its identity, with the path it was named by as a label.
struct RomKey {
  std::string path;  // absolute, as a label
  FileIdentity identity;

  bool known() const { return identity.known(); }
};
// The key of the file a path names now; unknown when nothing is there.
RomKey romKey(const std::string& path, FileIo& io);

class RestorePointStore {
 public:
  explicit RestorePointStore(std::string folder) : folder_(std::move(folder)) {}
  // $XDG_STATE_HOME/zentrax, or $HOME/.local/state/zentrax (%LOCALAPPDATA%\zentrax on Windows);
  // an empty folder when the environment names none (recording then fails).
  static RestorePointStore fromEnvironment(FileIo& io);

  const std::string& folder() const { return folder_; }
  // The segment of a ROM's journal that is appended to, and the one before it.
  std::string historyFile(const RomKey& rom) const;
  std::string previousSegment(const RomKey& rom) const;

  // The points of a ROM, oldest first, and the records that could not be read. A file whose
  // journal is still under the name it had before (its device and inode), or whose history is
  // still the previous version's, is read from there.
  JournalResult read(const RomKey& rom, JournalView& journal, FileIo& io) const;
  // The points of a ROM, newest first; none when it has no history yet. Damaged records are
  // left out.
  FileResult list(const RomKey& rom, std::vector<RestorePoint>& newestFirst, FileIo& io) const;

  // The journal of another file whose newest point was made on a file at the path rom names
  // (whatever the spelling: links resolved): the file at the path was replaced since. Empty when
  // there is none. Reads one small file named by the path, and the journal it names.
  JournalResult replacedFile(const RomKey& rom, std::string& journalKey, FileIo& io) const;
  // A journal by its key, as replacedFile gives it: its points and the current segment's path.
  JournalResult readByKey(const std::string& key, JournalView& journal, FileIo& io) const;
  std::string historyFileByKey(const std::string& key) const;

  // Appends the begin record of point (its number, time and label are filled in) and flushes
  // it to disk. Call with the ROM's exclusive lock held. Every segment of the journal must be
  // one the store can read back, or nothing is recorded.
  JournalResult begin(const RomKey& rom, RestorePoint& point, FileIo& io) const;
  // Appends the end record of a point begun, and flushes it. Same lock.
  JournalResult end(const RomKey& rom, int number, PointState state, FileIo& io) const;

  // begin and end, with the result alone; restorePointFailed when it cannot.
  FileResult record(const RomKey& rom, RestorePoint& point, FileIo& io) const;
  FileResult setState(const RomKey& rom, int number, PointState state, FileIo& io) const;

 private:
  JournalResult readSegments(const std::string& key, JournalView& journal, bool& found,
                             FileIo& io) const;
  // The journal of the file under its former key, when there is one that may be the file's:
  // moved to the file's own key (adopt), or only named.
  JournalResult formerJournal(const RomKey& rom, bool adopt, bool& found, FileIo& io) const;
  // The previous version's history of the ROM, as records for its new journal; tail goes on
  // from them.
  JournalResult carryPrevious(const RomKey& rom, FileIo& io, JournalTail& tail,
                              CarriedHistory& carried) const;
  // The previous version's history of the ROM and its bytes; from is empty when there is none.
  JournalResult previousHistoryOf(const RomKey& rom, std::string& from, std::string& text,
                                  FileIo& io) const;
  // Notes which file's journal the path's points go to, for replacedFile.
  JournalResult notePath(const RomKey& rom, FileIo& io) const;

  std::string folder_;
};

}  // namespace zentrax
