/*
 * Turns the group table in the header into each statistic's name, file bytes and value. statBytes
 * derives a stat's byte offsets from its group's table member, row offset, stride and slot width;
 * decoding, table ranges and write planning all go through it, so a layout only supplies the five
 * table offsets. identify chooses a layout by where the signature lies, decodeAreas assembles
 * values from whatever byte ranges are at hand, and planWrites turns selected values into one run
 * per table that encodeInto applies only after checking every run fits.
 */
#include "stats/stat_layout.h"

#include <algorithm>

#include "stats/dump.h"

namespace zentrax {
namespace {

// stat must index kStats; groupDef relies on kGroups being in enum order, which the header's
// static_assert checks.
const GroupDef& groupOf(int stat) {
  return groupDef(kStats[static_cast<std::size_t>(stat)].group);
}

// The names after the group's own, each after a dot.
std::string indexName(const GroupDef& group, int index) {
  std::string name;
  auto add = [&name](std::string_view part) {
    name += '.';
    name += part;
  };
  switch (group.indexNames) {
    case IndexNames::none:
      break;
    case IndexNames::motor:
      add(kMotorNames[index]);
      break;
    case IndexNames::tire:
      add(kTireNames[index]);
      break;
    case IndexNames::carMotor:
      // Car rows use k = 7 j + m: k = 17 gives "car3" (17 / 7 + 1) and motor 17 % 7 = 3,
      // ".car3.silver".
      add("car" + std::to_string(index / kMotorCount + 1));
      add(kMotorNames[index % kMotorCount]);
      break;
  }
  return name;
}

}  // namespace

std::string statName(int stat) {
  const GroupDef& group = groupOf(stat);
  std::string name(group.name);
  name += indexName(group, kStats[stat].index);
  return name;
}

std::optional<int> findStat(std::string_view name) {
  // The 60 names, sorted once: a lookup is one binary search, not 60 names built anew.
  struct Named {
    std::string name;
    int stat;
  };
  // Built once on the first call from all kStatCount names, then only searched.
  static const std::vector<Named> byName = [] {
    std::vector<Named> all;
    for (int i = 0; i < kStatCount; ++i) all.push_back({statName(i), i});
    std::sort(all.begin(), all.end(),
              [](const Named& a, const Named& b) { return a.name < b.name; });
    return all;
  }();
  // lower_bound finds the first name not below the wanted one; only an exact match counts, so
  // "tires.normal" alone gives nullopt.
  const auto found = std::lower_bound(
      byName.begin(), byName.end(), name,
      [](const Named& entry, std::string_view wanted) { return entry.name < wanted; });
  if (found == byName.end() || found->name != name) return std::nullopt;
  return found->stat;
}

std::uint32_t slotMax(int stat) {
  // Split motor values are 16 bits too, so only byte groups hold at most 0xFF.
  return groupOf(stat).width == SlotWidth::byte ? 0xFF : 0xFFFF;
}

std::uint32_t cutToSlot(std::int64_t value, int stat) {
  // The cast through uint64 keeps two's complement low bits: -1 in a byte slot gives 255, 0x1234
  // gives 0x34.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & slotMax(stat));
}

std::vector<StatByte> statBytes(int stat, const StatLayout& layout) {
  const GroupDef& group = groupOf(stat);
  const auto index = static_cast<std::uint32_t>(kStats[stat].index);
  // layout.*group.table picks the group's table offset; top_speed.car1.red (index 1) lies at
  // topSpeed + 1 * 3 + 1, 0x2DC95 in the recognised layout.
  const std::uint32_t at =
      layout.*group.table + group.rowOffset + index * group.stride + group.firstByte;
  switch (group.width) {
    case SlotWidth::byte:
      return {{at, 0}};
    case SlotWidth::word:
      return {{at, 0}, {at + 1, 8}};
    case SlotWidth::split:
      // motor_accel.black (index 2) has its low byte at motorAccel + 2 and its high byte seven
      // bytes later, at motorAccel + 9.
      return {{at, 0}, {at + group.highBytesOn, 8}};
  }
  return {};
}

std::array<ByteRange, kTableCount> tableRanges(const StatLayout& layout) {
  std::array<std::uint64_t, kTableCount> begin;
  std::array<std::uint64_t, kTableCount> end{};
  // begin starts at the maximum so the first byte lowers it; tables are indexed by writeOrder, so
  // both tire rows widen one range.
  begin.fill(UINT64_MAX);
  for (int i = 0; i < kStatCount; ++i) {
    const int table = groupOf(i).writeOrder;
    for (const StatByte& b : statBytes(i, layout)) {
      begin[table] = std::min<std::uint64_t>(begin[table], b.offset);
      end[table] = std::max<std::uint64_t>(end[table], std::uint64_t{b.offset} + 1);
    }
  }
  std::array<ByteRange, kTableCount> ranges{};
  for (int t = 0; t < kTableCount; ++t) {
    ranges[t] = {static_cast<std::uint32_t>(begin[t]),
                 static_cast<std::uint32_t>(end[t] - begin[t])};
  }
  return ranges;
}

std::uint64_t statsEnd(const StatLayout& layout) {
  std::uint64_t end = 0;
  for (const ByteRange& range : tableRanges(layout)) end = std::max(end, range.end());
  return end;
}

bool isSignature(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kSignatureSize) return false;
  std::uint32_t signature = 0;
  for (std::uint32_t i = 0; i < kSignatureSize; ++i) {
    // Little-endian: the first byte is the lowest, so 79 3C AF 85 gives 0x85AF3C79.
    signature |= std::uint32_t{bytes[i]} << (8 * i);
  }
  return signature == kSignatureValue;
}

