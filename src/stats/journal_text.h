// What the journal's records and the previous version's histories are written with: their
// words, numbers and lines. For the code of src/stats/ that reads and writes them only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrax::journal_text {

// The words the journal uses, in the order of the enums.
inline constexpr std::array<const char*, 4> kPointKindNames{"patch", "set", "import", "undo"};
inline constexpr std::array<const char*, 3> kPointStateNames{"interrupted", "complete",
                                                             "rolled back"};

// An appender that finds the journal ending in a record cut short by a crash closes that line
// with this mark, so that a reader tells it from a record damaged later.
inline constexpr std::string_view kCutMark = " !cut";

std::string hex(std::uint64_t value, int digits);
// A lower-case hex digit's value; -1 for any other character.
int hexDigit(char c);
// Decimal digits only, no sign, at most limit.
std::optional<std::uint64_t> number(std::string_view text, std::uint64_t limit);

struct Line {
  std::string_view text;
  bool terminated;  // ends in a line break
};
std::vector<Line> linesOf(std::string_view text);
// A record an appender closed because a crash had cut it short.
bool isCut(std::string_view line);

}  // namespace zentrax::journal_text
