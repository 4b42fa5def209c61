// What both programs tell the user about a ROM's restore points and about an in-place write
// that failed: one listing and one report, each front end only adding its own words around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/restore_points.h"
#include "io/rom_stats.h"

namespace zentrax {

// The points, newest first, as both programs list them: a heading per point ("point 3  TIME
// PROGRAM KIND", "undo of point 2", "(interrupted)", "(undone by point 5)"), then a line per
// stat, "    name: before -> after". A point of more than maxChanges + 1 stats shows its first
// maxChanges and "    and N more stats".
std::vector<std::string> historyListing(const std::vector<RestorePoint>& newestFirst,
                                        std::size_t maxChanges = SIZE_MAX);

// What a failed in-place write (a patch, set, import or undo) left behind.
struct FailedWriteReport {
  enum class Kind {
    putBack,         // a write failed part way and the file was put back as it was
    noRestorePoint,  // the restore point could not be recorded; nothing was written
    unchanged,       // it failed before the first byte changed
    changed,         // the file (or the copy put in its place) now holds other values
  };
  Kind kind = Kind::unchanged;
  // For changed: each stat the write touched and the value the file holds now, "name: value".
  std::vector<std::string> holding;
  // For changed: the write went into a copy that was put in the file's place meanwhile.
  bool replacedCopy = false;
  // For changed: the point undo reverts to put the values back, 0 when none was recorded.
  int restorePoint = 0;
  // For noRestorePoint: where the points go, or why there is no folder.
  std::string folderNote;
};
FailedWriteReport failedWriteReport(const WriteOutcome& outcome);

}  // namespace zentrax
