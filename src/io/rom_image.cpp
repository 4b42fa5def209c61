#include "io/rom_image.h"

#include <optional>

namespace zentrax {

FileResult statsOfImage(std::span<const std::uint8_t> image, RomStats& stats) {
  const std::optional<StatLayout> layout = identify(image);
  if (!layout) return {FileStatus::notRecognised, 0};
  if (statsEnd(*layout) > image.size()) return {FileStatus::tooShort, 0};
  stats.layout = *layout;
  stats.values = decode(image, *layout);
  return {};
}

}  // namespace zentrax
