#include "io/rom_image.h"

#include <optional>
#include <utility>

namespace zentrax {

FileResult statsOfImage(std::span<const std::uint8_t> image, RomStats& stats) {
  const std::optional<StatLayout> layout = identify(image);
  if (!layout) return {FileStatus::notRecognised, 0};
  if (statsEnd(*layout) > image.size()) return {FileStatus::tooShort, 0};
  stats.layout = *layout;
  stats.values = decode(image, *layout);
  return {};
}

FileResult readRomImage(const std::string& path, RomImage& image, RomStats& stats, FileIo& io,
                        std::uint64_t limit) {
  RomImage bytes;
  FileIdentity identity;
  if (FileResult r = readWholeFile(path, bytes, io, limit, &identity); !r.ok()) return r;
  stats.device = identity.device;
  stats.inode = identity.inode;
  RomStats read;
  if (FileResult r = statsOfImage(bytes, read); !r.ok()) return r;
  read.device = identity.device;
  read.inode = identity.inode;
  image = std::move(bytes);
  stats = read;
  return {};
}

}  // namespace zentrax
