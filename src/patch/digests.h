// The checksums ROM databases list images by: CRC32, MD5 and SHA-1, in lower-case hex.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zentrax {

struct Digests {
  std::string crc32;
  std::string md5;
  std::string sha1;
};

Digests digestsOf(std::span<const std::uint8_t> bytes);

}  // namespace zentrax
