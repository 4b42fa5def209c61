/*
 * Small text helpers shared by the journal's readers and writers: fixed-width hex, single hex
 * digits, bounded decimal numbers, splitting text into lines that remember whether they ended in a
 * break, and spotting the cut mark.
 */
#include "stats/journal_text.h"

#include <charconv>
#include <cstdio>

namespace zentrax::journal_text {

std::string hex(std::uint64_t value, int digits) {
  char text[17];
  // The zero-padded width comes from digits, e.g. hex(255, 4) gives "00ff"; the buffer fits the 16
  // digits of a 64-bit value plus the terminator.
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::uint64_t> number(std::string_view text, std::uint64_t limit) {
  // Twenty characters is as many digits as the largest 64-bit value has, so longer text is
  // rejected before parsing.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters such as "12x" leave end short of the text's end, and overflow sets error,
  // so both fail like a value above limit.
  if (error != std::errc() || end != text.data() + text.size() || value > limit) {
    return std::nullopt;
  }
  return value;
}

std::vector<Line> linesOf(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Only the last piece can lack a break: "a\nb" gives {"a", true}, {"b", false}, while "a\n"
    // gives just {"a", true} and empty text gives no lines.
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

}  // namespace zentrax::journal_text
