#include "patch/digests.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <cstdio>

#include "patch/crc32.h"

namespace zentrax {
namespace {

std::string hex(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

}  // namespace

Digests digestsOf(std::span<const std::uint8_t> bytes) {
  Digests digests;
  const std::uint32_t crc = crc32(bytes);
  const std::uint8_t crcBytes[4] = {
      static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
      static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
  digests.crc32 = hex(crcBytes, 4);

  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, bytes.size(), bytes.data());
  std::uint8_t md5Digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof md5Digest, md5Digest);
  digests.md5 = hex(md5Digest, sizeof md5Digest);

  sha1_ctx sha1;
  sha1_init(&sha1);
  sha1_update(&sha1, bytes.size(), bytes.data());
  std::uint8_t sha1Digest[SHA1_DIGEST_SIZE];
  sha1_digest(&sha1, sizeof sha1Digest, sha1Digest);
  digests.sha1 = hex(sha1Digest, sizeof sha1Digest);
  return digests;
}

}  // namespace zentrax
