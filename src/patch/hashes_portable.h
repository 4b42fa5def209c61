// MD5 and SHA-1 in plain C++, for the web build, where neither nettle nor the system's CNG is
// there. The desktop builds keep theirs; the tests check this one against both and against the
// published test vectors.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zentrax::portable {

std::array<std::uint8_t, 16> md5Of(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 20> sha1Of(std::span<const std::uint8_t> bytes);

}  // namespace zentrax::portable
