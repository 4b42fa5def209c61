/*
 * Builds fixture images from a patterned body, with an iNES header over its first 16 bytes and the
 * signature, and reshapes them into the dump layouts.
 */
#include "synthetic_rom.h"

namespace zentrax::test {

// Offset 0 gives 17 and offset 256 gives 16: the shifted term keeps 256-byte pages from repeating.
std::uint8_t patternByte(std::size_t offset) {
  return static_cast<std::uint8_t>((offset * 31 + 17) ^ (offset >> 8));
}

RomImage makeUnknownRom(std::size_t size) {
  RomImage image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = patternByte(i);
  const std::uint8_t header[16] = {'N', 'E', 'S', 0x1A, 16, 0, 0x40, 0};
  for (std::size_t i = 0; i < 16 && i < size; ++i) image[i] = header[i];
  return image;
}

RomImage makeRom(std::size_t size) {
  RomImage image = makeUnknownRom(size);
  const std::uint8_t signature[4] = {0x79, 0x3C, 0xAF, 0x85};
  for (std::size_t i = 0; i < 4 && kSignatureAt + i < size; ++i)
    image[kSignatureAt + i] = signature[i];
  return image;
}

RomImage makeDump(DumpKind kind) {
  const RomImage rom = makeRom();
  if (kind == DumpKind::headerless) return RomImage(rom.begin() + 16, rom.end());
  RomImage dump(rom.begin(), rom.begin() + 16);
  // Bit 0x08 of byte 7 marks NES 2.0; bit 0x04 of byte 6 marks a 512-byte trainer.
  if (kind == DumpKind::nes2) dump[7] |= 0x08;
  if (kind == DumpKind::trainer) {
    dump[6] |= 0x04;
    for (int i = 0; i < 512; ++i) dump.push_back(static_cast<std::uint8_t>(0xA5 ^ i));
  }
  dump.insert(dump.end(), rom.begin() + 16, rom.end());
  return dump;
}

}  // namespace zentrax::test
