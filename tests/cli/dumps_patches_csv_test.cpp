// zentrax-stats on every shape of dump, info, diff against a patch, CSV and --changed-from.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_fixture.h"
#include "patch/bps.h"
#include "patch/digests.h"
#include "patch/ips.h"
#include "patch/ups.h"
#include "rom_fixture.h"
#include "stats/crc32.h"
#include "stats/stat_layout.h"

namespace zentrax {
namespace {

using Json = nlohmann::ordered_json;
using test::DumpKind;
using test::kAi;
using test::kBase;
using test::kTop;
using test::makeDump;
using test::makeRom;
using test::readColumn;
using test::readFile;
using test::runTool;
using test::sameBytes;
using test::TempDir;
using test::withBytes;
using test::writeFile;

using CliFilesTest = test::CliTest;

// Eight lower-case hex digits, zero-padded, the form the tool prints CRC32s in; the ninth char
// holds the terminator.
std::string hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// One shape of dump, with what info and set must report for it.
struct ShapeCase {
  const char* name;
  DumpKind kind;
  std::int64_t shift;  // of every offset against the iNES dump
  const char* dump;    // as info names it
  const char* header;
  bool trainer;
  // Where the game starts in the file: 16 header bytes, 528 when a 512-byte trainer follows the
  // header, 0 when there is no header.
  std::uint32_t contentOffset;
  const char* note;  // what set says on stderr
};

// All four shapes hold the same game; only the bytes before it differ.
const ShapeCase kShapes[] = {
    {"iNES 1.0", DumpKind::ines, 0, "iNES 1.0", "ines", false, 16, ""},
    {"NES 2.0", DumpKind::nes2, 0, "NES 2.0", "nes2", false, 16, ""},
    {"trainer", DumpKind::trainer, 512, "iNES 1.0 with a trainer", "ines", true, 528,
     "recognised (with a trainer: every offset 512 bytes later)"},
    {"headerless", DumpKind::headerless, -16, "headerless", "none", false, 0,
     "recognised (headerless: every offset 16 bytes earlier)"},
};

TEST_F(CliFilesTest, EveryShapeOfDumpShowsTheSameStatsAndIsSetAtItsOwnOffsets) {
  // The iNES dump's JSON is the reference that every shape must print unchanged.
  const test::RunResult reference =
      runTool({"show", put("ines.nes", makeDump(DumpKind::ines)), "--json"});
  ASSERT_EQ(reference.status, 0) << reference.err;
  // One AI acceleration word, 2 * 3 bytes into its table, used to show set following each shape's
  // shift.
  const int stat = statIndex(StatGroup::aiAccel, 3);
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    const RomImage dump = makeDump(c.kind);
    const std::string rom = put("dump.nes", dump);

    const test::RunResult show = runTool({"show", rom, "--json"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out, reference.out);
    EXPECT_EQ(show.err, "");

    const test::RunResult set = runTool({"set", rom, statName(stat) + "=$BEEF"});
    ASSERT_EQ(set.status, 0) << set.err;
    RomImage expected = dump;
    // In the trainer dump the word lies 512 bytes later, in the headerless one 16 earlier. $BEEF
    // is stored low byte first: 0xEF, then 0xBE.
    const std::size_t at = static_cast<std::size_t>(kAi + c.shift + 2 * 3);
    expected[at] = 0xEF;
    expected[at + 1] = 0xBE;
    EXPECT_TRUE(sameBytes(expected, readFile(rom)));
    // Plain iNES and NES 2.0 dumps are set silently; the other shapes get one note line naming the
    // file.
    if (*c.note == '\0') {
      EXPECT_EQ(set.err, "");
    } else {
      EXPECT_EQ(set.err, "zentrax-stats: " + rom + ": " + c.note + "\n");
    }
  }
}

TEST_F(CliFilesTest, InfoTellsTheShapeAndTheDigestsOfTheFileAndOfItsContent) {
  // The content after the header and trainer is the same game in every shape.
  const RomImage game = makeDump(DumpKind::headerless);
  // The headerless dump is just the game bytes, so its CRC is the content CRC expected of every
  // shape.
  const std::string contentCrc = hex32(crc32(game));
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    const RomImage dump = makeDump(c.kind);
    const std::string rom = put("dump.nes", dump);
    const test::RunResult run = runTool({"info", rom, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json info = Json::parse(run.out);
    EXPECT_EQ(info["size"], dump.size());
    EXPECT_EQ(info["dump"], c.dump);
    EXPECT_EQ(info["header"], c.header);
    EXPECT_EQ(info["trainer"], c.trainer);
    EXPECT_EQ(info["recognised"], true);
    EXPECT_EQ(info["shift"], c.shift);
    EXPECT_EQ(info["holds_every_table"], true);
    EXPECT_EQ(info["content_offset"], c.contentOffset);
    EXPECT_EQ(info["file_digests"]["crc32"], hex32(crc32(dump)));
    EXPECT_EQ(info["content_digests"]["crc32"], contentCrc);
    const Digests content = digestsOf(game);
    EXPECT_EQ(info["content_digests"]["md5"], content.md5);
    EXPECT_EQ(info["content_digests"]["sha1"], content.sha1);
    // With no header there is no mapper, and file and content are the same bytes, so both digest
    // sets match.
    if (c.kind == DumpKind::headerless) {
      EXPECT_EQ(info["mapper"], nullptr);
      EXPECT_EQ(info["file_digests"], info["content_digests"]);
    } else {
      // 16 PRG banks, no CHR, mapper 4: the fixture's header.
      EXPECT_EQ(info["mapper"], 4);
      // 16 banks of 16384 bytes, 262144 in all.
      EXPECT_EQ(info["prg_size"], 16 * 16384);
      EXPECT_EQ(info["chr_size"], 0);
      // The header is part of the file, so the file and content digests differ.
      EXPECT_NE(info["file_digests"]["md5"], content.md5);
    }
  }
}

TEST_F(CliFilesTest, InfoOnAnUnknownFileSaysSoAndStillSucceeds) {
  // Digests of "abc" as every reference lists them.
  const std::string abc = put("abc.bin", std::string("abc"));
  const test::RunResult json = runTool({"info", abc, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json info = Json::parse(json.out);
  EXPECT_EQ(info["recognised"], false);
  // No shape was recognised, so there is no shift to report.
  EXPECT_EQ(info["shift"], nullptr);
  // With no iNES header found, the bytes are reported as a headerless dump.
  EXPECT_EQ(info["dump"], "headerless");
  EXPECT_EQ(info["file_digests"], (Json{{"crc32", "352441c2"},
                                        {"md5", "900150983cd24fb0d6963f7d28e17f72"},
                                        {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d"}}));

  const test::RunResult text = runTool({"info", abc});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("recognised: no\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("file md5: 900150983cd24fb0d6963f7d28e17f72\n"), std::string::npos);
}

// An IPS patch that appends one byte: makeIpsPatch only writes same-size edits.
RomImage appendingIps(std::size_t size, std::uint8_t byte) {
  // The record's 3-byte big-endian offset is the old length, so it writes just past the end. The
  // length field 0, 1 is followed by the single byte, then EOF.
  return {'P',
          'A',
          'T',
          'C',
          'H',
          static_cast<std::uint8_t>(size >> 16),
          static_cast<std::uint8_t>(size >> 8),
          static_cast<std::uint8_t>(size),
          0,
          1,
          byte,
          'E',
          'O',
          'F'};
}

TEST_F(CliFilesTest, DiffWithAPatchListsItsStatsAndNamesTheBytesNoStatHolds) {
  const RomImage rom = makeRom();
  const std::string a = put("a.nes", rom);
  const auto stats = readColumn(rom);
  // stats[29]: 18 stats come before the top speeds (1 + 7 + 5 + 5), and car2.gold is index 11
  // among them.
  const std::string speed = "top_speed.car2.gold: " + std::to_string(stats[29].second) + " -> 77\n";
  // A stat, two bytes of code and a byte of the header (the mapper's high nibble).
  const RomImage mixed =
      withBytes(rom, {{kTop + 1 + 3 * 11, 77}, {0x100, 1}, {0x101, 2}, {7, 0x10}});
  // No stat holds either byte: one is code far from the tables, the other the byte after
  // base_top_speed.
  const RomImage codeOnly = withBytes(rom, {{0x8000, 0}, {kBase + 1, 0}});
  // The first and last byte of a top speed record lie in the table but no stat holds them: a
  // patch that changes only those still changes the file.
  const RomImage recordBytes = withBytes(rom, {{kTop, 0}, {kTop + 2, 0}});

  struct Case {
    const char* name;
    RomImage patch;
    // 1 when a stat changes, 0 when only other bytes do.
    int status;
    std::string out;
  };
  // The same change in three formats must print the same text. The header byte is counted apart,
  // and neighbouring offsets merge into a range. In "longer" the new byte sits at the old length,
  // 0x40010, and the message adds the change in length.
  const Case cases[] = {
      {"IPS", makeIpsPatch(rom, mixed).bytes, 1,
       speed + "outside the stats: 3 bytes change, 1 of them in the header: 0x7, 0x100-0x101\n"},
      {"BPS", makeBpsPatch(rom, mixed).bytes, 1,
       speed + "outside the stats: 3 bytes change, 1 of them in the header: 0x7, 0x100-0x101\n"},
      {"UPS", makeUpsPatch(rom, mixed).bytes, 1,
       speed + "outside the stats: 3 bytes change, 1 of them in the header: 0x7, 0x100-0x101\n"},
      {"outside only", makeIpsPatch(rom, codeOnly).bytes, 0,
       "outside the stats: 2 bytes change, none in the header: 0x8000, 0x2dbbf\n"},
      {"between the top speeds of a record", makeBpsPatch(rom, recordBytes).bytes, 0,
       "outside the stats: 2 bytes change, none in the header: 0x2dc91, 0x2dc93\n"},
      {"longer", appendingIps(rom.size(), 9), 0,
       "outside the stats: 1 byte changes, none in the header: 0x40010; the length changes from " +
           std::to_string(rom.size()) + " to " + std::to_string(rom.size() + 1) + " bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes sure the patch builder produced bytes, so no case passes on an empty file.
    ASSERT_FALSE(c.patch.empty());
    const test::RunResult run = runTool({"diff", a, put("change.patch", c.patch)});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
  // diff never writes its first input.
  EXPECT_TRUE(sameBytes(rom, readFile(a)));
}

TEST_F(CliFilesTest, DiffRefusesAPatchThatDoesNotApplyOrBreaksTheImage) {
  const RomImage rom = makeRom();
  const std::string a = put("a.nes", rom);
  const RomImage other = withBytes(rom, {{0x200, 0x55}});
  // Clearing the signature byte leaves the patched image unrecognised.
  const RomImage unsigned_ = withBytes(rom, {{test::kSignatureAt, 0}});
  RomImage damagedBps = makeBpsPatch(rom, withBytes(rom, {{kBase, 3}})).bytes;
  // Flipping the last byte spoils the patch's trailing checksum, so the patch reads as damaged.
  damagedBps.back() ^= 0xFF;

  struct Case {
    const char* name;
    RomImage patch;
    std::string message;
  };
  // Each bad patch must exit 2, print nothing and give one stderr line naming the patch file and
  // the reason. The truncated IPS has a record at 0x10 claiming 5 bytes, with only 'a' after it
  // and no EOF.
  const Case cases[] = {
      // Names the image the patch was made for.
      {"BPS for another image", makeBpsPatch(other, withBytes(other, {{kBase, 3}})).bytes,
       "CRC32 " + hex32(crc32(other))},
      {"damaged BPS", damagedBps, "damaged"},
      {"UPS for another image", makeUpsPatch(other, withBytes(other, {{kBase, 3}})).bytes,
       "CRC32 " + hex32(crc32(other))},
      {"truncated IPS", {'P', 'A', 'T', 'C', 'H', 0, 0, 0x10, 0, 5, 'a'}, "ends early"},
      {"no longer the revision", makeIpsPatch(rom, unsigned_).bytes,
       "the patched image is not a recognised Zentrax image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string patch = put("change.patch", c.patch);
    const test::RunResult run = runTool({"diff", a, patch});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(patch + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(test::lineCount(run.err), 1) << run.err;
  }
  // An IPS patch given where the image belongs is recognised as a patch and refused.
  const std::string patch = put("first.ips", makeIpsPatch(rom, other).bytes);
  const test::RunResult reversed = runTool({"diff", patch, a});
  EXPECT_EQ(reversed.status, 2);
  EXPECT_NE(reversed.err.find("a patch, not an image"), std::string::npos) << reversed.err;
}

TEST_F(CliFilesTest, CsvExportImportsBackToTheSameBytes) {
  const RomImage rom = makeRom();
  // kAi + 4 and kAi + 5 make the third AI word 0x1234, which the CSV shows as 4660 under
  // car1.black.
  const RomImage tuned = withBytes(rom, {{kBase, 9}, {kAi + 4, 0x34}, {kAi + 5, 0x12}});
  const std::string source = put("tuned.nes", tuned);
  const test::RunResult csv = runTool({"export", source, "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // A header line plus one line per stat.
  EXPECT_EQ(test::lineCount(csv.out), 1 + kStatCount);
  EXPECT_TRUE(csv.out.starts_with("stat,value\nbase_top_speed,9\nmotor_accel.standart,"));
  EXPECT_NE(csv.out.find("\nai_accel.car1.black,4660\n"), std::string::npos);

  // By its name, and by its content under a name that says nothing.
  for (const char* name : {"stats.csv", "stats"}) {
    SCOPED_TRACE(name);
    // Each import starts from the untuned image, so a match with tuned below can come only from
    // the CSV.
    const std::string target = put("target.nes", rom);
    const test::RunResult run = runTool({"import", target, put(name, csv.out)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(sameBytes(tuned, readFile(target)));
  }
}

TEST_F(CliFilesTest, ARejectedCsvNamesItsLineAndWritesNothing) {
  const RomImage rom = makeRom();
  const std::string target = put("target.nes", rom);
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"unknown stat", "stat,value\nbase_top_speed,3\nturbo,4\n", "line 3"},
      {"given twice", "stat,value\nbase_top_speed,3\nbase_top_speed,4\n", "line 3"},
      {"too large", "stat,value\nbase_top_speed,256\n", "line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::RunResult run = runTool({"import", target, put("doc.csv", c.text)});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    // A refused document leaves the target untouched, matching "nothing written".
    EXPECT_TRUE(sameBytes(rom, readFile(target)));
  }
}

TEST_F(CliFilesTest, ChangedFromWritesOnlyTheStatsThatDifferFromTheBase) {
  const RomImage rom = makeRom();
  const std::string base = put("base.nes", makeDump(DumpKind::headerless));
  // top_speed.car3.mega is k = 20: car 20 / 7 + 1 = 3, motor 20 % 7 = 6 (mega), at byte kTop + 1 +
  // 60.
  const std::string tuned = put("tuned.nes", withBytes(rom, {{kBase, 9}, {kTop + 1 + 3 * 20, 1}}));

  // base is a headerless dump of the same game, so only the two tuned stats differ even though the
  // shapes differ. The CSV lists them in stat order.
  const test::RunResult csv = runTool({"export", tuned, "--format", "csv", "--changed-from", base});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "stat,value\nbase_top_speed,9\ntop_speed.car3.mega,1\n");

  const test::RunResult json = runTool({"export", tuned, "--changed-from", base});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json::parse(json.out),
            (Json{{"format", "zentrax-stats/1"},
                  {"stats", {{"base_top_speed", 9}, {"top_speed.car3.mega", 1}}}}));

  // The other way round: the base's own values.
  const auto stats = readColumn(rom);
  // Reversed, the values printed are the base's own; stats[38] is 18 + 20, car3.mega again.
  const test::RunResult back =
      runTool({"export", base, "--format", "csv", "--changed-from", tuned});
  EXPECT_EQ(back.out, "stat,value\nbase_top_speed," + std::to_string(stats[0].second) +
                          "\ntop_speed.car3.mega," + std::to_string(stats[38].second) + "\n");
  // A base compared with itself gives an empty stats object, not a missing key.
  const test::RunResult none = runTool({"export", base, "--changed-from", base});
  EXPECT_EQ(Json::parse(none.out)["stats"], Json::object());

  // A base that does not exist ends the run with 3 and prints nothing.
  const test::RunResult missing =
      runTool({"export", tuned, "--changed-from", dir_.file("none.nes").string()});
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace zentrax
