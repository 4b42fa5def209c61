/*
 * Computes an image's CRC32, MD5 and SHA-1 and renders each digest as lower-case hex.
 */
#include "patch/digests.h"

#include <cstdio>

#include "patch/hashes.h"
#include "stats/crc32.h"

namespace zentrax {
namespace {

std::string hex(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < size; ++i) {
    // Two hex digits plus the terminator need the three chars of pair.
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

}  // namespace

Digests digestsOf(std::span<const std::uint8_t> bytes) {
  Digests digests;
  const std::uint32_t crc = crc32(bytes);
  // The CRC is split most significant byte first so its hex reads as the number itself, e.g.
  // 0x1234ABCD gives "1234abcd".
  const std::uint8_t crcBytes[4] = {
      static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
      static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
  digests.crc32 = hex(crcBytes, 4);

  const auto md5 = md5Of(bytes);
  digests.md5 = hex(md5.data(), md5.size());
  const auto sha1 = sha1Of(bytes);
  digests.sha1 = hex(sha1.data(), sha1.size());
  return digests;
}

}  // namespace zentrax
