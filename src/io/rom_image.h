// A whole image in memory, identified and decoded: what the editor's load, a patch saved from the
// editor, a patch previewed or diffed, and zentrax-stats' patches all start from.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "io/locked_file.h"
#include "io/rom_stats.h"

namespace zentrax {

// Identifies the image and decodes its stats: notRecognised without the signature, tooShort when
// the tables would run past its end. stats.file() is left as it is.
FileResult statsOfImage(std::span<const std::uint8_t> image, RomStats& stats);

// Reads the whole file (up to limit bytes) and identifies and decodes it: the image and its stats.
// The failures of readWholeFile, then those of statsOfImage; stats.file() names the file read as
// soon as it was read, also when it then proved no recognised image.
FileResult readRomImage(const std::string& path, RomImage& image, RomStats& stats, FileIo& io,
                        std::uint64_t limit = kMaxImageSize);

}  // namespace zentrax
