/*
 * Every lenient reading goes through readText, for 16-bit and for 8-bit text alike. It fills a
 * Reading with the sign, the unwrapped magnitude, an overflow flag and where the digits stand.
 * parse takes value() from it, and fitsIn takes fitsIn(). strictNumber does not use it: it checks
 * the whole text itself and rewrites a "0x" prefix as "$", so its result reads the same under
 * parse.
 */
#include "stats/field_text.h"

#include <limits>

namespace zentrax {
namespace {

int digitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  // 99 is at least every base used (2, 10, 16), so a caller's "digit >= base" test ends the number
  // on any other character.
  return 99;
}

using FieldText::Reading;

template <typename Char>
Reading readText(std::basic_string_view<Char> text) {
  Reading reading;
  std::size_t i = 0;
  auto at = [&](std::size_t n) -> char16_t {
    // Bytes of 8-bit text above 0x7F must not alias any ASCII character.
    return n < text.size() ? static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[n]))
                           : u'\0';
  };
  while (i < text.size() && (at(i) == u' ' || at(i) == u'\t')) ++i;
  // Only one sign is taken: "--5" sets negative, then stops at the second '-' with no digits, so
  // it reads as 0.
  if (at(i) == u'-' || at(i) == u'+') {
    reading.negative = at(i) == u'-';
    ++i;
  }
  unsigned base = 10;
  if (at(i) == u'$') {
    base = 16;
    ++i;
  } else if (at(i) == u'%') {
    base = 2;
    ++i;
  }
  // Unsigned arithmetic wraps in 64 bits, which is the two's complement result.
  std::uint64_t& value = reading.magnitude;
  reading.digitsBegin = i;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(at(i));
    // A digit too big for the base ends the number: "%102" reads binary 10, which is 2.
    if (digit >= static_cast<int>(base)) break;
    const auto d = static_cast<std::uint64_t>(digit);
    // value * base + d fits in 64 bits exactly when value <= (max - d) / base; once set, overflow
    // stays set while value keeps wrapping.
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / base) reading.overflow = true;
    value = value * base + d;
  }
  reading.digitsEnd = i;
  return reading;
}

}  // namespace

std::string FieldText::format(std::int64_t value) {
  return std::to_string(value);
}

std::int64_t FieldText::parse(std::u16string_view text) {
  return readText(text).value();
}

std::int64_t FieldText::parse(std::string_view text) {
  return readText(text).value();
}

Reading FieldText::read(std::string_view text) {
  return readText(text);
}

std::optional<std::string> FieldText::strictNumber(std::string_view text) {
  std::string number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  int base = 10;
  const std::string_view rest = text.substr(i);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    number += '$';
    i += 2;
  } else if (rest.starts_with("$")) {
    base = 16;
    number += '$';
    ++i;
  } else if (rest.starts_with("%")) {
    base = 2;
    number += '%';
    ++i;
  }
  // A sign or prefix with no digits after it, such as "-" or "0x", is no number.
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    // Digits are copied as written, so "-0x1f" gives "-$1f"; in decimal, "12a" fails because 'a'
    // is worth 10.
    if (digitValue(static_cast<unsigned char>(text[i])) >= base) return std::nullopt;
    number += text[i];
  }
  return number;
}

bool FieldText::fitsIn(std::string_view text, std::uint64_t max) {
  return readText(text).fitsIn(max);
}

}  // namespace zentrax
