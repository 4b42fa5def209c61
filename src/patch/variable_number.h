// The variable-length numbers of BPS and UPS: seven bits a byte, low first, the last byte marked
// by its top bit; each continuation also adds one, so that every number has exactly one encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "stats/crc32.h"

namespace zentrax {

inline void putVariableNumber(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (true) {
    const auto low = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
    if (value == 0) {
      out.push_back(0x80 | low);
      return;
    }
    out.push_back(low);
    --value;
  }
}

// Reads the number at `at`, not past end; false when it runs past end or past any image size.
inline bool readVariableNumber(std::span<const std::uint8_t> bytes, std::size_t end,
                               std::size_t& at, std::uint64_t& value) {
  value = 0;
  std::uint64_t shift = 1;
  while (at < end) {
    const std::uint8_t x = bytes[at++];
    if (shift > (std::uint64_t{1} << 56)) return false;  // no image is that large
    value += (x & 0x7F) * shift;
    if (x & 0x80) return true;
    shift <<= 7;
    value += shift;
  }
  return false;
}

inline void putLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// BPS and UPS end alike: the CRC-32 of the source, of the target, and of the patch before it.
inline void putChecksums(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> source,
                         std::span<const std::uint8_t> target) {
  putLittleEndian32(out, crc32(source));
  putLittleEndian32(out, crc32(target));
  putLittleEndian32(out, crc32(out));
}

}  // namespace zentrax
