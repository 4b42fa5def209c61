// The previous version's histories: read, and carried into a journal's records.
#include <algorithm>

#include "stats/fnv1a.h"
#include "stats/journal_record.h"
#include "stats/journal_text.h"

namespace zentrax {

using namespace journal_text;

namespace {

// The previous version's escapes: a backslash and a line break.
std::string previousUnescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash takes the next character literally, except that 'n' becomes a line break; a
    // backslash at the very end is copied as is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One line of a point's block into the point; false when it cannot be read.
bool readPreviousLine(std::string_view line, RestorePoint& point, bool& hasState) {
  // The key is what precedes the first ": ", so a value may itself contain ": ".
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return false;
  const std::string_view key = line.substr(0, colon);
  const std::string_view value = line.substr(colon + 2);
  if (key == "rom") {
    point.rom = previousUnescaped(value);
  } else if (key == "time") {
    // The time is kept as written, not unescaped.
    point.time = value;
  } else if (key == "program") {
    point.program = previousUnescaped(value);
  } else if (key == "kind") {
    const std::string_view undoOf = "undo of point ";
    // "undo of point N" needs N in 1..kMaxPointNumber and returns at once, skipping the kind-name
    // search.
    if (value.starts_with(undoOf)) {
      const auto undoes = number(value.substr(undoOf.size()), kMaxPointNumber);
      if (!undoes || *undoes == 0) return false;
      point.kind = PointKind::undo;
      point.undoes = static_cast<int>(*undoes);
      return true;
    }
    // The search stops before the last name, so a bare "undo" is rejected; the position found
    // becomes the PointKind, which relies on the names being in enum order.
    const auto kind = std::find(kPointKindNames.begin(), kPointKindNames.end() - 1, value);
    if (kind == kPointKindNames.end() - 1) return false;
    point.kind = static_cast<PointKind>(kind - kPointKindNames.begin());
  } else if (key == "state") {
    const auto state = std::find(kPointStateNames.begin(), kPointStateNames.end(), value);
    if (state == kPointStateNames.end()) return false;
    point.state = static_cast<PointState>(state - kPointStateNames.begin());
    // close() rejects a point whose block never had a state line.
    hasState = true;
  } else {
    // Any other key must be a stat name with "before -> after", each fitting 32 bits, e.g.
    // "top_speed.car2.gold: 120 -> 140".
    const std::optional<int> stat = findStat(key);
    const std::size_t arrow = value.find(" -> ");
    if (!stat || arrow == std::string_view::npos) return false;
    const auto before = number(value.substr(0, arrow), 0xFFFFFFFFu);
    const auto after = number(value.substr(arrow + 4), 0xFFFFFFFFu);
    if (!before || !after) return false;
    point.changes.push_back(
        {*stat, static_cast<std::uint32_t>(*before), static_cast<std::uint32_t>(*after)});
  }
  return true;
}

}  // namespace

std::string previousHistoryName(std::string_view resolvedPath) {
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the base; the
  // FNV-1a hash of the full path keeps equal base names apart.
  std::string base(resolvedPath.substr(resolvedPath.rfind('/') + 1));
  if (base.size() > 64) base.resize(64);
  // No hidden files and no line breaks in the name.
  if (!base.empty() && base[0] == '.') base[0] = '_';
  std::replace(base.begin(), base.end(), '\n', '_');
  return base + "-" + hex(fnv1a(resolvedPath), 16) + ".history";
}

PreviousHistory readPreviousHistory(std::string_view text) {
  PreviousHistory history;
  RestorePoint point;
  bool open = false;
  bool hasState = false;
  bool bad = false;
  const auto close = [&] {
    if (!open) return;
    open = false;
    // Checked as a record of its own would be: known stats, values in range, numbers in bounds.
    const int newest = history.oldestFirst.empty() ? 0 : history.oldestFirst.back().number;
    // The point is formatted as a begin record and parsed back, so it passes the same checks as a
    // journal record.
    const ParsedRecord parsed = parseRecord(formatBeginRecord(point, 0));
    // The !bad guard keeps a point already counted for a bad line from being counted twice.
    if (!bad && (!hasState || point.number <= newest || !parsed.record)) {
      ++history.unreadLines;  // the point's first line stands for what it lacks
      bad = true;
    }
    if (!bad) history.oldestFirst.push_back(point);
  };
  for (const Line& line : linesOf(text)) {
    // A "point N" line closes the previous block and opens a new one; a number outside
    // 1..kMaxPointNumber counts one unread line and drops the whole block.
    if (line.text.starts_with("point ")) {
      close();
      point = {};
      open = true;
      hasState = false;
      bad = false;
      const auto n = number(line.text.substr(6), kMaxPointNumber);
      if (n && *n > 0) {
        point.number = static_cast<int>(*n);
      } else {
        ++history.unreadLines;
        bad = true;
      }
    } else if (line.text.empty() || line.text.starts_with('#')) {
      continue;
    } else if (!open || !line.terminated || !readPreviousLine(line.text, point, hasState)) {
      ++history.unreadLines;
      bad = true;
    }
  }
  close();
  return history;
}

std::string previousHistoryRecords(const std::vector<RestorePoint>& oldestFirst, int keep,
                                   int& segmentPoints) {
  // Walking back, undo points are skipped and do not count toward keep. With keep 2 and kinds
  // patch, set, undo, patch, first stops at 1, carrying set, undo, patch.
  int counted = 0;
  std::size_t first = oldestFirst.size();
  for (; first > 0; --first) {
    if (oldestFirst[first - 1].kind == PointKind::undo) continue;
    if (counted == keep) break;
    ++counted;
  }
  std::string records;
  // segmentPoints counts the carried non-undo points; each record gets the running count, so an
  // undo shares the count of the point before it.
  segmentPoints = 0;
  for (std::size_t i = first; i < oldestFirst.size(); ++i) {
    const RestorePoint& point = oldestFirst[i];
    if (point.kind != PointKind::undo) ++segmentPoints;
    records += formatBeginRecord(point, segmentPoints) + "\n";
    // An interrupted point gets only its begin record, leaving it open as in a journal cut short.
    if (point.state != PointState::interrupted) {
      records += formatEndRecord(point.number, point.state, segmentPoints) + "\n";
    }
  }
  return records;
}

}  // namespace zentrax
