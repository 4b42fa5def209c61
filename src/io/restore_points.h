// Restore points: before an in-place write changes a ROM, the values it is about to replace are
// kept on disk, so that the write can be undone later, even after a crash half way through.
//
// One readable text file per ROM under $XDG_STATE_HOME/zentrax/ (~/.local/state/zentrax/ when
// unset), holding its newest kMaxRestorePoints points, oldest first. The file is always
// replaced whole (temporary, flush, move into place), so it holds either the old history or the
// new.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/locked_file.h"

namespace zentrax {

inline constexpr int kMaxRestorePoints = 200;

enum class PointKind { patch, set, import, undo };

enum class PointState {
  interrupted,  // recorded, but the write was never seen to complete
  complete,     // the write reached the disk
  rolledBack,   // the write failed and the bytes it had changed were written back
};

struct StatChange {
  int stat = 0;  // position in kStats
  std::uint32_t before = 0;
  std::uint32_t after = 0;

  bool operator==(const StatChange&) const = default;
};

struct RestorePoint {
  int number = 0;       // counts up per ROM, from 1
  std::string rom;      // absolute path
  std::string time;     // ISO 8601 UTC, e.g. 2026-12-12T13:37:39Z
  std::string program;  // "zentrax-editor", "zentrax-stats"
  PointKind kind = PointKind::patch;
  int undoes = 0;  // for an undo: the number of the point it reverted
  PointState state = PointState::interrupted;
  std::vector<StatChange> changes;
};

// The number of the completed undo that reverted a point, 0 when none did.
int undoneBy(const std::vector<RestorePoint>& points, int number);

const char* pointKindName(PointKind kind);
const char* pointStateName(PointState state);

// A ROM's absolute path with its symlinks resolved: one history per file, whatever name it is
// given by. Resolved once for the several steps of one write.
struct RomKey {
  std::string path;
};
RomKey romKey(const std::string& path);

class RestorePointStore {
 public:
  explicit RestorePointStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // $XDG_STATE_HOME/zentrax, or $HOME/.local/state/zentrax; an empty folder when neither is set
  // (recording then fails).
  static RestorePointStore fromEnvironment(FileIo& io = systemFileIo());

  const std::filesystem::path& folder() const { return folder_; }
  // The history file of a ROM: its base name, cut short, and a hash of its absolute path.
  std::filesystem::path historyFile(const RomKey& rom) const;

  // The points of a ROM, newest first; none when it has no history yet.
  FileResult list(const RomKey& rom, std::vector<RestorePoint>& newestFirst,
                  FileIo& io = systemFileIo()) const;
  // Appends point (its number and time are filled in) and flushes the history to disk; the
  // oldest points beyond kMaxRestorePoints are dropped. restorePointFailed when it cannot.
  FileResult record(const RomKey& rom, RestorePoint& point, FileIo& io = systemFileIo()) const;
  // Sets the state of one point, rewriting the history the same way.
  FileResult setState(const RomKey& rom, int number, PointState state,
                      FileIo& io = systemFileIo()) const;

 private:
  FileResult load(const RomKey& rom, std::vector<RestorePoint>& oldestFirst, FileIo& io) const;
  FileResult store(const RomKey& rom, const std::vector<RestorePoint>& oldestFirst,
                   FileIo& io) const;

  std::filesystem::path folder_;
};

// The history as text, and back; parsing skips what it does not understand.
std::string formatHistory(const std::vector<RestorePoint>& oldestFirst);
std::vector<RestorePoint> parseHistory(const std::string& text);

}  // namespace zentrax
