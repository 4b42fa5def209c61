/*
 * Reads an NES dump's shape from its first bytes: header kind, trainer, mapper and PRG and CHR
 * sizes. From that shape it derives where the stat tables lie. A headerless dump shifts the
 * recognised layout earlier by the header size, and a trainer shifts it later by the trainer size.
 * It also words shapes and shifts for display and finds bytes that differ between two images
 * outside the ones stats and signature hold.
 */
#include "stats/dump.h"

#include <algorithm>

namespace zentrax {

DumpShape dumpShape(std::span<const std::uint8_t> firstBytes) {
  DumpShape shape;
  const bool hasHeader = firstBytes.size() >= kInesHeaderSize && firstBytes[0] == 'N' &&
                         firstBytes[1] == 'E' && firstBytes[2] == 'S' && firstBytes[3] == 0x1A;
  // Without the four magic bytes the shape keeps its defaults, and nothing else is read.
  if (!hasHeader) return shape;
  const std::uint8_t flags6 = firstBytes[6];
  const std::uint8_t flags7 = firstBytes[7];
  // NES 2.0 marks itself with the bits 10 in bits 2-3 of byte 7. iNES 1.0 leaves them 00 and
  // bytes 12-15 zero; anything else is an archaic header, whose byte 7 may be the start of a
  // dumper's name, so that only byte 6 tells the mapper.
  const bool tailZero =
      firstBytes[12] == 0 && firstBytes[13] == 0 && firstBytes[14] == 0 && firstBytes[15] == 0;
  if ((flags7 & 0x0C) == 0x08) {
    shape.header = HeaderKind::nes2;
  } else if ((flags7 & 0x0C) == 0 && tailZero) {
    shape.header = HeaderKind::ines;
  } else {
    shape.header = HeaderKind::archaic;
  }
  shape.trainer = (flags6 & 0x04) != 0;
  // The mapper's low nibble is byte 6's high nibble. Unless the header is archaic, byte 7's high
  // nibble supplies the next four bits; e.g. flags6 0x40 and flags7 0x10 give mapper 0x14.
  shape.mapper = flags6 >> 4;
  if (shape.header != HeaderKind::archaic) shape.mapper |= flags7 & 0xF0;
  std::uint64_t prgUnits = firstBytes[4];
  std::uint64_t chrUnits = firstBytes[5];
  if (shape.header == HeaderKind::nes2) {
    // NES 2.0 adds bits 8 to 11 from byte 8's low nibble.
    shape.mapper |= (firstBytes[8] & 0x0F) << 8;
    const int prgHigh = firstBytes[9] & 0x0F;
    const int chrHigh = firstBytes[9] >> 4;
    // A high nibble of 0xF switches to exponent-multiplier notation: 2^E * (2M + 1) bytes.
    auto exponentSize = [](std::uint8_t low) {
      const int exponent = low >> 2;
      // E.g. 0x15 has exponent 5 and multiplier 1, giving 32 * 3 = 96 bytes. Exponents 62 and 63
      // give 0, which keeps the product within 64 bits.
      return exponent < 62 ? (std::uint64_t{1} << exponent) * ((low & 3) * 2 + 1) : 0;
    };
    if (prgHigh == 0xF) {
      shape.prgSize = exponentSize(firstBytes[4]);
      // Clearing the units keeps the size set here from being overwritten below.
      prgUnits = 0;
    } else {
      // Units become a 12-bit count; e.g. byte 4 of 0x02 with a high nibble of 1 gives 0x102 = 258
      // units.
      prgUnits |= std::uint64_t(prgHigh) << 8;
    }
    if (chrHigh == 0xF) {
      shape.chrSize = exponentSize(firstBytes[5]);
      chrUnits = 0;
    } else {
      chrUnits |= std::uint64_t(chrHigh) << 8;
    }
  }
  // PRG counts in 16384-byte units and CHR in 8192-byte units. Zero units leave the size as set
  // before, by default or by exponent.
  if (prgUnits != 0) shape.prgSize = prgUnits * 16384;
  if (chrUnits != 0) shape.chrSize = chrUnits * 8192;
  // Content starts after the header, and after the trainer when there is one.
  shape.contentOffset = kInesHeaderSize + (shape.trainer ? kTrainerSize : 0);
  return shape;
}

StatLayout shiftedLayout(std::int64_t shift) {
  auto moved = [shift](std::uint32_t offset) {
    // The shift is added in 64 bits and narrowed back, so a negative result wraps instead of
    // failing.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(offset) + shift);
  };
  const StatLayout& r = kRecognisedLayout;
  return {moved(r.baseTopSpeed), moved(r.motorAccel), moved(r.tires), moved(r.topSpeed),
          moved(r.aiAccel)};
}

std::int64_t layoutShift(const StatLayout& layout) {
  // Measured on one field only, since shiftedLayout moves every field by the same amount.
  return static_cast<std::int64_t>(layout.motorAccel) - kRecognisedLayout.motorAccel;
}

std::optional<StatLayout> alternativeLayout(const DumpShape& shape) {
  if (shape.header == HeaderKind::none) return shiftedLayout(-std::int64_t{kInesHeaderSize});
  // A headerless dump is checked first; otherwise only a trainer gives an alternative, and a plain
  // dump gets none.
  if (shape.trainer) return shiftedLayout(kTrainerSize);
  return std::nullopt;
}

std::string describeShape(const DumpShape& shape) {
  std::string text;
  switch (shape.header) {
    case HeaderKind::none:
      return "headerless";
    case HeaderKind::ines:
      text = "iNES 1.0";
      break;
    case HeaderKind::nes2:
      text = "NES 2.0";
      break;
    case HeaderKind::archaic:
      text = "archaic iNES";
      break;
  }
  if (shape.trainer) text += " with a trainer";
  return text;
}

std::string describeShift(const StatLayout& layout) {
  const std::int64_t shift = layoutShift(layout);
  // Only the two shifts alternativeLayout produces are described; any other shift, zero included,
  // gives empty text.
  if (shift == kTrainerSize) return " (with a trainer: every offset 512 bytes later)";
  if (shift == -std::int64_t{kInesHeaderSize}) {
    return " (headerless: every offset 16 bytes earlier)";
  }
  return "";
}

namespace {

// The offsets of every byte a stat holds, and of the signature, in either layout, sorted.
std::vector<std::uint64_t> statHeldBytes(const StatLayout& before, const StatLayout& after) {
  std::vector<std::uint64_t> held;
  for (const StatLayout* layout : {&before, &after}) {
    for (int stat = 0; stat < kStatCount; ++stat) {
      for (const StatByte& byte : statBytes(stat, *layout)) held.push_back(byte.offset);
    }
    for (std::uint32_t k = 0; k < kSignatureSize; ++k) held.push_back(signatureOffset(*layout) + k);
  }
  std::sort(held.begin(), held.end());
  // Sorting and removing duplicates let binary_search below work, and overlapping bytes of the two
  // layouts appear once.
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return held;
}

}  // namespace

OutsideChanges outsideChanges(std::span<const std::uint8_t> before, const StatLayout& beforeLayout,
                              std::span<const std::uint8_t> after, const StatLayout& afterLayout) {
  OutsideChanges changes;
  changes.lengthBefore = before.size();
  changes.lengthAfter = after.size();
  // Header changes are counted only when the earlier image carries the header magic.
  const bool headered = dumpShape(before).header != HeaderKind::none;
  const std::vector<std::uint64_t> held = statHeldBytes(beforeLayout, afterLayout);
  const std::size_t length = std::max(before.size(), after.size());
  for (std::size_t i = 0; i < length; ++i) {
    // A position past either image's end counts as changed, so a length difference shows as
    // changes. Bytes held by stats or signature are skipped even when they differ.
    const bool same = i < before.size() && i < after.size() && before[i] == after[i];
    if (same || std::binary_search(held.begin(), held.end(), i)) continue;
    ++changes.changed;
    if (headered && i < kInesHeaderSize) ++changes.inHeader;
    // A change right after the last run extends it; e.g. changes at 20, 21 and 23 give the runs 20
    // to 21 and 23 to 23.
    if (!changes.runs.empty() && changes.runs.back().last + 1 == i) {
      changes.runs.back().last = i;
    } else {
      changes.runs.push_back({i, i});
    }
  }
  return changes;
}

}  // namespace zentrax
