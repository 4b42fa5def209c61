/*
 * Writes the selected stats as CSV and reads such CSV back into ImportedStats, stopping at the
 * first bad row with a message that names its line. parseStatsCsv cuts the text into rows and
 * splits each one with fields. It checks the header row first, then looks each stat up with
 * findStat, refuses repeats, and reads the value with integer before checking it against slotMax.
 * Every message quotes its input through quoted. documentFormatOf picks JSON or CSV for an
 * imported document.
 */
#include "document/stats_csv.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace zentrax {
namespace {

constexpr std::string_view kHeader = "stat,value";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How much of a field a message quotes.
constexpr std::size_t kQuoted = 24;

// Only the message is filled in; ok stays false.
ImportedStats rejected(std::size_t line, const std::string& error) {
  ImportedStats result;
  result.error = "line " + std::to_string(line) + ": " + error;
  return result;
}

std::string quoted(std::string_view text) {
  // Control bytes become '?' so a message stays on one line; a 30-character field shows its first
  // 24 characters followed by "...".
  std::string shown(text.substr(0, kQuoted));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return "\"" + shown + (text.size() > kQuoted ? "...\"" : "\"");
}

// Splits one row into its fields; a field in double quotes may hold commas and doubled quotes.
std::optional<std::vector<std::string>> fields(std::string_view row) {
  // The list starts with one empty field, so an empty row gives one field and "a," gives two.
  std::vector<std::string> out(1);
  std::size_t i = 0;
  while (i < row.size()) {
    const char c = row[i];
    // A quote opens a quoted field only at the start of a field; inside an unquoted field it is
    // kept as text, so ab"c stays one field.
    if (c == '"' && out.back().empty()) {
      ++i;
      while (true) {
        if (i >= row.size()) return std::nullopt;  // the quote is never closed
        if (row[i] == '"') {
          // Two quotes in a row stand for one quote character: "a""b" gives a"b.
          if (i + 1 < row.size() && row[i + 1] == '"') {
            out.back() += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out.back() += row[i++];
      }
      // After the closing quote only a comma or the end of the row may follow.
      if (i < row.size() && row[i] != ',') return std::nullopt;
    } else if (c == ',') {
      out.emplace_back();
      ++i;
    } else {
      out.back() += c;
      ++i;
    }
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only; nullopt past 2^64 - 1.
std::optional<std::uint64_t> integer(std::string_view text, bool& tooLarge) {
  tooLarge = false;
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so value * 10 + digit never passes UINT64_MAX:
    // 18446744073709551615 is read, while 18446744073709551616 sets tooLarge.
    if (value > (UINT64_MAX - digit) / 10) {
      tooLarge = true;
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string statsCsv(const StatValues& values, const StatSelection& selection) {
  std::string text(kHeader);
  text += '\n';
  for (int i = 0; i < kStatCount; ++i) {
    if (!selection[static_cast<std::size_t>(i)]) continue;
    text += statName(i) + "," + std::to_string(values[i]) + "\n";
  }
  return text;
}

ImportedStats parseStatsCsv(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  ImportedStats result;
  std::array<std::size_t, kStatCount> givenOn{};
  bool headerSeen = false;
  // Blank rows are counted too, so line numbers match those in a text editor.
  std::size_t line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    // A last row without a newline is taken whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (row.ends_with('\r')) row.remove_suffix(1);
    // Rows holding only spaces and tabs are skipped, before the header as well as after it.
    if (trimmed(row).empty()) continue;
    if (row.find('\0') != std::string_view::npos) return rejected(line, "a NUL byte in the row");

    const std::optional<std::vector<std::string>> split = fields(row);
    if (!split || split->size() != 2) {
      return rejected(line, quoted(row) + " is not a row of two fields, stat,value");
    }
    const std::string_view name = trimmed((*split)[0]);
    const std::string_view value = trimmed((*split)[1]);
    if (!headerSeen) {
      if (name != "stat" || value != "value") {
        return rejected(line, "the first row must be the header stat,value, not " + quoted(row));
      }
      headerSeen = true;
      continue;
    }
    const std::optional<int> found = findStat(name);
    if (!found) return rejected(line, "unknown stat " + quoted(name));
    const int i = *found;
    const auto slot = static_cast<std::size_t>(i);
    // selection doubles as the set of stats already given, and givenOn keeps each stat's line for
    // this message.
    if (result.selection[slot]) {
      return rejected(line, "stat " + std::string(name) + " is given twice (first on line " +
                                std::to_string(givenOn[slot]) + ")");
    }
    bool tooLarge = false;
    const std::optional<std::uint64_t> number = integer(value, tooLarge);
    const std::string range = "0.." + std::to_string(slotMax(i));
    if (!number) {
      // A number past 64 bits is reported as out of range rather than as not an integer.
      if (tooLarge) {
        return rejected(line, "stat " + std::string(name) + ": " + quoted(value) +
                                  " is out of range; it must fit " + range);
      }
      return rejected(line,
                      "stat " + std::string(name) + ": " + quoted(value) + " is not an integer");
    }
    if (*number > slotMax(i)) {
      return rejected(
          line, "stat " + std::string(name) + ": " + quoted(value) + " does not fit " + range);
    }
    // The value is at most slotMax(i), so the cast keeps it unchanged.
    result.values[slot] = static_cast<std::int64_t>(*number);
    result.selection.set(slot);
    givenOn[slot] = line;
  }
  if (!headerSeen) return rejected(line == 0 ? 1 : line, "the header row stat,value is missing");
  result.ok = true;
  return result;
}

DocumentFormat documentFormatOf(std::string_view name, std::string_view content) {
  // Only the name's characters are lowered before the comparison, so "data.CSV" matches ".csv".
  auto endsWith = [&](std::string_view extension) {
    if (name.size() < extension.size()) return false;
    return std::equal(
        extension.begin(), extension.end(), name.end() - extension.size(),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  };
  if (endsWith(".csv")) return DocumentFormat::csv;
  if (endsWith(".json")) return DocumentFormat::json;
  // Without a known extension, the first character that is not white space decides: "{" means
  // JSON, and anything else, empty content included, means CSV.
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  const std::size_t first = content.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && content[first] == '{' ? DocumentFormat::json
                                                                  : DocumentFormat::csv;
}

}  // namespace zentrax
