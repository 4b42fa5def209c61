/*
 * Checks how a ROM image is recognised, and how its editable stats are read out and written back.
 * identify gives the table offsets only when the four signature bytes sit at kSignatureOffset in
 * the expected order. decode reads kStatCount values group by group from those tables, reading
 * zero for bytes past the end of the image. encodeInto and planWrites write values back cut to
 * each slot's width and leave the bytes between value bytes untouched. The rom_fixture helpers
 * supply a recognised image and the table offsets kBase, kMotor, kTires, kTop and kAi that
 * kRecognisedLayout points at.
 */
#include "stats/stat_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::makeRom;
using test::makeUnknownRom;
using test::sameBytes;

using test::kAi;
using test::kBase;
using test::kMotor;
using test::kTires;
using test::kTop;

// Reads a little-endian 16-bit value. << binds tighter than |, so the high byte is shifted before
// the two are combined.
int word(const RomImage& image, std::size_t at) {
  return image[at] | image[at + 1] << 8;
}

// Apart from the four signature bytes, every byte is 0xEE, so identify must rely on those four
// bytes alone.
TEST(Identify, RecognisesTheSignatureWhateverElseTheImageHolds) {
  RomImage image(kSignatureOffset + 4, 0xEE);
  image[0x2F2C] = 0x79;
  image[0x2F2D] = 0x3C;
  image[0x2F2E] = 0xAF;
  image[0x2F2F] = 0x85;
  EXPECT_EQ(identify(image), (StatLayout{187326, 12108, 187787, 187537, 187645}));
}

TEST(Identify, RefusesImagesWithoutTheSignature) {
  struct Case {
    const char* name;
    RomImage image;
  };
  // Each image breaks the signature with one change. Swapping its first and last byte shows that
  // identify checks order, not just which bytes are present. makeRom(kSignatureOffset + 3) ends
  // one byte before the signature does.
  RomImage wrongByte = makeRom();
  wrongByte[kSignatureOffset + 3] ^= 1;
  RomImage byteOrderSwapped = makeRom();
  std::swap(byteOrderSwapped[kSignatureOffset], byteOrderSwapped[kSignatureOffset + 3]);
  const Case cases[] = {
      {"no signature", makeUnknownRom()},
      {"one byte short of the signature", makeRom(kSignatureOffset + 3)},
      {"empty", {}},
      {"last signature byte wrong", wrongByte},
      {"signature bytes in big-endian order", byteOrderSwapped},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(identify(c.image), std::nullopt) << c.name;
  }
}

// Values come in field order: one base byte, then seven motor values whose low bytes sit at kMotor
// + m and high bytes seven bytes later, then ten tire words, then 21 top speeds at the middle byte
// of each three-byte record, then 21 AI words.
TEST(Decode, ReadsEveryGroupFromItsTable) {
  const RomImage image = makeRom();
  const StatValues values = decode(image, kRecognisedLayout);
  int n = 0;
  EXPECT_EQ(values[n++], image[kBase]);
  for (int m = 0; m < 7; ++m) {
    EXPECT_EQ(values[n++], image[kMotor + m] + 256 * image[kMotor + 7 + m]) << "motor " << m;
  }
  for (int t = 0; t < 10; ++t) EXPECT_EQ(values[n++], word(image, kTires + 2 * t)) << "tire " << t;
  for (int k = 0; k < 21; ++k) EXPECT_EQ(values[n++], image[kTop + 1 + 3 * k]) << "top " << k;
  for (int k = 0; k < 21; ++k) EXPECT_EQ(values[n++], word(image, kAi + 2 * k)) << "ai " << k;
  EXPECT_EQ(n, kStatCount);
}

// 0x34 at kMotor + 2 and 0x12 seven bytes later at kMotor + 9 combine into 0x1234 for motor index
// 2.
TEST(Decode, MotorAccelerationIsSplitIntoLowAndHighBytes) {
  RomImage image = makeRom();
  image[kMotor + 2] = 0x34;
  image[kMotor + 9] = 0x12;
  EXPECT_EQ(decode(image, kRecognisedLayout)[statIndex(StatGroup::motorAccel, 2)], 0x1234);
}

