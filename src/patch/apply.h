// Applying an IPS, BPS or UPS patch to an image in memory, strictly: a patch that is malformed,
// meant for another image, or fails its own checksum is refused with what was expected.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "patch/patch.h"

namespace zentrax {

// IPS if the bytes start with "PATCH", BPS with "BPS1", UPS with "UPS1", none otherwise.
std::optional<PatchFormat> patchFormatOf(std::span<const std::uint8_t> bytes);

// A patched image may not grow past this: IPS addresses 24 bits.
inline constexpr std::uint64_t kIpsSizeLimit = 0x1000000;

enum class ApplyStatus {
  ok,
  malformed,       // the patch ends early or holds something its format does not allow
  tooLarge,        // an IPS record, or a BPS or UPS target, runs past the 16 MiB limit
  sourceMismatch,  // BPS, UPS: the image is not the one the patch was made for (size or CRC)
  patchChecksum,   // BPS, UPS: the patch's own checksum is wrong
  targetChecksum,  // BPS, UPS: the result is not the image the patch was made to produce
};

struct Applied {
  ApplyStatus status = ApplyStatus::ok;
  std::string message;  // what was wrong and what was expected, when not ok
  std::vector<std::uint8_t> image;
};

Applied applyIps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> image);
Applied applyBps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source);
Applied applyUps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source);

// The patch applied by the reader of its format.
Applied applyPatch(PatchFormat format, std::span<const std::uint8_t> patch,
                   std::span<const std::uint8_t> image);

}  // namespace zentrax
