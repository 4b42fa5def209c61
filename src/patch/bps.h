// BPS patches: "BPS1", the source, target and metadata sizes as variable-length numbers, the
// actions, then the CRC32 of the source, of the target and of the patch up to that point.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "patch/patch.h"

namespace zentrax {

// The patch that turns source into target (same length): SourceRead over unchanged bytes,
// TargetRead over changed ones. A patcher checks the source CRC and so refuses another image.
Patch makeBpsPatch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target);

}  // namespace zentrax