// With the image ending at kTop + 5, top speed 0 at kTop + 1 and top speed 1 at kTop + 4 still
// fit. Top speed 2 at kTop + 7 lies outside and reads as zero.
TEST(Decode, NeverReadsPastTheEndOfTheImage) {
  // Ends inside the top speed table: bytes past the end read as zero.
  const RomImage image = makeRom(kTop + 5);
  const StatValues values = decode(image, kRecognisedLayout);
  EXPECT_EQ(values[statIndex(StatGroup::topSpeed, 0)], image[kTop + 1]);
  EXPECT_EQ(values[statIndex(StatGroup::topSpeed, 1)], image[kTop + 4]);
  EXPECT_EQ(values[statIndex(StatGroup::topSpeed, 2)], 0);
  EXPECT_EQ(values[statIndex(StatGroup::aiAccel, 0)], 0);
  EXPECT_EQ(values[statIndex(StatGroup::tiresYellowAiRare, 4)], 0);

  // With the zero layout of an unknown file every group reads from the start of the file.
  const RomImage tiny = {0x11, 0x22, 0x33};
  // Every offset is zero here. Top speed 0 reads the byte at 1 (0x22), AI value 0 reads the word
  // 0x2211 at 0, and AI value 1 reads the word at 2, whose high byte is past the end, giving
  // 0x0033. An empty image decodes to all zeros.
  const StatValues fromStart = decode(tiny, StatLayout{});
  EXPECT_EQ(fromStart[0], 0x11);
  EXPECT_EQ(fromStart[statIndex(StatGroup::topSpeed, 0)], 0x22);
  EXPECT_EQ(fromStart[statIndex(StatGroup::aiAccel, 0)], 0x2211);
  EXPECT_EQ(fromStart[statIndex(StatGroup::aiAccel, 1)], 0x0033);
  EXPECT_EQ(decode(RomImage{}, StatLayout{}), StatValues{});
}

// The loop checks that findStat inverts statName for every index. Unknown or empty names give
// nullopt.
TEST(StatNames, FollowTheFieldOrder) {
  EXPECT_EQ(statName(0), "base_top_speed");
  EXPECT_EQ(statName(1), "motor_accel.standart");
  EXPECT_EQ(statName(7), "motor_accel.mega");
  EXPECT_EQ(statName(8), "tires.normal.standart");
  EXPECT_EQ(statName(13), "tires.yellow_ai_rare.standart");
  EXPECT_EQ(statName(17), "tires.yellow_ai_rare.scoopers");
  EXPECT_EQ(statName(18), "top_speed.car1.standart");
  EXPECT_EQ(statName(25), "top_speed.car2.standart");
  EXPECT_EQ(statName(38), "top_speed.car3.mega");
  EXPECT_EQ(statName(39), "ai_accel.car1.standart");
  EXPECT_EQ(statName(59), "ai_accel.car3.mega");
  for (int i = 0; i < kStatCount; ++i) EXPECT_EQ(findStat(statName(i)), i);
  EXPECT_EQ(findStat("top_speed.car4.red"), std::nullopt);
  EXPECT_EQ(findStat(""), std::nullopt);
}

TEST(Encode, UneditedValuesLeaveTheImageAsItWas) {
  const RomImage original = makeRom();
  RomImage image = original;
  ASSERT_TRUE(encodeInto(image, decode(original, kRecognisedLayout), kRecognisedLayout));
  EXPECT_TRUE(sameBytes(original, image));
}

TEST(Encode, WritesEveryValueByteAndNothingElse) {
  // Zero every value and see which bytes change: exactly the 98 value bytes.
  const RomImage original = makeRom();
  RomImage image = original;
  RomImage expected = original;
  // The 98 bytes are 1 + 14 + 20 + 21 + 42 across the five tables.
  expected[kBase] = 0;
  for (std::size_t i = 0; i < 14; ++i) expected[kMotor + i] = 0;
  for (std::size_t i = 0; i < 20; ++i) expected[kTires + i] = 0;
  for (std::size_t k = 0; k < 21; ++k) expected[kTop + 1 + 3 * k] = 0;
  for (std::size_t i = 0; i < 42; ++i) expected[kAi + i] = 0;
  ASSERT_TRUE(encodeInto(image, StatValues{}, kRecognisedLayout));
  EXPECT_TRUE(sameBytes(expected, image));
}

