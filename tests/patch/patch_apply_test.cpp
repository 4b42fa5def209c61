// Applying IPS, BPS and UPS patches made elsewhere: every action and record form, and refusal of a
// patch that is damaged, too large or meant for another image.
#include <gtest/gtest.h>

#include <string_view>

#include "patch/apply.h"
#include "patch/bps.h"
#include "patch/digests.h"
#include "patch/ips.h"
#include "patch/ups.h"
#include "rom_fixture.h"
#include "stats/crc32.h"

namespace zentrax {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The characters of text as bytes, for magic headers and ASCII messages.
Bytes bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Appends value least significant byte first, the order of the CRC fields in the BPS and UPS
// footers.
void putLittleEndian32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BPS patch from hand-written action bytes, with correct sizes and checksums unless told
// otherwise.
Bytes bpsPatch(const Bytes& source, const Bytes& target, const Bytes& actions,
               std::uint32_t targetCrc = 0, bool rightTargetCrc = true) {
  // targetCrc is used only when rightTargetCrc is false; by default the footer holds the true CRC
  // of target.
  Bytes out = bytes("BPS1");
  // Sizes below 128 are one byte with the top bit set.
  out.push_back(static_cast<std::uint8_t>(0x80 | source.size()));
  out.push_back(static_cast<std::uint8_t>(0x80 | target.size()));
  // Metadata length zero, so the actions follow straight after it.
  out.push_back(0x80);
  out.insert(out.end(), actions.begin(), actions.end());
  putLittleEndian32(out, crc32(source));
  putLittleEndian32(out, rightTargetCrc ? crc32(target) : targetCrc);
  // The patch's own CRC covers every byte before it, the two CRCs above included, so a wrong
  // target CRC still leaves the patch checksum right.
  putLittleEndian32(out, crc32(out));
  return out;
}

TEST(ApplyPatch, PatchesThisProgramWritesTurnTheSourceIntoTheTarget) {
  RomImage source = test::makeRom();
  RomImage target = source;
  // Changes at the start, inside the image and at the last byte, so the round trip covers both
  // edges.
  target[0x10] ^= 0xFF;
  target[0x2DD8B] = 0x42;
  target[source.size() - 1] ^= 1;
  const Applied ips = applyIps(makeIpsPatch(source, target).bytes, source);
  ASSERT_EQ(ips.status, ApplyStatus::ok) << ips.message;
  EXPECT_TRUE(test::sameBytes(target, ips.image));
  const Applied bps = applyBps(makeBpsPatch(source, target).bytes, source);
  ASSERT_EQ(bps.status, ApplyStatus::ok) << bps.message;
  EXPECT_TRUE(test::sameBytes(target, bps.image));
  const Bytes ups = makeUpsPatch(source, target).bytes;
  // The format is recognised from the bytes alone, and applyPatch then takes the UPS path.
  ASSERT_EQ(patchFormatOf(ups), PatchFormat::ups);
  const Applied upsApplied = applyPatch(PatchFormat::ups, ups, source);
  ASSERT_EQ(upsApplied.status, ApplyStatus::ok) << upsApplied.message;
  EXPECT_TRUE(test::sameBytes(target, upsApplied.image));
}

// A UPS patch from hand-written record bytes for sizes below 128, with the given checksums of
// source and target, and its own checksum right unless told otherwise.
Bytes upsPatch(std::size_t sourceSize, std::size_t targetSize, const Bytes& records,
               std::uint32_t sourceCrc, std::uint32_t targetCrc, bool rightOwnCrc = true) {
  Bytes out = bytes("UPS1");
  out.push_back(static_cast<std::uint8_t>(0x80 | sourceSize));
  out.push_back(static_cast<std::uint8_t>(0x80 | targetSize));
  out.insert(out.end(), records.begin(), records.end());
  putLittleEndian32(out, sourceCrc);
  putLittleEndian32(out, targetCrc);
  // XOR with 1 flips the lowest bit, which damages only the patch's own checksum and leaves the
  // records alone.
  putLittleEndian32(out, crc32(out) ^ (rightOwnCrc ? 0 : 1));
  return out;
}

TEST(ApplyPatch, UpsRecordsAndRefusals) {
  struct Case {
    const char* name;
    Bytes patch;
    ApplyStatus status;
    Bytes result;
  };
  const Bytes image = {1, 2, 3, 4, 5, 6};
  const std::uint32_t imageCrc = crc32(image);
  // The true CRCs of the image and the result, so in these cases only the records decide the
  // outcome.
  auto patch = [&](const Bytes& records, const Bytes& result) {
    return upsPatch(image.size(), result.size(), records, imageCrc, crc32(result));
  };
  const Bytes grown = {1, 2, 3, 4, 5, 6, 0, 9};
  const Bytes cut = {1, 2, 0x0C, 4};
  // One record, traced: 0x81 skips one byte, 0x07 is XORed into the 2 to give 5, and the 0x00 ends
  // the run. In "two records", 1 XOR 1 gives 0 at offset 0, and the terminator then moves past
  // offset 1. Skipping 2 more reaches offset 4, where 5 XOR 3 is 6 and 6 XOR 3 is 5.
  const Case cases[] = {
      {"one record",
       patch({0x81, 0x07, 0x00}, {1, 5, 3, 4, 5, 6}),
       ApplyStatus::ok,
       {1, 5, 3, 4, 5, 6}},
      {"two records",
       patch({0x80, 0x01, 0x00, 0x82, 0x03, 0x03, 0x00}, {0, 2, 3, 4, 6, 5}),
       ApplyStatus::ok,
       {0, 2, 3, 4, 6, 5}},
      // Past the source's end the source reads as zero bytes.
      {"a larger target", patch({0x87, 0x09, 0x00}, grown), ApplyStatus::ok, grown},
      // XOR bytes past the target's end change nothing.
      {"a smaller target", patch({0x82, 0x0F, 0x00, 0x80, 0x05, 0x00}, cut), ApplyStatus::ok, cut},
      {"too short", bytes("UPS1"), ApplyStatus::malformed, {}},
      {"a record past the end of both images",
       patch({0x87, 0x01, 0x00}, image),
       ApplyStatus::malformed,
       {}},
      {"a record without its zero byte", patch({0x81, 0x07}, image), ApplyStatus::malformed, {}},
      {"damaged",
       upsPatch(6, 6, {0x81, 0x07, 0x00}, imageCrc, imageCrc, false),
       ApplyStatus::patchChecksum,
       {}},
      {"a wrong result",
       upsPatch(6, 6, {0x81, 0x07, 0x00}, imageCrc, imageCrc),
       ApplyStatus::targetChecksum,
       {}},
  };
  // Every refusal must carry a message, so the reason can be shown.
  for (const Case& c : cases) {
    const Applied applied = applyUps(c.patch, image);
    EXPECT_EQ(applied.status, c.status) << c.name << ": " << applied.message;
    if (c.status == ApplyStatus::ok) {
      EXPECT_EQ(applied.image, c.result) << c.name;
    } else {
      EXPECT_FALSE(applied.message.empty()) << c.name;
    }
  }
}

TEST(ApplyPatch, UpsRefusesAnotherImageByItsSourceCrcAndATooLargeTarget) {
  // The source is 4096 bytes, and the patch flips the bits of one byte at offset 100.
  const RomImage source = test::makeRom(4096);
  RomImage target = source;
  target[100] ^= 0xFF;
  const Bytes patch = makeUpsPatch(source, target).bytes;
  RomImage otherBase = source;
  otherBase[7] ^= 1;
  // One flipped bit in the base changes its CRC, so the patch does not match it.
  const Applied wrongBase = applyUps(patch, otherBase);
  EXPECT_EQ(wrongBase.status, ApplyStatus::sourceMismatch);
  // Eight hex digits plus the terminator fit in 16 bytes.
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x", crc32(source));
  EXPECT_NE(wrongBase.message.find(expected), std::string::npos) << wrongBase.message;
  // The target is another image too: the patch is not applied backwards, and the message says
  // why it does not apply.
  const Applied toTarget = applyUps(patch, target);
  EXPECT_EQ(toTarget.status, ApplyStatus::sourceMismatch);
  EXPECT_NE(toTarget.message.find("already what the patch makes"), std::string::npos)
      << toTarget.message;

  // 32 MiB stated as the target's size: refused before any memory is taken for it.
  const Bytes small = {1, 2, 3};
  Bytes huge = bytes("UPS1");
  // The source size is 3, encoded as in upsPatch.
  huge.push_back(0x83);
  huge.insert(huge.end(), {0x00, 0x7F, 0x7E, 0x8E});  // 2^25 as a variable number
  putLittleEndian32(huge, crc32(small));
  putLittleEndian32(huge, 0);
  // The patch's own CRC is right, so the refusal comes from the stated size and not from a
  // checksum.
  putLittleEndian32(huge, crc32(huge));
  EXPECT_EQ(applyUps(huge, small).status, ApplyStatus::tooLarge);
}

TEST(ApplyPatch, IpsRecordForms) {
  struct Case {
    const char* name;
    Bytes patch;
    Bytes image;
    ApplyStatus status;
    Bytes result;
  };
  const Bytes image = {1, 2, 3, 4, 5, 6};
  // The record starts at the largest 3-byte offset, and its 2 bytes run past 16 MiB.
  const Bytes past16MiB = {'P', 'A', 'T', 'C', 'H', 0xFF, 0xFF, 0xFF, 0, 2, 9, 9, 'E', 'O', 'F'};
  // Plain: offset 1, size 2, bytes 7 and 8. Run-length: size 0, then a count of 3 and the byte
  // 0xAA, from offset 2. Cut: the 3 bytes after EOF give the new length, 4.
  const Case cases[] = {
      {"plain record",
       {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 2, 7, 8, 'E', 'O', 'F'},
       image,
       ApplyStatus::ok,
       {1, 7, 8, 4, 5, 6}},
      {"run-length record",
       {'P', 'A', 'T', 'C', 'H', 0, 0, 2, 0, 0, 0, 3, 0xAA, 'E', 'O', 'F'},
       image,
       ApplyStatus::ok,
       {1, 2, 0xAA, 0xAA, 0xAA, 6}},
      {"record past the end grows the image",
       {'P', 'A', 'T', 'C', 'H', 0, 0, 7, 0, 1, 9, 'E', 'O', 'F'},
       image,
       ApplyStatus::ok,
       {1, 2, 3, 4, 5, 6, 0, 9}},
      {"length after the EOF mark cuts the image",
       {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F', 0, 0, 4},
       image,
       ApplyStatus::ok,
       {1, 2, 3, 4}},
      {"no EOF mark",
       {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 1, 7},
       image,
       ApplyStatus::malformed,
       {}},
      {"record ends early",
       {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 9, 7},
       image,
       ApplyStatus::malformed,
       {}},
      {"junk after the EOF mark",
       {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F', 1},
       image,
       ApplyStatus::malformed,
       {}},
      {"record past 16 MiB", past16MiB, image, ApplyStatus::tooLarge, {}},
  };
  for (const Case& c : cases) {
    // Each case applies to its own image, so the cases do not affect one another.
    const Applied applied = applyIps(c.patch, c.image);
    EXPECT_EQ(applied.status, c.status) << c.name << ": " << applied.message;
    if (c.status == ApplyStatus::ok) {
      EXPECT_EQ(applied.image, c.result) << c.name;
    } else {
      EXPECT_FALSE(applied.message.empty()) << c.name;
    }
  }
}

TEST(ApplyPatch, BpsCopyActions) {
  // Six source bytes become seven target bytes, so the target cannot come from the source alone.
  const Bytes source = {10, 11, 12, 13, 14, 15};
  // SourceCopy of 3 bytes from +3 (13 14 15), then TargetCopy of 4 bytes from 0: the copy runs
  // over the bytes it is writing, as a repeat.
  const Bytes target = {13, 14, 15, 13, 14, 15, 13};
  const Bytes actions = {
      0x80 | ((3 - 1) << 2 | 2), 0x80 | (3 << 1),  // SourceCopy, length 3, offset +3
      0x80 | ((4 - 1) << 2 | 3), 0x80 | 0,         // TargetCopy, length 4, offset +0
  };
  // TargetCopy reads from offset 0 while it writes at offset 3, so the fourth byte it copies is
  // the 13 it has just written.
  const Applied applied = applyBps(bpsPatch(source, target, actions), source);
  ASSERT_EQ(applied.status, ApplyStatus::ok) << applied.message;
  EXPECT_EQ(applied.image, target);
}

TEST(ApplyPatch, BpsRefusesAnotherImageADamagedPatchAndAWrongResult) {
  const RomImage source = test::makeRom(4096);
  RomImage target = source;
  target[100] ^= 0xFF;
  const Bytes patch = makeBpsPatch(source, target).bytes;

  RomImage otherBase = source;
  otherBase[7] ^= 1;
  const Applied wrongBase = applyBps(patch, otherBase);
  EXPECT_EQ(wrongBase.status, ApplyStatus::sourceMismatch);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x", crc32(source));
  EXPECT_NE(wrongBase.message.find(expected), std::string::npos) << wrongBase.message;

  Bytes damaged = patch;
  // Flipping one bit in the middle is caught by the patch's own CRC before anything is applied.
  damaged[damaged.size() / 2] ^= 0x40;
  EXPECT_EQ(applyBps(damaged, source).status, ApplyStatus::patchChecksum);

  const Bytes small = {1, 2, 3};
  // The patch is right and gives back the same 3 bytes, but its stated target CRC is wrong, so the
  // refusal is targetChecksum.
  const Bytes sameAsSource = {0x80 | ((3 - 1) << 2 | 0)};  // SourceRead of all 3 bytes
  EXPECT_EQ(applyBps(bpsPatch(small, small, sameAsSource, 0x12345678, false), small).status,
            ApplyStatus::targetChecksum);
  // A bare magic with no sizes or footer cannot be read.
  EXPECT_EQ(applyBps(bytes("BPS1"), small).status, ApplyStatus::malformed);
}

// Each digest is given as lowercase hex.
TEST(Digests, MatchTheKnownValues) {
  const Digests abc = digestsOf(bytes("abc"));
  EXPECT_EQ(abc.md5, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(abc.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(digestsOf(bytes("123456789")).crc32, "cbf43926");
  // The CRC-32 of no bytes is zero, written as eight digits.
  EXPECT_EQ(digestsOf({}).crc32, "00000000");
}

}  // namespace
}  // namespace zentrax
