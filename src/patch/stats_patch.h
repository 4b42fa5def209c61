// A patch that stores stats into an image, for sharing an edit instead of the edited image.
#pragma once

#include <string_view>

#include "patch/patch.h"
#include "stats/stat_layout.h"

namespace zentrax {

// The patch's format by the name it is saved under: ".ips" (any case) is IPS, ".ups" UPS,
// anything else BPS.
PatchFormat patchFormatFor(std::string_view fileName);
std::string_view patchFormatName(PatchFormat format);

// The patch that turns image into image with the selected values stored. noChange when no byte
// would change; sizeMismatch when the image is too short for the tables.
Patch makeStatsPatch(std::span<const std::uint8_t> image, const StatLayout& layout,
                     const StatValues& values, const StatSelection& selection, PatchFormat format);

}  // namespace zentrax
