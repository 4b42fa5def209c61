// CRC-32 with the reflected polynomial 0xEDB88320, as zip, BPS and ROM databases use it; the
// restore-point journal checks its records with it too.
#pragma once

#include <cstdint>
#include <span>

namespace zentrax {

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace zentrax
