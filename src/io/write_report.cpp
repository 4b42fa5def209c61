/*
 * Builds the text both front ends show. historyListing turns restore points, given newest first,
 * into one heading line per point followed by an indented line per stat. failedWriteReport sorts a
 * WriteOutcome into a report kind by testing in order: rolled back, restore point failed, nothing
 * reported as held, and otherwise changed with the values the file now holds.
 */
#include "io/write_report.h"

#include "io/environment.h"

namespace zentrax {

std::vector<std::string> historyListing(const std::vector<RestorePoint>& newestFirst,
                                        std::size_t maxChanges) {
  std::vector<std::string> lines;
  for (const RestorePoint& point : newestFirst) {
    std::string heading = "point " + std::to_string(point.number) + "  " +
                          printableText(point.time) + "  " + printableText(point.program) + "  " +
                          pointKindName(point.kind);
    if (point.kind == PointKind::undo) heading += " of point " + std::to_string(point.undoes);
    if (point.state != PointState::complete) {
      heading += "  (";
      heading += pointStateName(point.state);
      heading += ")";
    }
    // A nonzero result from undoneBy names the point that undid this one; 0 adds no note.
    if (const int by = undoneBy(newestFirst, point.number); by != 0) {
      heading += "  (undone by point " + std::to_string(by) + ")";
    }
    lines.push_back(heading);
    const std::size_t count = point.changes.size();
    // A cut is only worth a line when it hides at least two stats, so a point one over the limit
    // is shown whole. With maxChanges 3, four stats all show, while five show three and "and 2
    // more stats". Testing SIZE_MAX first also keeps maxChanges + 1 from wrapping to 0.
    const std::size_t shown =
        maxChanges == SIZE_MAX || count <= maxChanges + 1 ? count : maxChanges;
    for (std::size_t i = 0; i < shown; ++i) {
      const StatChange& change = point.changes[i];
      lines.push_back("    " + statName(change.stat) + ": " + std::to_string(change.before) +
                      " -> " + std::to_string(change.after));
    }
    if (shown < count) lines.push_back("    and " + std::to_string(count - shown) + " more stats");
  }
  return lines;
}

FailedWriteReport failedWriteReport(const WriteOutcome& outcome) {
  FailedWriteReport report;
  if (outcome.rolledBack) {
    report.kind = FailedWriteReport::Kind::putBack;
    return report;
  }
  if (outcome.result.status == FileStatus::restorePointFailed) {
    report.kind = FailedWriteReport::Kind::noRestorePoint;
    // Where the points go is the one thing the user can fix.
    report.folderNote = describeStateFolder();
    return report;
  }
  // With no held values the report keeps its default kind, unchanged.
  if (outcome.nowHolding.empty()) return report;
  report.kind = FailedWriteReport::Kind::changed;
  for (const auto& [stat, value] : outcome.nowHolding) {
    report.holding.push_back(statName(stat) + ": " + std::to_string(value));
  }
  report.replacedCopy = outcome.result.status == FileStatus::replacedWhileWriting;
  report.restorePoint = outcome.restorePoint;
  return report;
}

}  // namespace zentrax
