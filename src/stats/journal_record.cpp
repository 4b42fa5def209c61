#include "stats/journal_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "stats/crc32.h"

namespace zentrax {
namespace {

// The words the journal uses, in the order of the enums.
constexpr std::array<const char*, 4> kPointKindNames{"patch", "set", "import", "undo"};
constexpr std::array<const char*, 3> kPointStateNames{"interrupted", "complete", "rolled back"};
// An end record's state is one word.
constexpr std::array<std::string_view, 3> kEndStateWords{"interrupted", "complete", "rolled-back"};
constexpr std::string_view kVoidWord = "void";

// An appender that finds the journal ending in a record cut short by a crash closes that line
// with this mark, so that a reader tells it from a record damaged later.
constexpr std::string_view kCutMark = " !cut";
constexpr std::string_view kChecksumMark = " #";

std::uint32_t crc32(std::string_view text) {
  return zentrax::crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string hex(std::uint64_t value, int digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// A path or a program name may hold any byte but NUL; a record stays one line of fields.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '%' || c == '#') {
      out += '%';
      out += hex(byte, 2);
    } else {
      out += c;
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Decimal digits only, no sign, at most limit.
std::optional<std::uint64_t> number(std::string_view text, std::uint64_t limit) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > limit) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> hexNumber(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return value;
}

std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t space = text.find(' ', start);
    const std::size_t end = space == std::string_view::npos ? text.size() : space;
    out.push_back(text.substr(start, end - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return out;
}

// An ISO 8601 time in UTC to the second, as the journal writes it: 2026-12-12T13:37:39Z.
bool isRecordTime(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

ParsedRecord failed(std::string reason) {
  return {std::nullopt, std::move(reason)};
}

// A field of the form <letter><decimal>.
std::optional<std::uint64_t> tagged(std::string_view field, char tag, std::uint64_t limit) {
  if (field.empty() || field[0] != tag) return std::nullopt;
  return number(field.substr(1), limit);
}

ParsedRecord parseBody(std::string_view body) {
  const std::vector<std::string_view> f = fields(body);
  JournalRecord record;
  if (f[0] == "end") {
    if (f.size() != 4) return failed("an end record has 4 fields");
    const auto n = number(f[1], kMaxPointNumber);
    if (!n || *n == 0) return failed("point number out of range");
    const auto state = std::find(kEndStateWords.begin(), kEndStateWords.end(), f[2]);
    record.voided = f[2] == kVoidWord;
    if (!record.voided && (state == kEndStateWords.end() || state == kEndStateWords.begin())) {
      return failed("unknown state '" + printableText(f[2].substr(0, 16)) + "'");
    }
    const auto w = tagged(f[3], 'w', kMaxPointNumber);
    if (!w) return failed("bad point count");
    record.type = JournalRecord::Type::end;
    record.point.number = static_cast<int>(*n);
    if (!record.voided)
      record.point.state = static_cast<PointState>(state - kEndStateWords.begin());
    record.segmentPoints = static_cast<int>(*w);
    return {record, {}};
  }
  if (f[0] != "begin") return failed("unknown record '" + printableText(f[0].substr(0, 16)) + "'");
  if (f.size() < 10) return failed("a begin record has at least 10 fields");
  RestorePoint& point = record.point;
  const auto n = number(f[1], kMaxPointNumber);
  if (!n || *n == 0) return failed("point number out of range");
  point.number = static_cast<int>(*n);
  if (!isRecordTime(f[2])) return failed("bad time");
  point.time = std::string(f[2]);
  const auto program = unescaped(f[3]);
  if (!program) return failed("bad program name");
  point.program = *program;
  const auto kind = std::find_if(kPointKindNames.begin(), kPointKindNames.end(),
                                 [&](const char* name) { return f[4] == name; });
  if (kind == kPointKindNames.end()) return failed("unknown kind '" + printableText(f[4]) + "'");
  point.kind = static_cast<PointKind>(kind - kPointKindNames.begin());
  const auto undoes = number(f[5], kMaxPointNumber);
  if (!undoes) return failed("bad undone point number");
  if ((point.kind == PointKind::undo) != (*undoes != 0) || *undoes >= *n) {
    return failed("undone point number does not fit the kind");
  }
  point.undoes = static_cast<int>(*undoes);
  const auto w = tagged(f[6], 'w', kMaxPointNumber);
  if (!w) return failed("bad point count");
  record.segmentPoints = static_cast<int>(*w);
  const auto size = tagged(f[7], 's', UINT64_MAX);
  if (!size) return failed("bad file size");
  point.fingerprint.size = *size;
  const auto hash = f[8].empty() || f[8][0] != 'f' ? std::nullopt : hexNumber(f[8].substr(1));
  if (!hash) return failed("bad fingerprint");
  point.fingerprint.hash = *hash;
  if (!f[9].starts_with("rom=")) return failed("no rom field");
  const auto rom = unescaped(f[9].substr(4));
  if (!rom) return failed("bad rom path");
  point.rom = *rom;
  StatSelection seen;
  for (std::size_t i = 10; i < f.size(); ++i) {
    const std::size_t equals = f[i].find('=');
    const std::size_t arrow = f[i].find('>');
    if (equals == std::string_view::npos || arrow == std::string_view::npos || arrow < equals) {
      return failed("bad change '" + printableText(f[i].substr(0, 40)) + "'");
    }
    const std::optional<int> stat = findStat(f[i].substr(0, equals));
    if (!stat) return failed("unknown stat '" + printableText(f[i].substr(0, equals)) + "'");
    if (seen.test(static_cast<std::size_t>(*stat))) {
      return failed("stat " + statName(*stat) + " named twice");
    }
    seen.set(static_cast<std::size_t>(*stat));
    const auto before = number(f[i].substr(equals + 1, arrow - equals - 1), slotMax(*stat));
    const auto after = number(f[i].substr(arrow + 1), slotMax(*stat));
    if (!before || !after) return failed("value of " + statName(*stat) + " out of range");
    point.changes.push_back(
        {*stat, static_cast<std::uint32_t>(*before), static_cast<std::uint32_t>(*after)});
  }
  return {record, {}};
}

struct Line {
  std::string_view text;
  bool terminated;  // ends in a line break
};

std::vector<Line> linesOf(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(start), false});
      break;
    }
    lines.push_back({text.substr(start, end - start), true});
    start = end + 1;
  }
  return lines;
}

bool isCut(std::string_view line) {
  return line.ends_with(kCutMark);
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      constexpr char kDigits[] = "0123456789abcdef";
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

const char* pointKindName(PointKind kind) {
  return kPointKindNames[static_cast<std::size_t>(kind)];
}

const char* pointStateName(PointState state) {
  return kPointStateNames[static_cast<std::size_t>(state)];
}

int undoneBy(const std::vector<RestorePoint>& points, int number) {
  for (const RestorePoint& p : points) {
    if (p.kind == PointKind::undo && p.undoes == number && p.state == PointState::complete) {
      return p.number;
    }
  }
  return 0;
}

FileFingerprint fingerprintOf(std::uint64_t size, std::span<const ReadArea> areas,
                              const StatLayout& layout) {
  std::vector<std::uint32_t> statOffsets;
  for (int i = 0; i < kStatCount; ++i) {
    for (const StatByte& b : statBytes(i, layout)) statOffsets.push_back(b.offset);
  }
  std::sort(statOffsets.begin(), statOffsets.end());
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const ReadArea& area : areas) {
    for (std::size_t i = 0; i < area.bytes.size(); ++i) {
      const auto offset = static_cast<std::uint32_t>(area.offset + i);
      if (std::binary_search(statOffsets.begin(), statOffsets.end(), offset)) continue;
      hash ^= area.bytes[i];
      hash *= 0x100000001b3ULL;
    }
  }
  return {size, hash};
}

std::string sealedRecord(std::string body) {
  const std::uint32_t crc = crc32(body);
  body += kChecksumMark;
  body += hex(crc, 8);
  return body;
}

std::string formatBeginRecord(const RestorePoint& point, int segmentPoints) {
  std::string body = "begin " + std::to_string(point.number) + ' ' + escaped(point.time) + ' ' +
                     escaped(point.program) + ' ' + pointKindName(point.kind) + ' ' +
                     std::to_string(point.undoes) + " w" + std::to_string(segmentPoints) + " s" +
                     std::to_string(point.fingerprint.size) + " f" +
                     hex(point.fingerprint.hash, 16) + " rom=" + escaped(point.rom);
  for (const StatChange& change : point.changes) {
    body += ' ' + statName(change.stat) + '=' + std::to_string(change.before) + '>' +
            std::to_string(change.after);
  }
  return sealedRecord(std::move(body));
}

std::string formatEndRecord(int number, PointState state, int segmentPoints) {
  return sealedRecord("end " + std::to_string(number) + ' ' +
                      std::string(kEndStateWords[static_cast<std::size_t>(state)]) + " w" +
                      std::to_string(segmentPoints));
}

std::string formatVoidRecord(int number, int segmentPoints) {
  return sealedRecord("end " + std::to_string(number) + ' ' + std::string(kVoidWord) + " w" +
                      std::to_string(segmentPoints));
}

ParsedRecord parseRecord(std::string_view line) {
  const std::size_t mark = line.rfind(kChecksumMark);
  if (mark == std::string_view::npos || line.size() - mark != kChecksumMark.size() + 8) {
    return failed("no checksum");
  }
  const std::string_view body = line.substr(0, mark);
  std::uint32_t stored = 0;
  for (const char c : line.substr(mark + kChecksumMark.size())) {
    const int d = hexDigit(c);
    if (d < 0) return failed("no checksum");
    stored = stored * 16 + static_cast<std::uint32_t>(d);
  }
  if (crc32(body) != stored) return failed("checksum does not match");
  return parseBody(body);
}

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
      found->state = record.point.state;
      if (record.voided) voided[at] = true;
    }
  }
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
  while (first > 0 && counted < kMaxRestorePoints) {
    --first;
    if (points[first].kind != PointKind::undo) ++counted;
  }
  if (counted == kMaxRestorePoints) {
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(first));
  }
  return view;
}

