// MD5 and SHA-1 of a block of bytes, from the system's or a library's implementation: nettle on
// Linux, the system's CNG on Windows. Used by digests.cpp only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zentrax {

std::array<std::uint8_t, 16> md5Of(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 20> sha1Of(std::span<const std::uint8_t> bytes);

}  // namespace zentrax
