// Synthetic Zentrax images, for the tests and the benchmarks: an iNES header, a patterned body so
// that a stray write always shows, and the signature.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/stat_layout.h"

namespace zentrax::test {

// The file offsets of the recognised revision, written out here on their own, so that the tests
// check the model's table against them.
inline constexpr std::uint32_t kSignatureAt = 0x2F2C;
inline constexpr std::uint32_t kBase = 0x2DBBE;
inline constexpr std::uint32_t kMotor = 0x2F4C;
inline constexpr std::uint32_t kTires = 0x2DD8B;
inline constexpr std::uint32_t kTop = 0x2DC91;
inline constexpr std::uint32_t kAi = 0x2DCFD;

// 16-byte header, 16 PRG banks of 16 KiB, no CHR: large enough for every table.
inline constexpr std::size_t kFixtureSize = 16 + 16 * 16384;

// The byte every offset holds in a fresh fixture (the header and signature aside).
std::uint8_t patternByte(std::size_t offset);

// A recognised image of kFixtureSize bytes.
RomImage makeRom(std::size_t size = kFixtureSize);
// The same without the signature.
RomImage makeUnknownRom(std::size_t size = kFixtureSize);

// The same game content in the shapes dumps come in.
enum class DumpKind { ines, nes2, trainer, headerless };
// makeRom()'s content after its header, as a dump of that kind: the tables lie 512 bytes later
// behind a trainer and 16 bytes earlier without a header.
RomImage makeDump(DumpKind kind);

}  // namespace zentrax::test