TEST(Encode, CutsValuesToTheirSlot) {
  struct Case {
    const char* name;
    StatGroup group;
    int index;
    std::int64_t value;
    std::size_t at[2];  // offsets of the low and (for wide slots) high byte
    std::uint8_t bytes[2];
    // How many entries of at and bytes are used. Single-byte cases leave the second entries zero,
    // and they are not checked.
    int width;
  };
  // Values are cut to the low 8 or 16 bits of their slot: 300 becomes 44, -1 becomes 0xFF or
  // 0xFFFF, and 65536 becomes 0. The motor value 65536 + 18 * 256 + 52 loses bit 16 and splits
  // into 52 at kMotor + 2 and 18 at kMotor + 9. Top speed 5 sits at kTop + 1 + 3 * 5 = kTop + 16.
  const Case cases[] = {
      {"256 into a byte", StatGroup::baseTopSpeed, 0, 256, {kBase}, {0x00}, 1},
      {"300 into a byte", StatGroup::topSpeed, 5, 300, {kTop + 16}, {44}, 1},
      {"-1 into a byte", StatGroup::topSpeed, 20, -1, {kTop + 61}, {0xFF}, 1},
      {"65536 into a word", StatGroup::aiAccel, 3, 65536, {kAi + 6, kAi + 7}, {0, 0}, 2},
      {"-1 into a word", StatGroup::tiresNormal, 4, -1, {kTires + 8, kTires + 9}, {0xFF, 0xFF}, 2},
      {"motor pair keeps bits 0-15",
       StatGroup::motorAccel,
       2,
       65536 + 18 * 256 + 52,
       {kMotor + 2, kMotor + 9},
       {52, 18},
       2},
      {"yellow AI rare row",
       StatGroup::tiresYellowAiRare,
       1,
       0xBEEF,
       {kTires + 12, kTires + 13},
       {0xEF, 0xBE},
       2},
  };
  // Each case starts from a fresh image and its decoded values, so only the one edited slot may
  // differ from the original.
  for (const Case& c : cases) {
    const RomImage original = makeRom();
    StatValues values = decode(original, kRecognisedLayout);
    values[statIndex(c.group, c.index)] = c.value;
    RomImage expected = original;
    for (int i = 0; i < c.width; ++i) expected[c.at[i]] = c.bytes[i];
    RomImage image = original;
    ASSERT_TRUE(encodeInto(image, values, kRecognisedLayout)) << c.name;
    EXPECT_TRUE(sameBytes(expected, image)) << c.name;
  }
}

// Writing 0xAA to every value must leave the first and third byte of each three-byte top speed
// record as they were.
TEST(Encode, TopSpeedRecordsKeepTheirOuterBytes) {
  const RomImage original = makeRom();
  RomImage image = original;
  StatValues values{};
  values.fill(0xAA);
  ASSERT_TRUE(encodeInto(image, values, kRecognisedLayout));
  for (std::size_t k = 0; k < 21; ++k) {
    EXPECT_EQ(image[kTop + 3 * k], original[kTop + 3 * k]) << k;
    EXPECT_EQ(image[kTop + 3 * k + 2], original[kTop + 3 * k + 2]) << k;
  }
}

// kTires + 19 is the furthest byte written under kRecognisedLayout. An image one byte shorter is
// refused and must come back unchanged, with no partial write, while an image of kTires + 20 bytes
// is accepted.
TEST(Encode, RefusesAnImageThatEndsBeforeTheLastByte) {
  const RomImage original = makeRom(kTires + 19);
  RomImage image = original;
  EXPECT_FALSE(encodeInto(image, StatValues{}, kRecognisedLayout));
  EXPECT_TRUE(sameBytes(original, image));
  RomImage justLongEnough = makeRom(kTires + 20);
  EXPECT_TRUE(encodeInto(justLongEnough, StatValues{}, kRecognisedLayout));
}

// The top speed run starts at kTop + 1 and spans 61 bytes, from the first value byte to the last.
// The 40 outer record bytes inside it are marked keep: two per record, less the two that lie
// outside the run. The motor run has no keep bytes.
TEST(PlanWrites, OneRunPerTableInWriteOrder) {
  const std::vector<WriteRun> runs = planWrites(StatValues{}, kRecognisedLayout);
  ASSERT_EQ(runs.size(), 5u);
  const std::size_t offsets[] = {kBase, kMotor, kTires, kTop + 1, kAi};
  const std::size_t sizes[] = {1, 14, 20, 61, 42};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].offset, offsets[i]) << i;
    EXPECT_EQ(runs[i].bytes.size(), sizes[i]) << i;
  }
  EXPECT_EQ(std::count(runs[1].keep.begin(), runs[1].keep.end(), true), 0);
  EXPECT_EQ(std::count(runs[3].keep.begin(), runs[3].keep.end(), true), 2 * 21 - 2);
}

// Motor index 2 alone gives one run from its low byte at kMotor + 2 to its high byte at kMotor +
// 9, rather than two runs. The run is eight bytes, and the six between are marked keep. An empty
// selection gives no runs.
TEST(PlanWrites, ASelectionWritesOnlyItsOwnBytesInOneRangePerTable) {
  StatSelection selection;
  selection.set(statIndex(StatGroup::motorAccel, 2));
  const std::vector<WriteRun> runs = planWrites(StatValues{}, kRecognisedLayout, selection);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].offset, kMotor + 2);
  ASSERT_EQ(runs[0].bytes.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(runs[0].keep[i], i != 0 && i != 7) << i;
  EXPECT_TRUE(planWrites(StatValues{}, kRecognisedLayout, StatSelection{}).empty());
}

}  // namespace
}  // namespace zentrax
