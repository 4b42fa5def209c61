/*
 * Computes MD5 and SHA-1 through nettle, hashing the whole span in one update and writing the full
 * digest. The static_asserts tie the returned array sizes to nettle's digest sizes.
 */
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include "patch/hashes.h"

namespace zentrax {

std::array<std::uint8_t, 16> md5Of(std::span<const std::uint8_t> bytes) {
  static_assert(MD5_DIGEST_SIZE == 16);
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, bytes.size(), bytes.data());
  std::array<std::uint8_t, 16> out;
  md5_digest(&context, out.size(), out.data());
  return out;
}

std::array<std::uint8_t, 20> sha1Of(std::span<const std::uint8_t> bytes) {
  static_assert(SHA1_DIGEST_SIZE == 20);
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), bytes.data());
  std::array<std::uint8_t, 20> out;
  sha1_digest(&context, out.size(), out.data());
  return out;
}

}  // namespace zentrax
