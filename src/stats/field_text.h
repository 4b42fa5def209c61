// The text of a value field and the number it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrax {

namespace FieldText {

// Decimal digits, no leading zeros or separators, "-" ahead of a negative value.
std::string format(std::int64_t value);

// Lenient and never fails: blanks (space, tab) are skipped, then one optional sign, then "$"
// for hexadecimal, "%" for binary or decimal digits; reading stops at the first character that
// is not a digit of the base, and text with no digits is 0. The value wraps in 64 bits.
std::int64_t parse(std::u16string_view text);
// The same rules over 8-bit text; bytes outside ASCII are never digits.
std::int64_t parse(std::string_view text);

// How parse reads a text: its sign, its number without wrapping, and where the number's digits
// stand; the text from digitsEnd on is not read.
struct Reading {
  bool negative = false;
  std::uint64_t magnitude = 0;  // wrapped in 64 bits when overflow
  bool overflow = false;        // the digits run past 64 bits
  std::size_t digitsBegin = 0;
  std::size_t digitsEnd = 0;
  bool hasDigits() const { return digitsEnd > digitsBegin; }
  // The value parse gives.
  std::int64_t value() const {
    return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
  }
  // Whether the number lies in 0..max.
  bool fitsIn(std::uint64_t max) const {
    return !overflow && (negative ? magnitude == 0 : magnitude <= max);
  }
};
Reading read(std::string_view text);

// The command line's strict reading: the whole text is one number, an optional sign, then "$"
// or "0x" for hexadecimal, "%" for binary or nothing for decimal, then at least one digit of that
// base and nothing else, not even a blank. The number in parse's notation ("0x1F" gives "$1F"),
// or nothing when the text is not such a number.
std::optional<std::string> strictNumber(std::string_view text);

// Whether the number the text means, read by parse's rules but without wrapping, lies in 0..max.
// A negative number, or digits past 64 bits, never fit; text with no digits means 0.
bool fitsIn(std::string_view text, std::uint64_t max);

}  // namespace FieldText

}  // namespace zentrax
