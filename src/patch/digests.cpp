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

// One of nettle's hashes over the bytes, in hex.
template <typename Context, std::size_t kSize, typename Init, typename Update, typename Digest>
std::string hashHex(std::span<const std::uint8_t> bytes, Init init, Update update, Digest digest) {
  Context context;
  init(&context);
  update(&context, bytes.size(), bytes.data());
  std::uint8_t out[kSize];
  digest(&context, kSize, out);
  return hex(out, kSize);
}

}  // namespace

Digests digestsOf(std::span<const std::uint8_t> bytes) {
  Digests digests;
  const std::uint32_t crc = crc32(bytes);
  const std::uint8_t crcBytes[4] = {
      static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
      static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
  digests.crc32 = hex(crcBytes, 4);

  digests.md5 = hashHex<md5_ctx, MD5_DIGEST_SIZE>(bytes, md5_init, md5_update, md5_digest);
  digests.sha1 = hashHex<sha1_ctx, SHA1_DIGEST_SIZE>(bytes, sha1_init, sha1_update, sha1_digest);
  return digests;
}

}  // namespace zentrax
