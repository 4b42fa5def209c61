// The web build's MD5 and SHA-1: the portable implementation.
#include "patch/hashes.h"
#include "patch/hashes_portable.h"

namespace zentrax {

std::array<std::uint8_t, 16> md5Of(std::span<const std::uint8_t> bytes) {
  return portable::md5Of(bytes);
}

std::array<std::uint8_t, 20> sha1Of(std::span<const std::uint8_t> bytes) {
  return portable::sha1Of(bytes);
}

}  // namespace zentrax
