// The same game content as an iNES 1.0, NES 2.0, trainer or headerless dump: each is recognised,
// shows the same stats and is written at its own offsets.
#include <gtest/gtest.h>

#include "io/rom_stats.h"
#include "rom_fixture.h"
#include "stats/dump.h"

namespace zentrax {
namespace {

using test::DumpKind;
using test::makeDump;

// One way the same game content can be dumped, with the layout shift its stat offsets must show.
// The trainer dump's offsets sit 512 bytes after the iNES dump's and the headerless dump's 16
// before.
struct ShapeCase {
  const char* name;
  DumpKind kind;
  std::int64_t shift;  // of every offset against the iNES dump
  HeaderKind header;
  bool trainer;
};

constexpr ShapeCase kShapes[] = {
    {"iNES 1.0", DumpKind::ines, 0, HeaderKind::ines, false},
    {"NES 2.0", DumpKind::nes2, 0, HeaderKind::nes2, false},
    {"trainer", DumpKind::trainer, 512, HeaderKind::ines, true},
    {"headerless", DumpKind::headerless, -16, HeaderKind::none, false},
};

TEST(DumpShapes, EachShapeIsRecognisedAtItsOwnOffsetsWithTheSameStats) {
  // The iNES dump's decoded stats are the reference: every other shape must decode to exactly
  // these values, so only the offsets may differ between shapes.
  const StatValues expected = decode(makeDump(DumpKind::ines), kRecognisedLayout);
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    const RomImage dump = makeDump(c.kind);
    // The header kind and trainer flag are read from the dump itself. They must agree with the
    // case before its offsets are checked.
    const DumpShape shape = dumpShape(dump);
    EXPECT_EQ(shape.header, c.header);
    EXPECT_EQ(shape.trainer, c.trainer);
    const std::optional<StatLayout> layout = identify(dump);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layoutShift(*layout), c.shift);
    // The tire table moves by the same shift as the whole layout, not by an amount of its own.
    EXPECT_EQ(layout->tires, test::kTires + c.shift);
    EXPECT_EQ(decode(dump, *layout), expected);
  }
}

TEST(DumpShapes, APatchOfOneStatChangesExactlyItsBytesInEachShape) {
  test::TempDir dir;
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    const RomImage dump = makeDump(c.kind);
    // The same path is rewritten on each pass, so every shape starts from its own fresh bytes.
    const auto path = dir.file("game.nes");
    test::writeFile(path, dump);

    RomStats stats;
    ASSERT_TRUE(readRomStats(path.string(), stats, systemFileIo()).ok());
    EXPECT_EQ(layoutShift(stats.layout), c.shift);

    StatSelection one;
    const int stat = statIndex(StatGroup::aiAccel, 3);
    one.set(static_cast<std::size_t>(stat));
    // Every other value is zero but unselected, so a patch that wrote more than the one selected
    // stat would change bytes and fail the byte comparison below.
    StatValues values{};
    values[stat] = 0xBEEF;
    ASSERT_TRUE(patchRom(path.string(), values, one, systemFileIo()).ok());
    RomImage expected = dump;
    // Each stat takes two bytes, so the fourth aiAccel entry (index 3) sits 6 bytes into the
    // table. 0xBEEF is expected low byte first: 0xEF at the offset, then 0xBE.
    const std::size_t at = static_cast<std::size_t>(test::kAi + c.shift + 2 * 3);
    expected[at] = 0xEF;
    expected[at + 1] = 0xBE;
    EXPECT_TRUE(test::sameBytes(expected, test::readFile(path)));
  }
}

TEST(DumpShapes, ATrainerFlagOrAMissingHeaderDoesNotMakeAnUnknownFileKnown) {
  for (const DumpKind kind : {DumpKind::trainer, DumpKind::headerless}) {
    RomImage dump = makeDump(kind);
    const std::optional<StatLayout> layout = identify(dump);
    ASSERT_TRUE(layout.has_value());
    // Flipping every bit of one signature byte must make the dump unknown, whatever its trainer or
    // header.
    dump[signatureOffset(*layout)] ^= 0xFF;
    EXPECT_EQ(identify(dump), std::nullopt);
  }
}

TEST(DumpShapes, HeaderFieldsAreReadAsTheHeaderStatesThem) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 16> header;
    int mapper;
    std::uint64_t prg, chr;
  };
  const Case cases[] = {
      {"iNES 1.0", {'N', 'E', 'S', 0x1A, 16, 2, 0x41, 0x10}, 0x14, 16 * 16384, 2 * 8192},
      {"NES 2.0 with a high mapper nibble",
       {'N', 'E', 'S', 0x1A, 16, 0, 0x40, 0x08, 0x01},
       0x104,
       16 * 16384,
       0},
      {"NES 2.0 exponent-multiplier PRG size",
       {'N', 'E', 'S', 0x1A, (20 << 2) | 1, 0, 0, 0x08, 0, 0x0F},
       0,
       (std::uint64_t{1} << 20) * 3,
       0},
  };
  for (const Case& c : cases) {
    // The overload that takes only the 16 header bytes, read as the header states them, with no
    // dump behind it.
    const DumpShape shape = dumpShape(c.header);
    EXPECT_EQ(shape.mapper, c.mapper) << c.name;
    EXPECT_EQ(shape.prgSize, c.prg) << c.name;
    EXPECT_EQ(shape.chrSize, c.chr) << c.name;
  }
}

}  // namespace
}  // namespace zentrax