bool carriesSignature(std::span<const std::uint8_t> image, const StatLayout& layout) {
  const std::size_t at = signatureOffset(layout);
  // The length check comes before subspan, so an image too short for the signature gives false.
  return image.size() >= at + kSignatureSize && isSignature(image.subspan(at, kSignatureSize));
}

std::optional<StatLayout> identify(std::span<const std::uint8_t> image) {
  if (carriesSignature(image, kRecognisedLayout)) return kRecognisedLayout;
  // The alternative layout is only tried when the recognised offset lacks the signature, and it
  // too must carry it.
  const std::optional<StatLayout> other = alternativeLayout(dumpShape(image));
  if (other && carriesSignature(image, *other)) return other;
  return std::nullopt;
}

StatValues decode(std::span<const std::uint8_t> image, const StatLayout& layout) {
  const ReadArea whole{0, image};
  return decodeAreas(std::span(&whole, 1), layout);
}

StatValues decodeAreas(std::span<const ReadArea> areas, const StatLayout& layout) {
  auto byteAt = [&](std::uint32_t offset) -> std::int64_t {
    for (const ReadArea& area : areas) {
      // The first area holding the offset supplies the byte; offset - area.offset is only taken
      // once offset is known not to be below area.offset.
      if (offset >= area.offset && offset - area.offset < area.bytes.size()) {
        return area.bytes[offset - area.offset];
      }
    }
    return 0;
  };
  StatValues values{};
  for (int i = 0; i < kStatCount; ++i) {
    std::int64_t value = 0;
    // Bytes are ORed in at their shifts, so a decoded value stays within 0..65535.
    for (const StatByte& b : statBytes(i, layout)) value |= byteAt(b.offset) << b.shift;
    values[i] = value;
  }
  return values;
}

std::vector<WriteRun> planWrites(const StatValues& values, const StatLayout& layout,
                                 const StatSelection& selection) {
  std::vector<WriteRun> runs;
  for (int table = 0; table < kTableCount; ++table) {
    struct Byte {
      std::uint32_t offset;
      std::uint8_t value;
    };
    std::vector<Byte> bytes;
    for (int i = 0; i < kStatCount; ++i) {
      // Only selected stats of this table go in; looping tables by writeOrder makes runs come out
      // in write order.
      if (!selection[i] || groupOf(i).writeOrder != table) continue;
      const std::uint32_t value = cutToSlot(values[i], i);
      for (const StatByte& b : statBytes(i, layout)) {
        bytes.push_back({b.offset, static_cast<std::uint8_t>(value >> b.shift)});
      }
    }
    if (bytes.empty()) continue;
    const auto [low, high] =
        std::minmax_element(bytes.begin(), bytes.end(),
                            [](const Byte& a, const Byte& b) { return a.offset < b.offset; });
    WriteRun run;
    run.offset = low->offset;
    run.bytes.assign(high->offset - low->offset + 1, 0);
    // Every byte starts as kept and only selected bytes are cleared: selecting
    // top_speed.car1.standart and car1.red gives a run at topSpeed + 1, four bytes long, keep
    // {false, true, true, false}.
    run.keep.assign(run.bytes.size(), true);
    for (const Byte& b : bytes) {
      run.bytes[b.offset - run.offset] = b.value;
      run.keep[b.offset - run.offset] = false;
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

bool encodeInto(RomImage& image, const StatValues& values, const StatLayout& layout,
                const StatSelection& selection) {
  const std::vector<WriteRun> runs = planWrites(values, layout, selection);
  for (const WriteRun& run : runs) {
    // All runs are checked before any byte is written, so a short image is left untouched.
    if (run.end() > image.size()) return false;
  }
  for (const WriteRun& run : runs) {
    for (std::size_t i = 0; i < run.bytes.size(); ++i) {
      if (!run.keep[i]) image[run.offset + i] = run.bytes[i];
    }
  }
  return true;
}

}  // namespace zentrax
