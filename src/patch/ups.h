// UPS patches: "UPS1", the source and target sizes as variable-length numbers, then records of
// the count of unchanged bytes to skip and the changed bytes XORed with the source's, ended by a
// zero byte (which covers one unchanged byte), then the CRC32 of the source, of the target and of
// the patch up to that point.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "patch/patch.h"

namespace zentrax {

// The patch that turns source into target (same length), one record per run of changed bytes,
// in the form other patchers write. A patcher checks the source CRC and so refuses another image.
Patch makeUpsPatch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target);

}  // namespace zentrax
