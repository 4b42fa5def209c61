// A whole image in memory, identified and decoded: what the editor's load, a patch saved from the
// editor, a patch previewed or diffed, and zentrax-stats' patches all start from.
#pragma once

#include <cstdint>
#include <span>

#include "io/locked_file.h"
#include "io/rom_stats.h"

namespace zentrax {

// Identifies the image and decodes its stats: notRecognised without the signature, tooShort when
// the tables would run past its end. stats.file is left as it is.
FileResult statsOfImage(std::span<const std::uint8_t> image, RomStats& stats);

}  // namespace zentrax
