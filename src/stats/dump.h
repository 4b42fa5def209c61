// The shapes a dump of the game comes in: with an iNES 1.0 or NES 2.0 header, with a 512-byte
// trainer after the header, or headerless. The recognised revision's tables lie at the same
// place within the game's content whatever the shape; only the shift of every offset differs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stats/stat_layout.h"

namespace zentrax {

inline constexpr std::uint32_t kInesHeaderSize = 16;
inline constexpr std::uint32_t kTrainerSize = 512;

enum class HeaderKind {
  none,     // no "NES" 0x1A at the start: a headerless dump
  ines,     // iNES 1.0
  nes2,     // NES 2.0
  archaic,  // iNES as the oldest tools wrote it: byte 7 and 12-15 may hold junk ("DiskDude!")
};

// What the first bytes of a file say of it.
struct DumpShape {
  HeaderKind header = HeaderKind::none;
  bool trainer = false;       // a 512-byte trainer follows the header
  int mapper = 0;             // as the header states it
  std::uint64_t prgSize = 0;  // bytes, as the header states them
  std::uint64_t chrSize = 0;
  // Where the game's content starts: after the header and the trainer.
  std::uint32_t contentOffset = 0;
};

// Reads the header, if any, from the first bytes of a file (16 are enough).
DumpShape dumpShape(std::span<const std::uint8_t> firstBytes);

// The recognised layout moved by shift bytes (positive: later in the file).
StatLayout shiftedLayout(std::int64_t shift);
// How far a layout lies from the recognised one.
std::int64_t layoutShift(const StatLayout& layout);

// Where else the signature may lie when it is not at its own offset, for a file of this shape:
// 512 bytes later behind a trainer, 16 bytes earlier without a header; nothing otherwise.
std::optional<StatLayout> alternativeLayout(const DumpShape& shape);

// A run of bytes, first to last inclusive.
struct ByteRun {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// What a change of an image does outside the stats: the bytes that differ and that no stat (nor
// the signature) holds in either image's layout, those between the top speeds of a record too; a
// byte past the end of the shorter image counts as changed. How many of them lie in the iNES
// header, the runs they form, and the two lengths.
struct OutsideChanges {
  std::uint64_t changed = 0;
  std::uint64_t inHeader = 0;
  std::vector<ByteRun> runs;
  std::uint64_t lengthBefore = 0;
  std::uint64_t lengthAfter = 0;
};
OutsideChanges outsideChanges(std::span<const std::uint8_t> before, const StatLayout& beforeLayout,
                              std::span<const std::uint8_t> after, const StatLayout& afterLayout);

// "iNES 1.0", "NES 2.0 with a trainer", "headerless", ...
std::string describeShape(const DumpShape& shape);
// "", " (with a trainer: every offset 512 bytes later)", " (headerless: every offset 16 bytes
// earlier)": what the tools say after "recognised".
std::string describeShift(const StatLayout& layout);

}  // namespace zentrax
