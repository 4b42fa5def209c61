/*
 * Loads an image into memory and decodes its stats: readRomImage reads the file and its identity,
 * then statsOfImage finds the layout and decodes the values from the bytes.
 */
#include "io/rom_image.h"

#include <optional>
#include <utility>

namespace zentrax {

FileResult statsOfImage(std::span<const std::uint8_t> image, RomStats& stats) {
  const std::optional<StatLayout> layout = identify(image);
  if (!layout) return {FileStatus::notRecognised};
  if (statsEnd(*layout) > image.size()) return {FileStatus::tooShort};
  stats.layout = *layout;
  stats.values = decode(image, *layout);
  return {};
}

FileResult readRomImage(const std::string& path, RomImage& image, RomStats& stats, FileIo& io,
                        std::uint64_t limit) {
  RomImage bytes;
  FileIdentity identity;
  if (FileResult r = readWholeFile(path, bytes, io, limit, &identity); !r.ok()) return r;
  // Set before decoding, so a file that proves unrecognised is still named.
  stats.identity = identity;
  RomStats read;
  if (FileResult r = statsOfImage(bytes, read); !r.ok()) return r;
  read.identity = identity;
  // The image and the rest of stats change only on success.
  image = std::move(bytes);
  stats = read;
  return {};
}

}  // namespace zentrax
