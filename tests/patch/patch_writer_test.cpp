/*
 * Checks the IPS, BPS and UPS patch writers by building a source image and a target that differs
 * only in chosen byte ranges, writing a patch, and applying it with the test appliers to see that
 * it yields the target. The IPS table also pins the exact records the writer picks. The BPS and
 * UPS tests pin whole patches byte for byte for tiny edits, using checksums from the crc32 that
 * the Crc32 test checks. Each writer must give noChange for identical images and sizeMismatch for
 * images of unequal length.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "patch/bps.h"
#include "patch/ips.h"
#include "patch/ups.h"
#include "patch_appliers.h"
#include "rom_fixture.h"
#include "stats/crc32.h"

namespace zentrax {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::applyBps;
using test::applyIps;
using test::applyUps;
using test::IpsRecord;
using test::sameBytes;

// Copies the characters as bytes with no terminating zero, so an empty string gives an empty
// image.
Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A source of size bytes, and a target with every byte of the given [begin, end) ranges
// inverted.
struct Images {
  Bytes source;
  Bytes target;
};
Images imagesWithChanges(std::size_t size,
                         const std::vector<std::pair<std::size_t, std::size_t>>& changes) {
  Images images{Bytes(size), {}};
  for (std::size_t i = 0; i < size; ++i) images.source[i] = test::patternByte(i);
  images.target = images.source;
  for (const auto& [begin, end] : changes) {
    // The ~ of a byte never equals the byte, so every byte inside a range differs from the source
    // and every byte outside matches. Because each write reads the source rather than the target,
    // overlapping ranges are still inverted only once, and an empty or reversed range changes
    // nothing.
    for (std::size_t i = begin; i < end; ++i) images.target[i] = ~images.source[i];
  }
  return images;
}

// In the split case, 70000 changed bytes from 0x10 become a record of the 65535-byte maximum and
// one of 4465 bytes at 0x10 + 65535. A record that would start at 0x454F46 is moved back to
// 0x454F45 and takes in one more byte. Two changed bytes there give {0x454F45, 3}. After a full
// record that ends just before 0x454F46, the four bytes left give {0x454F45, 5}.
TEST(IpsWriter, PatchesTurnTheSourceIntoTheTarget) {
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::size_t>> changes;
    PatchStatus status;
    std::vector<IpsRecord> records;
  };
  // Changes at 0x100, 0x103 and 0x109 leave gaps of two and five unchanged bytes, which go into
  // one record covering 0x100 through 0x109, ten bytes. A gap of six, as between 0x100 and 0x107,
  // gives two records. Offsets take three bytes, so 0xFFFFFF is the last offset a record can start
  // at. The offset 0x454F46 spells the IPS end marker.
  const Case cases[] = {
      {"one byte", 0x400, {{0x123, 0x124}}, PatchStatus::ok, {{0x123, 1}}},
      {"first and last byte",
       0x400,
       {{0, 1}, {0x3FF, 0x400}},
       PatchStatus::ok,
       {{0, 1}, {0x3FF, 1}}},
      {"neighbouring changes share a record",
       0x400,
       {{0x100, 0x101}, {0x103, 0x104}, {0x109, 0x10A}},
       PatchStatus::ok,
       {{0x100, 10}}},
      {"changes six bytes apart get records of their own",
       0x400,
       {{0x100, 0x101}, {0x107, 0x108}},
       PatchStatus::ok,
       {{0x100, 1}, {0x107, 1}}},
      {"a change at the offset that reads EOF starts a byte early",
       0x454F46 + 0x10,
       {{0x454F46, 0x454F48}},
       PatchStatus::ok,
       {{0x454F45, 3}}},
      {"a run longer than 65535 bytes is split",
       0x20000,
       {{0x10, 0x10 + 70000}},
       PatchStatus::ok,
       {{0x10, 65535}, {0x10 + 65535, 70000 - 65535}}},
      {"a split that would land on the EOF offset starts a byte early",
       0x454F46 + 0x10,
       {{0x454F46 - 65535, 0x454F46 + 4}},
       PatchStatus::ok,
       {{0x454F46 - 65535, 65535}, {0x454F45, 5}}},
      {"a change at the last offset IPS reaches",
       0x1000000,
       {{0xFFFFFF, 0x1000000}},
       PatchStatus::ok,
       {{0xFFFFFF, 1}}},
      {"a change past the last offset IPS reaches",
       0x1000002,
       {{0x1000001, 0x1000002}},
       PatchStatus::offsetTooLarge,
       {}},
      {"no change", 0x400, {}, PatchStatus::noChange, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Images images = imagesWithChanges(c.size, c.changes);
    const Patch patch = makeIpsPatch(images.source, images.target);
    EXPECT_EQ(patch.status, c.status);
    // Any status other than ok must come with no patch bytes, and nothing is applied.
    if (patch.status != PatchStatus::ok) {
      EXPECT_TRUE(patch.bytes.empty());
      continue;
    }
    std::vector<IpsRecord> records;
    // applyIps gives no image for a patch it cannot read, and it fills records with the offset and
    // length of each record it applied.
    const std::optional<Bytes> patched = applyIps(patch.bytes, images.source, records);
    if (!patched) {
      ADD_FAILURE() << "malformed patch";
      continue;
    }
    EXPECT_TRUE(sameBytes(images.target, *patched));
    EXPECT_EQ(records, c.records);
  }
}

TEST(IpsWriter, RefusesImagesOfDifferentLength) {
  EXPECT_EQ(makeIpsPatch(Bytes(10), Bytes(11)).status, PatchStatus::sizeMismatch);
}

// The BPS and UPS expectations below append crc32 results computed in the test, so they mean
// something only if crc32 matches these common CRC-32 values. Empty input gives zero.
TEST(Crc32, MatchesKnownValues) {
  struct Case {
    const char* text;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const Case& c : cases) EXPECT_EQ(crc32(bytesOf(c.text)), c.crc) << c.text;
}

TEST(BpsAndUpsWriters, PatchesTurnTheSourceIntoTheTargetAndNoOtherImage) {
  struct Format {
    const char* name;
    // Both writers must have exactly this signature to share the table. apply gives no image when
    // it refuses a patch.
    Patch (*make)(std::span<const std::uint8_t>, std::span<const std::uint8_t>);
    std::optional<Bytes> (*apply)(const Bytes&, const Bytes&);
  };
  const Format formats[] = {{"BPS", makeBpsPatch, applyBps}, {"UPS", makeUpsPatch, applyUps}};
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::size_t>> changes;
  };
  const Case cases[] = {
      {"one byte", 0x400, {{0x123, 0x124}}},
      {"first and last byte", 0x400, {{0, 1}, {0x3FF, 0x400}}},
      {"every byte", 0x400, {{0, 0x400}}},
      {"scattered changes", 0x400, {{0x10, 0x11}, {0x13, 0x14}, {0x200, 0x280}}},
      {"runs one unchanged byte apart", 0x400, {{0x10, 0x12}, {0x13, 0x14}, {0x15, 0x16}}},
      // Lengths above 2^14 and 2^21 need three- and four-byte numbers.
      {"long unchanged runs", 0x300000, {{0x8000, 0x8001}, {0x2FFFFF, 0x300000}}},
  };
  for (const Format& format : formats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format.name) + ": " + c.name);
      const Images images = imagesWithChanges(c.size, c.changes);
      const Patch patch = format.make(images.source, images.target);
      EXPECT_EQ(patch.status, PatchStatus::ok);
      const std::optional<Bytes> patched = format.apply(patch.bytes, images.source);
      if (!patched) {
        ADD_FAILURE() << "malformed patch";
        continue;
      }
      EXPECT_TRUE(sameBytes(images.target, *patched));

      // Flipping the low bit of the middle byte, for example byte 0x200 of a 0x400-byte image,
      // gives a base one bit away from the real source. The applier must refuse the patch on that
      // base rather than produce an image.
      Bytes otherBase = images.source;
      otherBase[c.size / 2] ^= 1;
      EXPECT_FALSE(format.apply(patch.bytes, otherBase).has_value())
          << "accepted another base image";
    }
  }
}

TEST(BpsWriter, WritesTheActionsAndChecksumsOfASmallEdit) {
  const Bytes source = bytesOf("abcd");
  const Bytes target = bytesOf("abXd");
  // Numbers end with a byte that has its high bit set, so 4 is 0x84 and 0 is 0x80. An action is
  // ((length - 1) << 2) with its kind in the low two bits. SourceRead 2 is 1 << 2 = 4, giving
  // 0x84. TargetRead 1 is 0 | 1, giving 0x81, followed by its literal byte.
  Bytes expected = {'B',  'P', 'S', '1', 0x84, 0x84, 0x80,  // sizes 4 and 4, no metadata
                    0x84,                                   // SourceRead 2
                    0x81, 'X',                              // TargetRead 1
                    0x80};                                  // SourceRead 1
  // The source CRC-32 comes first, then the target's, each written least significant byte first.
  for (const std::uint32_t crc : {crc32(source), crc32(target)}) {
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  }
  // The patch checksum covers the magic, the actions and both earlier checksums, so it can only be
  // computed after they are appended.
  const std::uint32_t patchCrc = crc32(expected);
  for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(patchCrc >> (8 * i)));
  const Patch patch = makeBpsPatch(source, target);
  ASSERT_EQ(patch.status, PatchStatus::ok);
  EXPECT_TRUE(sameBytes(expected, patch.bytes));
}

TEST(BpsWriter, WritesNothingForNoChangeOrADifferentLength) {
  const Images same = imagesWithChanges(0x100, {});
  EXPECT_EQ(makeBpsPatch(same.source, same.target).status, PatchStatus::noChange);
  EXPECT_EQ(makeBpsPatch(Bytes(10), Bytes(11)).status, PatchStatus::sizeMismatch);
}

TEST(UpsWriter, WritesTheRecordsAndChecksumsOfSmallEdits) {
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    Bytes body;  // after "UPS1", before the checksums
  };
  // Sizes 4 and 5 are written as 0x84 and 0x85, and skip lengths the same way, so 0x82 skips 2 and
  // 0x80 skips none. For example, 'c' ^ 'X' is 0x63 ^ 0x58 = 0x3B.
  const Case cases[] = {
      // Skip 2, XOR 'c'^'X', then the zero byte that stands for the unchanged 'd'.
      {"one byte inside", "abcd", "abXd", {0x84, 0x84, 0x82, 0x3B, 0x00}},
      // The zero byte after a change at the end stands for no byte.
      {"the last byte", "abcd", "abcX", {0x84, 0x84, 0x83, 0x3C, 0x00}},
      // The second run starts right after the first one's zero byte: it skips nothing.
      {"two runs one byte apart",
       "abcde",
       "XbYZe",
       {0x85, 0x85, 0x80, 0x39, 0x00, 0x80, 0x3A, 0x3E, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes source = bytesOf(c.source);
    const Bytes target = bytesOf(c.target);
    // The expected patch is laid out as magic, body, both CRC-32 values least significant byte
    // first, and then the CRC-32 of all of that.
    Bytes expected = bytesOf("UPS1");
    for (const std::uint8_t b : c.body) expected.push_back(b);
    for (const std::uint32_t crc : {crc32(source), crc32(target)}) {
      for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    }
    const std::uint32_t patchCrc = crc32(expected);
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(patchCrc >> (8 * i)));
    const Patch patch = makeUpsPatch(source, target);
    ASSERT_EQ(patch.status, PatchStatus::ok);
    EXPECT_TRUE(sameBytes(expected, patch.bytes));
  }
}

TEST(UpsWriter, WritesNothingForNoChangeOrADifferentLength) {
  const Images same = imagesWithChanges(0x100, {});
  EXPECT_EQ(makeUpsPatch(same.source, same.target).status, PatchStatus::noChange);
  EXPECT_EQ(makeUpsPatch(Bytes(10), Bytes(11)).status, PatchStatus::sizeMismatch);
}

}  // namespace
}  // namespace zentrax
