// Where the car statistics of the Zentrax cartridge image live, and how they are read and written.
//
// Every offset here is a file offset into the .nes file as stored on disk, iNES header included.
// The format is two tables: kGroups says where and how each group of stats is stored, kGridRows
// how they are shown. Everything else is derived from them.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentrax {

// The whole loaded file, indexed by file offset.
using RomImage = std::vector<std::uint8_t>;

// The five table offsets. All zero until a recognised image has been identified.
struct StatLayout {
  std::uint32_t baseTopSpeed = 0;
  std::uint32_t motorAccel = 0;
  std::uint32_t tires = 0;
  std::uint32_t topSpeed = 0;
  std::uint32_t aiAccel = 0;

  bool operator==(const StatLayout&) const = default;
};

// The recognised revision carries these four bytes (79 3C AF 85 in file order) 32 bytes ahead of
// its motor acceleration table.
inline constexpr std::uint32_t kSignatureOffset = 0x2F2C;
inline constexpr std::uint32_t kSignatureValue = 0x85AF3C79;
inline constexpr std::uint32_t kSignatureSize = 4;

inline constexpr StatLayout kRecognisedLayout{
    .baseTopSpeed = 0x2DBBE,
    .motorAccel = 0x2F4C,
    .tires = 0x2DD8B,
    .topSpeed = 0x2DC91,
    .aiAccel = 0x2DCFD,
};

// Where the signature lies for a layout: always the same distance ahead of the motor table.
inline constexpr std::uint32_t kSignatureBeforeMotor =
    kRecognisedLayout.motorAccel - kSignatureOffset;
constexpr std::uint32_t signatureOffset(const StatLayout& layout) {
  return layout.motorAccel - kSignatureBeforeMotor;
}

enum class StatGroup {
  baseTopSpeed,
  motorAccel,
  tiresNormal,
  tiresYellowAiRare,
  topSpeed,
  aiAccel,
};

enum class SlotWidth {
  byte,   // one byte
  word,   // 16 bits, little-endian
  split,  // 16 bits: the low byte at the value's place, the high byte highBytesOn bytes later
};

// How a group's values are named: after nothing, the motor, the tire, or car and motor.
enum class IndexNames { none, motor, tire, carMotor };

inline constexpr int kMotorCount = 7;
inline constexpr int kTireCount = 5;
inline constexpr int kCarCount = 3;
inline constexpr int kCarStatCount = kCarCount * kMotorCount;  // k = 7 j + m

inline constexpr std::array<std::string_view, kMotorCount> kMotorNames{
    "standart", "red", "black", "silver", "gold", "hyper", "mega"};
inline constexpr std::array<std::string_view, kTireCount> kTireNames{
    "standart", "skinny", "nobblies", "dynafit", "scoopers"};

// One group of stats: value i lies at table + rowOffset + i * stride + firstByte.
struct GroupDef {
  StatGroup group;
  std::uint32_t StatLayout::*table;
  std::uint32_t rowOffset;
  int count;
  std::uint32_t stride;
  std::uint32_t firstByte;
  SlotWidth width;
  std::uint32_t highBytesOn;  // split only
  int writeOrder;             // tables are written in this order; both tire rows share one table
  std::string_view name;      // the script name, before the index's names
  IndexNames indexNames;
};

inline constexpr std::array<GroupDef, 6> kGroups{{
    {StatGroup::baseTopSpeed, &StatLayout::baseTopSpeed, 0, 1, 1, 0, SlotWidth::byte, 0, 0,
     "base_top_speed", IndexNames::none},
    // Seven low bytes, then seven high bytes: not interleaved words.
    {StatGroup::motorAccel, &StatLayout::motorAccel, 0, kMotorCount, 1, 0, SlotWidth::split,
     kMotorCount, 1, "motor_accel", IndexNames::motor},
    {StatGroup::tiresNormal, &StatLayout::tires, 0, kTireCount, 2, 0, SlotWidth::word, 0, 2,
     "tires.normal", IndexNames::tire},
    {StatGroup::tiresYellowAiRare, &StatLayout::tires, 2 * kTireCount, kTireCount, 2, 0,
     SlotWidth::word, 0, 2, "tires.yellow_ai_rare", IndexNames::tire},
    // Three-byte records; only the middle byte is the top speed.
    {StatGroup::topSpeed, &StatLayout::topSpeed, 0, kCarStatCount, 3, 1, SlotWidth::byte, 0, 3,
     "top_speed", IndexNames::carMotor},
    {StatGroup::aiAccel, &StatLayout::aiAccel, 0, kCarStatCount, 2, 0, SlotWidth::word, 0, 4,
     "ai_accel", IndexNames::carMotor},
}};

inline constexpr int kTableCount = 5;

inline constexpr int kStatCount = [] {
  int n = 0;
  for (const GroupDef& g : kGroups) n += g.count;
  return n;
}();

struct StatDef {
  StatGroup group;
  int index;  // m for motors, t for tires, k = 7 j + m for the car rows
};

// The 60 statistics, group by group in the order of kGroups: the order of the editor's value
// fields and of every listing.
inline constexpr std::array<StatDef, kStatCount> kStats = [] {
  std::array<StatDef, kStatCount> stats{};
  int n = 0;
  for (const GroupDef& g : kGroups) {
    for (int i = 0; i < g.count; ++i) stats[n++] = {g.group, i};
  }
  return stats;
}();

