/*
 * Records are written here and parsed back. The formatters build space-separated bodies, escape
 * the free text, and seal each body with " #" and eight hex digits of its CRC-32. parseRecord
 * checks that seal, then parseBody checks the body field by field and gives the first reason it
 * fails. An end record's state word is read back by its position in kEndStateWords, which follows
 * the order of PointState. fingerprintOf hashes a file's bytes other than stat bytes, so that a
 * point can be tied to the file it was made on.
 */
#include "stats/journal_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "stats/crc32.h"
#include "stats/journal_text.h"

namespace zentrax {
namespace {

using namespace journal_text;

// An end record's state is one word.
constexpr std::array<std::string_view, 3> kEndStateWords{"interrupted", "complete", "rolled-back"};
// "void" is no state word; parseBody checks for it apart from kEndStateWords.
constexpr std::string_view kVoidWord = "void";

constexpr std::string_view kChecksumMark = " #";

std::uint32_t crc32(std::string_view text) {
  return zentrax::crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A path or a program name may hold any byte but NUL; a record stays one line of fields.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Space is the field separator and a line break would end the record, so both are escaped. '%'
    // is escaped so that unescaping can be undone without doubt, and '#' so that a body never
    // holds the " #" of the seal. For example, "my rom.nes" becomes "my%20rom.nes".
    if (byte <= 0x20 || byte == 0x7F || c == '%' || c == '#') {
      out += '%';
      out += hex(byte, 2);
    } else {
      out += c;
    }
  }
  return out;
}

// Each '%' must be followed by two hex digits, so "a%2" fails; "%00" can give a NUL byte.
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

std::optional<std::uint64_t> hexNumber(std::string_view text) {
  // Exactly the 16 digits that formatBeginRecord writes for the hash.
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return value;
}

// Splits at each single space, so two spaces in a row give an empty field. Empty text gives one
// empty field, so f[0] in parseBody always exists.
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
    // Only the shape is checked: digits where kShape has 'd', the literal character elsewhere;
    // months and hours are not range-checked.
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
  // The letter must come first: "w12" with tag 'w' gives 12 within limit.
  return number(field.substr(1), limit);
}

ParsedRecord parseBody(std::string_view body) {
  const std::vector<std::string_view> f = fields(body);
  JournalRecord record;
  if (f[0] == "end") {
    // The four fields are "end", the number, the state and the w field.
    if (f.size() != 4) return failed("an end record has 4 fields");
    const auto n = number(f[1], kMaxPointNumber);
    if (!n || *n == 0) return failed("point number out of range");
    const auto state = std::find(kEndStateWords.begin(), kEndStateWords.end(), f[2]);
    record.voided = f[2] == kVoidWord;
    // Of the state words, only "complete" and "rolled-back" are accepted: "interrupted", at the
    // front of kEndStateWords, is rejected.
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
  // Fields 1 to 9 are fixed; those from 10 on are stat changes, and a begin record may have none.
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
  // An undo must name a nonzero, earlier point, and any other kind must give 0. So "undo 0", "set
  // 3", and point 12 undoing 12 all fail.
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
  // The hash field is 'f' followed by exactly 16 hex digits.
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
    // A change is name=before>after, with '>' after '=', for example "base_top_speed=7>9". seen
    // rejects a stat named twice.
    if (equals == std::string_view::npos || arrow == std::string_view::npos || arrow < equals) {
      return failed("bad change '" + printableText(f[i].substr(0, 40)) + "'");
    }
    const std::optional<int> stat = findStat(f[i].substr(0, equals));
    if (!stat) return failed("unknown stat '" + printableText(f[i].substr(0, equals)) + "'");
    if (seen.test(static_cast<std::size_t>(*stat))) {
      return failed("stat " + statName(*stat) + " named twice");
    }
    seen.set(static_cast<std::size_t>(*stat));
    // Both values must fit the stat's slot.
    const auto before = number(f[i].substr(equals + 1, arrow - equals - 1), slotMax(*stat));
    const auto after = number(f[i].substr(arrow + 1), slotMax(*stat));
    if (!before || !after) return failed("value of " + statName(*stat) + " out of range");
    point.changes.push_back(
        {*stat, static_cast<std::uint32_t>(*before), static_cast<std::uint32_t>(*after)});
  }
  return {record, {}};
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
  // Indexed by the enum's position; parseBody maps names back through the same table.
  return kPointKindNames[static_cast<std::size_t>(kind)];
}

const char* pointStateName(PointState state) {
  return kPointStateNames[static_cast<std::size_t>(state)];
}

// The first matching undo in list order; undos that are interrupted or rolled back do not count.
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
  // Sorted so that each byte's offset can be found by binary search.
  std::sort(statOffsets.begin(), statOffsets.end());
  // The FNV-1a start value and prime, applied byte by byte here because stat bytes are skipped in
  // the middle of an area.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // Areas are hashed in the order given, as one stream; offset plus index is compared against stat
  // offsets from the same layout.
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
  // For example, "end 12 complete w12" becomes "end 12 complete w12 #" followed by eight hex
  // digits.
  const std::uint32_t crc = crc32(body);
  body += kChecksumMark;
  body += hex(crc, 8);
  return body;
}

std::string formatBeginRecord(const RestorePoint& point, int segmentPoints) {
  // The field order matches the positions parseBody reads: 1 number, 2 time, 3 program, 4 kind, 5
  // undoes, 6 w, 7 s, 8 f, 9 rom; the changes come after.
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
  // The word is chosen by the state's position in PointState, the order parseBody reads back.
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
  // rfind takes the last " #", and escaped bodies hold no '#', so this is the seal. It must be
  // followed by exactly 8 characters: line.size() - mark == 10.
  if (mark == std::string_view::npos || line.size() - mark != kChecksumMark.size() + 8) {
    return failed("no checksum");
  }
  const std::string_view body = line.substr(0, mark);
  std::uint32_t stored = 0;
  // Eight hex digits fill 32 bits at most, so stored cannot overflow.
  for (const char c : line.substr(mark + kChecksumMark.size())) {
    const int d = hexDigit(c);
    if (d < 0) return failed("no checksum");
    stored = stored * 16 + static_cast<std::uint32_t>(d);
  }
  // Only the body is covered by the CRC; a body that passes is then checked field by field.
  if (crc32(body) != stored) return failed("checksum does not match");
  return parseBody(body);
}

}  // namespace zentrax
