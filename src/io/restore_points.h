// Restore points: before an in-place write changes a ROM, the values it is about to replace are
// kept on disk, so that the write can be undone later, even after a crash half way through.
//
// Each ROM file has a journal under $XDG_STATE_HOME/zentrax/ (~/.local/state/zentrax/ when
// unset), named by the file's identity (device and inode on POSIX), so that every name of the file
// (hard links, symlinks, bind mounts, a rename) shares one history. A point is records appended to
// it (stats/journal_record.h) while the ROM's exclusive lock is held; nothing is ever rewritten.
// The journal is two segments: <device>-<inode>.journal, appended to, and
// <device>-<inode>.1.journal, the one before; once the current one holds kMaxRestorePoints
// points other than undos, it becomes the one before and a fresh one starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/journal_file.h"
#include "io/locked_file.h"
#include "stats/journal_record.h"

namespace zentrax {

// A ROM file by its identity, with the path it was named by as a label.
struct RomKey {
  std::string path;  // absolute
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool known() const { return device != 0 || inode != 0; }
};
// The key of the file a path names now; unknown when nothing is there.
RomKey romKey(const std::string& path, FileIo& io = systemFileIo());

class RestorePointStore {
 public:
  explicit RestorePointStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // $XDG_STATE_HOME/zentrax, or $HOME/.local/state/zentrax; an empty folder when neither is set
  // (recording then fails).
  static RestorePointStore fromEnvironment(FileIo& io = systemFileIo());

  const std::filesystem::path& folder() const { return folder_; }
  // The segment of a ROM's journal that is appended to, and the one before it.
  std::filesystem::path historyFile(const RomKey& rom) const;
  std::filesystem::path previousSegment(const RomKey& rom) const;

  // The points of a ROM, oldest first, and the records that could not be read.
  JournalResult read(const RomKey& rom, JournalView& journal, FileIo& io = systemFileIo()) const;
  // The points of a ROM, newest first; none when it has no history yet. Damaged records are
  // left out.
  FileResult list(const RomKey& rom, std::vector<RestorePoint>& newestFirst,
                  FileIo& io = systemFileIo()) const;

  // Appends the begin record of point (its number, time and label are filled in) and flushes
  // it to disk. Call with the ROM's exclusive lock held.
  JournalResult begin(const RomKey& rom, RestorePoint& point, FileIo& io = systemFileIo()) const;
  // Appends the end record of a point begun, and flushes it. Same lock.
  JournalResult end(const RomKey& rom, int number, PointState state,
                    FileIo& io = systemFileIo()) const;

  // begin and end, with the result alone; restorePointFailed when it cannot.
  FileResult record(const RomKey& rom, RestorePoint& point, FileIo& io = systemFileIo()) const;
  FileResult setState(const RomKey& rom, int number, PointState state,
                      FileIo& io = systemFileIo()) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace zentrax