JournalTail readJournalTail(std::string_view tail, bool wholeSegment) {
  JournalTail found;
  std::vector<Line> lines = linesOf(tail);
  // A window that starts inside a record: its first line is no record.
  if (!wholeSegment && !lines.empty()) lines.erase(lines.begin());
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

namespace {

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The previous version's escapes: a backslash and a line break.
std::string previousUnescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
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
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return false;
  const std::string_view key = line.substr(0, colon);
  const std::string_view value = line.substr(colon + 2);
  if (key == "rom") {
    point.rom = previousUnescaped(value);
  } else if (key == "time") {
    point.time = value;
  } else if (key == "program") {
    point.program = previousUnescaped(value);
  } else if (key == "kind") {
    const std::string_view undoOf = "undo of point ";
    if (value.starts_with(undoOf)) {
      const auto undoes = number(value.substr(undoOf.size()), kMaxPointNumber);
      if (!undoes || *undoes == 0) return false;
      point.kind = PointKind::undo;
      point.undoes = static_cast<int>(*undoes);
      return true;
    }
    const auto kind = std::find(kPointKindNames.begin(), kPointKindNames.end() - 1, value);
    if (kind == kPointKindNames.end() - 1) return false;
    point.kind = static_cast<PointKind>(kind - kPointKindNames.begin());
  } else if (key == "state") {
    const auto state = std::find(kPointStateNames.begin(), kPointStateNames.end(), value);
    if (state == kPointStateNames.end()) return false;
    point.state = static_cast<PointState>(state - kPointStateNames.begin());
    hasState = true;
  } else {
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
    const ParsedRecord parsed = parseRecord(formatBeginRecord(point, 0));
    if (!bad && (!hasState || point.number <= newest || !parsed.record)) {
      ++history.unreadLines;  // the point's first line stands for what it lacks
      bad = true;
    }
    if (!bad) history.oldestFirst.push_back(point);
  };
  for (const Line& line : linesOf(text)) {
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
  int counted = 0;
  std::size_t first = oldestFirst.size();
  for (; first > 0; --first) {
    if (oldestFirst[first - 1].kind == PointKind::undo) continue;
    if (counted == keep) break;
    ++counted;
  }
  std::string records;
  segmentPoints = 0;
  for (std::size_t i = first; i < oldestFirst.size(); ++i) {
    const RestorePoint& point = oldestFirst[i];
    if (point.kind != PointKind::undo) ++segmentPoints;
    records += formatBeginRecord(point, segmentPoints) + "\n";
    if (point.state != PointState::interrupted) {
      records += formatEndRecord(point.number, point.state, segmentPoints) + "\n";
    }
  }
  return records;
}

namespace {

bool undoInterrupted(const std::vector<RestorePoint>& points, int number) {
  for (const RestorePoint& p : points) {
    if (p.kind == PointKind::undo && p.undoes == number && p.state == PointState::interrupted) {
      return true;
    }
  }
  return false;
}

}  // namespace

UndoPlan planUndo(const JournalView& journal, const StatValues& onDisk, const FileFingerprint& file,
                  bool force) {
  UndoPlan plan;
  const std::vector<RestorePoint>& points = journal.oldestFirst;
  const RestorePoint* target = nullptr;
  for (auto p = points.rbegin(); p != points.rend(); ++p) {
    if (p->kind == PointKind::undo || p->state == PointState::rolledBack) continue;
    if (undoneBy(points, p->number) != 0) continue;
    target = &*p;
    break;
  }
  // A damaged record newer than the point may be a newer point, or this one's end or undo.
  for (const JournalDamage& d : journal.damage) {
    if (target == nullptr || d.afterPoint >= target->number) plan.damage.push_back(d);
  }
  if (target != nullptr) plan.point = target->number;
  if (!plan.damage.empty()) {
    plan.status = UndoPlan::Status::damaged;
    return plan;
  }
  if (target == nullptr) {
    plan.status = UndoPlan::Status::nothingToUndo;
    return plan;
  }
  // Points carried over from the previous version recorded none.
  if (target->fingerprint.size != 0 && target->fingerprint != file) {
    plan.recorded = target->fingerprint;
    plan.otherFile = true;
    if (!force) {
      plan.status = UndoPlan::Status::differentFile;
      return plan;
    }
  }
  // A half-done write, or a half-done undo of it, leaves each stat at either end.
  const bool eitherEnd =
      target->state == PointState::interrupted || undoInterrupted(points, target->number);
  for (const StatChange& change : target->changes) {
    const auto found = static_cast<std::uint32_t>(onDisk[static_cast<std::size_t>(change.stat)]);
    const bool holdsAfter = found == change.after;
    const bool holdsBefore = found == change.before;
    if (!holdsAfter && !(eitherEnd && holdsBefore)) {
      StatConflict conflict{change.stat, {change.after}, found};
      if (eitherEnd) conflict.expected.insert(conflict.expected.begin(), change.before);
      plan.conflicts.push_back(conflict);
      if (!force) continue;
    }
    plan.values[static_cast<std::size_t>(change.stat)] = change.before;
    plan.selection.set(static_cast<std::size_t>(change.stat));
  }
  plan.status =
      !plan.conflicts.empty() && !force ? UndoPlan::Status::conflict : UndoPlan::Status::write;
  return plan;
}

}  // namespace zentrax