constexpr const GroupDef& groupDef(StatGroup group) {
  return kGroups[static_cast<std::size_t>(group)];
}
static_assert([] {
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    if (static_cast<std::size_t>(kGroups[i].group) != i) return false;
  }
  return true;
}());

// Position in kStats of the first stat of a group.
constexpr int firstStatOf(StatGroup group) {
  int n = 0;
  for (const GroupDef& g : kGroups) {
    if (g.group == group) return n;
    n += g.count;
  }
  return -1;
}

// Position in kStats of value index of a group.
constexpr int statIndex(StatGroup group, int index) {
  return firstStatOf(group) + index;
}

// One row of the stats as the editor's grid and the tool's table show them.
struct GridRow {
  std::string_view label;
  StatGroup group;
  int first;  // index in the group of the row's first stat
  int count;
};

// Rows in the order they are listed; the motor rows stand under the motor names, the tire rows
// under the tire names.
inline constexpr std::array<GridRow, 10> kGridRows{{
    {"acceleration:  (players only)", StatGroup::motorAccel, 0, kMotorCount},
    {"car1 top speed:", StatGroup::topSpeed, 0, kMotorCount},
    {"car2 top speed:", StatGroup::topSpeed, kMotorCount, kMotorCount},
    {"car3 top speed:", StatGroup::topSpeed, 2 * kMotorCount, kMotorCount},
    {"AI car1 accel:", StatGroup::aiAccel, 0, kMotorCount},
    {"AI car2 accel:", StatGroup::aiAccel, kMotorCount, kMotorCount},
    {"AI car3 accel:", StatGroup::aiAccel, 2 * kMotorCount, kMotorCount},
    {"normal:", StatGroup::tiresNormal, 0, kTireCount},
    {"yellow AI rare:", StatGroup::tiresYellowAiRare, 0, kTireCount},
    {"base top speed:", StatGroup::baseTopSpeed, 0, 1},
}};

// The name scripts use: "base_top_speed", "motor_accel.black", "tires.normal.skinny",
// "tires.yellow_ai_rare.dynafit", "top_speed.car2.gold", "ai_accel.car3.mega".
std::string statName(int stat);
// Position in kStats of the statistic with that name, if any.
std::optional<int> findStat(std::string_view name);

// The largest value the statistic's slot holds: 255 for a byte, 65535 for a word or the motor
// low/high byte pair.
std::uint32_t slotMax(int stat);
// A value wider than its slot keeps its low bits; a negative one is taken in two's complement.
std::uint32_t cutToSlot(std::int64_t value, int stat);

// One byte of a statistic in the file: bits shift..shift+7 of the value live at offset.
struct StatByte {
  std::uint32_t offset;
  int shift;
};
// The bytes a statistic occupies with this layout: one for a byte value, two otherwise.
std::vector<StatByte> statBytes(int stat, const StatLayout& layout);

// The range of the file one table occupies.
struct ByteRange {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint64_t end() const { return std::uint64_t{offset} + size; }
};
// Each table's range, in write order.
std::array<ByteRange, kTableCount> tableRanges(const StatLayout& layout);
// One past the last byte of any stat table: the least length of a file that holds them all.
std::uint64_t statsEnd(const StatLayout& layout);

// Values of the 60 statistics, in kStats order. Decoded values are 0..65535; values handed to
// the writer may be anything and are cut to their slot.
using StatValues = std::array<std::int64_t, kStatCount>;
// Which statistics a write touches, in kStats order.
using StatSelection = std::bitset<kStatCount>;
inline const StatSelection kAllStats = StatSelection{}.set();

// True for the four signature bytes of the recognised revision, in file order.
bool isSignature(std::span<const std::uint8_t> bytes);

// True when the image holds the signature where this layout has it.
bool carriesSignature(std::span<const std::uint8_t> image, const StatLayout& layout);

// The layout of the image when it carries the signature of the recognised revision: at its own
// offset, whatever else the file holds; else, behind an iNES header with a trainer, 512 bytes
// later; else, in a file without an iNES header, 16 bytes earlier.
std::optional<StatLayout> identify(std::span<const std::uint8_t> image);

// Reads every statistic out of the image. A byte that lies past the end of the image reads as
// zero, as it would from the zero-filled block the image is loaded into.
StatValues decode(std::span<const std::uint8_t> image, const StatLayout& layout);

// Reads every statistic out of bytes that hold only the file's ranges given, each at its file
// offset; a byte outside them reads as zero.
struct ReadArea {
  std::uint32_t offset;
  std::span<const std::uint8_t> bytes;
};
StatValues decodeAreas(std::span<const ReadArea> areas, const StatLayout& layout);

// A contiguous range of the file that a write stores. Bytes whose keep flag is set are not part
// of any written statistic (the first and third byte of a top speed record, or a statistic that
// is not selected): the writer fills them with the file's current content, so they keep it.
struct WriteRun {
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<bool> keep;

  std::uint64_t end() const { return std::uint64_t{offset} + bytes.size(); }
};

// The writes that store the selected values, one per table that holds a selected stat, in write
// order: base top speed, motor acceleration, tires, top speed, AI acceleration. Each run reaches
// from the table's first to its last selected byte.
std::vector<WriteRun> planWrites(const StatValues& values, const StatLayout& layout,
                                 const StatSelection& selection = kAllStats);

// Stores the selected values into an image in memory, exactly as the writer stores them into a
// file. Returns false, changing nothing, when the image is too short to hold them.
bool encodeInto(RomImage& image, const StatValues& values, const StatLayout& layout,
                const StatSelection& selection = kAllStats);

}  // namespace zentrax
