// Reading a journal: its segments into points, and what an append needs from its last bytes.
#include <algorithm>

#include "stats/journal_record.h"
#include "stats/journal_text.h"

namespace zentrax {

using namespace journal_text;

// newest is the highest number begun so far, across all segments. Begins must rise strictly, so
// points stays sorted by number and the lower_bound below is valid. ended and voided run parallel
// to points, index for index.
JournalView readJournal(std::span<const JournalSegment> segments) {
  JournalView view;
  std::vector<RestorePoint>& points = view.oldestFirst;
  std::vector<bool> ended;
  std::vector<bool> voided;
  int newest = 0;
  for (const JournalSegment& segment : segments) {
    const std::vector<Line> lines = linesOf(segment.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      // Cut short by a crash: never acted on, so never written as far as the ROM goes.
      if (!line.terminated || isCut(line.text) || line.text.empty()) continue;
      auto damaged = [&](std::string reason) {
        // The line number counts from 1 within its own segment; afterPoint records newest as it
        // stands at that line.
        view.damage.push_back({segment.name, static_cast<int>(i + 1), std::move(reason), newest});
      };
      ParsedRecord parsed = parseRecord(line.text);
      if (!parsed.record) {
        damaged(parsed.reason);
        continue;
      }
      JournalRecord& record = *parsed.record;
      const int number = record.point.number;
      if (record.type == JournalRecord::Type::begin) {
        // A repeated or backward number, such as begin 5 after begin 7, is damage, and the point
        // is dropped.
        if (number <= newest) {
          damaged("point " + std::to_string(number) + " does not follow point " +
                  std::to_string(newest));
          continue;
        }
        newest = number;
        points.push_back(std::move(record.point));
        ended.push_back(false);
        voided.push_back(false);
        continue;
      }
      const auto found =
          std::lower_bound(points.begin(), points.end(), number,
                           [](const RestorePoint& p, int n) { return p.number < n; });
      if (found == points.end() || found->number != number) {
        damaged("end of point " + std::to_string(number) + ", which has no begin");
        continue;
      }
      const auto at = static_cast<std::size_t>(found - points.begin());
      if (ended[at]) {
        damaged("second end of point " + std::to_string(number));
        continue;
      }
      ended[at] = true;
      // The end record carries only the state; a void end leaves its parsed default here, and the
      // point is removed below anyway.
      found->state = record.point.state;
      if (record.voided) voided[at] = true;
    }
  }
  // Voided points are squeezed out in place, keeping their order; ended and voided are not used
  // after this.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (voided[i]) continue;
    if (kept != i) points[kept] = std::move(points[i]);
    ++kept;
  }
  points.resize(kept);
  // The newest kMaxRestorePoints points other than undos, and the undos among them.
  int counted = 0;
  std::size_t first = points.size();
  // Walks back from the newest point, counting only points other than undos, and stops at the
  // kMaxRestorePoints-th. Everything older is dropped, and undos older than it go too. With fewer
  // such points than that, nothing is erased.
  while (first > 0 && counted < kMaxRestorePoints) {
    --first;
    if (points[first].kind != PointKind::undo) ++counted;
  }
  if (counted == kMaxRestorePoints) {
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(first));
  }
  return view;
}

// Scans records from the newest backwards. In a window it stops at the first valid record. Over a
// whole segment it skips damaged lines and keeps the highest number and w field of all of them.
JournalTail readJournalTail(std::string_view tail, bool wholeSegment) {
  JournalTail found;
  std::vector<Line> lines = linesOf(tail);
  // A window that starts inside a record: its first line is no record.
  if (!wholeSegment && !lines.empty()) lines.erase(lines.begin());
  // Judged on the raw bytes, so a cut last line makes this false even though that line is skipped.
  found.endsInLineBreak = tail.empty() || tail.back() == '\n';
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!line->terminated || isCut(line->text) || line->text.empty()) continue;
    const ParsedRecord parsed = parseRecord(line->text);
    if (!parsed.record) {
      // The window's last record is damaged: the caller reads the whole segment instead.
      if (!wholeSegment) return {false, 0, 0, found.endsInLineBreak};
      continue;
    }
    found.found = true;
    found.lastNumber = std::max(found.lastNumber, parsed.record->point.number);
    found.segmentPoints = std::max(found.segmentPoints, parsed.record->segmentPoints);
    if (!wholeSegment) break;
  }
  return found;
}

// Only terminated lines that start with "begin " are tried. One that fails to parse is passed over
// for an older one, in a window as well as over a whole segment.
std::optional<RestorePoint> newestBegin(std::string_view tail, bool wholeSegment) {
  std::vector<Line> lines = linesOf(tail);
  if (!wholeSegment && !lines.empty()) lines.erase(lines.begin());
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!line->terminated || !line->text.starts_with("begin ")) continue;
    const ParsedRecord parsed = parseRecord(line->text);
    if (parsed.record) return parsed.record->point;
  }
  return std::nullopt;
}

}  // namespace zentrax
