/*
 * Drives the tool's commands in process through runTool on ROM images from the fixture, and checks
 * exit statuses, the text on stdout and stderr, and the exact bytes left in the ROM, the patches
 * and the test folder. One table of set cases serves both in-place writes and IPS, BPS and UPS
 * patches; each patch is applied back with the test appliers and compared with the expected image.
 * FaultyFileIo fails the nth call of one file operation, and one test first counts a command's
 * calls on a clean run and then fails each of them in turn. Refusals and rejected documents must
 * leave the folder holding only its inputs.
 */
#include "cli/zentrax_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/help_text.h"
#include "cli/status_text.h"
#include "cli_fixture.h"
#include "faulty_file_io.h"
#include "patch_appliers.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using Json = nlohmann::ordered_json;
using test::Fault;
using test::FaultyFileIo;
using test::FileOp;
using test::kAi;
using test::kBase;
using test::kMotor;
using test::kTires;
using test::kTop;
using test::lineCount;
using test::makeRom;
using test::makeUnknownRom;
using test::readColumn;
using test::readFile;
using test::runTool;
using test::sameBytes;
using test::TempDir;
using test::withBytes;
using test::writeFile;

using ZentraxStatsTest = test::CliTest;

// A failure is one line on stderr and nothing on stdout.
::testing::AssertionResult failedWith(const test::RunResult& run, int status,
                                      const std::string& message) {
  // The status is checked first, so a wrong status is reported together with stderr.
  if (run.status != status) {
    return ::testing::AssertionFailure()
           << "exit status " << run.status << ", expected " << status << "; stderr: " << run.err;
  }
  // The message may be any part of stderr, but stderr must hold exactly one line.
  if (run.err.find(message) == std::string::npos || lineCount(run.err) != 1) {
    return ::testing::AssertionFailure()
           << "stderr is not one line with \"" << message << "\": " << run.err;
  }
  // A failure prints nothing on stdout.
  if (!run.out.empty()) return ::testing::AssertionFailure() << "stdout: " << run.out;
  return ::testing::AssertionSuccess();
}

TEST_F(ZentraxStatsTest, ShowJsonPrintsEveryStatInOrder) {
  const RomImage rom = makeRom();
  const test::RunResult run = runTool({"show", put("game.nes", rom), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Parsed as ordered_json, so the keys keep the order the tool printed them in and the comparison
  // checks order as well as names and values.
  const Json json = Json::parse(run.out);
  std::vector<std::pair<std::string, std::int64_t>> shown;
  for (const auto& [name, value] : json.items())
    shown.emplace_back(name, value.get<std::int64_t>());
  EXPECT_EQ(shown, readColumn(rom));
}

TEST_F(ZentraxStatsTest, ShowPrintsTheRowsOfTheEditorsGrid) {
  const RomImage rom = makeRom();
  const test::RunResult run = runTool({"show", put("game.nes", rom)});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto stats = readColumn(rom);
  // Row label, then the position in the read column of its first value and the value count.
  struct Row {
    const char* label;
    int first;
    int count;
  };
  // The read column's order follows from these starts: base at 0, motor 1..7, normal tires 8..12,
  // yellow AI rare 13..17, the three top-speed rows 18..38 and the three AI rows 39..59, 60 values
  // in all.
  const Row rows[] = {
      {"base top speed:", 0, 1},  {"acceleration:", 1, 7},    {"car1 top speed:", 18, 7},
      {"car2 top speed:", 25, 7}, {"car3 top speed:", 32, 7}, {"AI car1 accel:", 39, 7},
      {"AI car2 accel:", 46, 7},  {"AI car3 accel:", 53, 7},  {"normal:", 8, 5},
      {"yellow AI rare:", 13, 5},
  };
  std::vector<std::string> lines;
  std::istringstream text(run.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  for (const Row& row : rows) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.starts_with(row.label); });
    if (line == lines.end()) {
      ADD_FAILURE() << "no row " << row.label;
      continue;
    }
    // Values after the label are read with >> until the first thing that is not a number.
    std::istringstream numbers(line->substr(std::strlen(row.label)));
    std::vector<std::int64_t> values;
    for (std::int64_t v; numbers >> v;) values.push_back(v);
    std::vector<std::int64_t> expected;
    for (int i = 0; i < row.count; ++i) expected.push_back(stats[row.first + i].second);
    EXPECT_EQ(values, expected) << row.label;
  }
  // The header lines of the motor and tire grids, matched with their spacing.
  EXPECT_NE(run.out.find("standart      red    black   silver     gold    hyper     mega"),
            std::string::npos);
  EXPECT_NE(run.out.find("standart   skinny nobblies  dynafit scoopers"), std::string::npos);
}

TEST_F(ZentraxStatsTest, ShowListsTheRowsInTheGridsOrder) {
  const test::RunResult run = runTool({"show", put("game.nes", makeRom())});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> labels;
  std::istringstream text(run.out);
  for (std::string line; std::getline(text, line);) {
    // A line with no ':' gives an empty label: find returns npos, npos + 1 wraps to 0 and
    // substr(0, 0) is "". So blank lines appear as "" in the expected list.
    labels.push_back(line.substr(0, line.find(':') + 1));
  }
  const std::vector<std::string> expected = {
      "base top speed:",
      "",
      "Motor:",
      "acceleration:",
      "car1 top speed:",
      "car2 top speed:",
      "car3 top speed:",
      "AI car1 accel:",
      "AI car2 accel:",
      "AI car3 accel:",
      "",
      "Tires:",
      "normal:",
      "yellow AI rare:",
  };
  EXPECT_EQ(labels, expected) << run.out;
}

struct SetCase {
  const char* name;
  std::vector<std::string> assignments;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;  // what the write column stores
  std::vector<std::string> changes;  // stdout lines, old value taken from the fixture
  const char* warning;               // part of the cut warning, or nullptr
};

// was(i) builds "name: old -> " from the fixture's column, so no case repeats a fixture value.
// Motor values are split into a low-byte row and a high-byte row seven bytes apart: black is index
// 2, so $1234 puts 0x34 at kMotor + 2 and 0x12 at kMotor + 9. AI words sit at kAi + 2 * index:
// car3.mega is index 20, and 65794 = 0x10102 is cut to 0x0102 = 258, stored as 0x02 then 0x01.
std::vector<SetCase> setCases() {
  const auto stats = readColumn(makeRom());
  auto was = [&](int i) {
    return stats[i].first + ": " + std::to_string(stats[i].second) + " -> ";
  };
  return {
      {"byte", {"base_top_speed=99"}, {{kBase, 99}}, {was(0) + "99"}, nullptr},
      {"byte cut to its slot",
       {"base_top_speed=300"},
       {{kBase, 44}},
       {was(0) + "44"},
       "base_top_speed: \"300\" does not fit 0..255; 44 is written"},
      {"motor value split into low and high byte",
       {"motor_accel.black=$1234"},
       {{kMotor + 2, 0x34}, {kMotor + 9, 0x12}},
       {was(3) + "4660"},
       nullptr},
      {"negative word in two's complement",
       {"tires.normal.skinny=-1"},
       {{kTires + 2, 0xFF}, {kTires + 3, 0xFF}},
       {was(9) + "65535"},
       "tires.normal.skinny: \"-1\" does not fit 0..65535; 65535 is written"},
      {"yellow AI rare row",
       {"tires.yellow_ai_rare.scoopers=%101"},
       {{kTires + 18, 5}, {kTires + 19, 0}},
       {was(17) + "5"},
       nullptr},
      {"middle byte of a top speed record",
       {"top_speed.car2.gold=77"},
       {{kTop + 1 + 3 * 11, 77}},
       {was(18 + 11) + "77"},
       nullptr},
      {"word cut to its slot",
       {"ai_accel.car3.mega=65794"},
       {{kAi + 40, 0x02}, {kAi + 41, 0x01}},
       {was(59) + "258"},
       "ai_accel.car3.mega: \"65794\" does not fit 0..65535; 258 is written"},
      {"several stats, printed in table order",
       {"top_speed.car3.mega=3", "base_top_speed=1", "top_speed.car1.standart=2"},
       {{kBase, 1}, {kTop + 1, 2}, {kTop + 1 + 3 * 20, 3}},
       {was(0) + "1", was(18) + "2", was(38) + "3"},
       nullptr},
  };
}

// Each line gets its own "\n", so an empty list gives "" and matches a silent stdout.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(ZentraxStatsTest, SetWritesExactlyTheBytesOfTheGivenStats) {
  const RomImage rom = makeRom();
  // put overwrites game.nes, so every case starts from the fixture.
  for (const SetCase& c : setCases()) {
    SCOPED_TRACE(c.name);
    const RomImage expected = withBytes(rom, c.bytes);
    // Without this guard, a case whose bytes equal the fixture's would pass even if nothing were
    // written.
    ASSERT_FALSE(sameBytes(rom, expected)) << "the case changes nothing";
    std::vector<std::string> args = {"set", put("game.nes", rom)};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const test::RunResult run = runTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(sameBytes(expected, readFile(path("game.nes"))));
    EXPECT_EQ(run.out, joined(c.changes));
    if (c.warning) {
      EXPECT_NE(run.err.find(std::string("warning: ") + c.warning), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

// For each set case and each patch kind, the ROM keeps its bytes, stdout starts with the case's
// change lines, and the patch applied to the fixture gives the image an in-place set would. The
// folder must hold only the ROM and the patch.
TEST_F(ZentraxStatsTest, PatchesFromSetMakeTheSameImageAndLeaveTheRomAlone) {
  const RomImage rom = makeRom();
  for (const SetCase& c : setCases()) {
    for (const std::string kind : {"--ips", "--bps", "--ups"}) {
      SCOPED_TRACE(std::string(c.name) + " " + kind);
      const std::string romPath = put("game.nes", rom);
      const std::string patchPath = path("edit.patch");
      // Removes the previous kind's patch, so the check reads this run's file only.
      std::filesystem::remove(patchPath);
      std::vector<std::string> args = {"set", romPath, kind, patchPath};
      args.insert(args.end(), c.assignments.begin(), c.assignments.end());
      const test::RunResult run = runTool(args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(sameBytes(rom, readFile(romPath)));
      // starts_with allows a further line after the change lines.
      EXPECT_TRUE(run.out.starts_with(joined(c.changes))) << run.out;
      const RomImage patch = readFile(patchPath);
      const std::optional<RomImage> patched = kind == "--ips"   ? test::applyIps(patch, rom)
                                              : kind == "--bps" ? test::applyBps(patch, rom)
                                                                : test::applyUps(patch, rom);
      if (!patched) {
        ADD_FAILURE() << "malformed patch";
        continue;
      }
      EXPECT_TRUE(sameBytes(withBytes(rom, c.bytes), *patched));
      EXPECT_EQ(folderContent(), (std::vector<std::string>{"edit.patch", "game.nes"}));
    }
  }
}

// Setting a stat to the value it already holds changes nothing, so no kind of patch file is
// created, stdout says "not written" and the status is 0.
TEST_F(ZentraxStatsTest, APatchWithoutChangesIsNotWritten) {
  const RomImage rom = makeRom();
  const std::string romPath = put("game.nes", rom);
  const std::string same = "base_top_speed=" + std::to_string(rom[kBase]);
  for (const char* kind : {"--ips", "--bps", "--ups"}) {
    const test::RunResult run = runTool({"set", romPath, same, kind, path("edit.patch")});
    EXPECT_EQ(run.status, 0) << kind;
    EXPECT_NE(run.out.find("not written"), std::string::npos) << kind;
    EXPECT_FALSE(std::filesystem::exists(path("edit.patch"))) << kind;
  }
}

// Each refusal, from argument errors to unreadable images and outputs that name the ROM, must fail
// with one stderr line, leave the ROM's bytes as they were and create no file in the folder.
TEST_F(ZentraxStatsTest, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "ROM" stands for the file of the case
    RomImage content;
    int status;
    const char* message;
  };
  const RomImage rom = makeRom();
  const Case cases[] = {
      {"unknown command", {"frobnicate", "ROM"}, rom, kExitUsage, "unknown command \"frobnicate\""},
      {"unknown option", {"show", "ROM", "--jason"}, rom, kExitUsage, "--jason"},
      {"no command", {}, rom, kExitUsage, "no command given"},
      {"unknown stat after a good one",
       {"set", "ROM", "base_top_speed=1", "motor_accel.blue=2"},
       rom,
       kExitUsage,
       "unknown stat \"motor_accel.blue\""},
      {"assignment without =",
       {"set", "ROM", "base_top_speed"},
       rom,
       kExitUsage,
       "bad argument \"base_top_speed\""},
      {"stat given twice",
       {"set", "ROM", "base_top_speed=1", "top_speed.car1.red=2", "base_top_speed=3"},
       rom,
       kExitUsage,
       "stat base_top_speed is given twice"},
      {"set without assignments", {"set", "ROM"}, rom, kExitUsage, "STAT=VALUE"},
      {"both patch kinds",
       {"set", "ROM", "base_top_speed=1", "--ips", "a.ips", "--bps", "a.bps"},
       rom,
       kExitUsage,
       "--ips and --bps cannot be used together"},
      {"two patch kinds on import",
       {"import", "ROM", "doc.json", "--bps", "a.bps", "--ups", "a.ups"},
       rom,
       kExitUsage,
       "--bps and --ups cannot be used together"},
      {"empty IPS patch name, which must not mean in place",
       {"set", "ROM", "base_top_speed=1", "--ips", ""},
       rom,
       kExitUsage,
       "the patch file name is empty"},
      {"empty BPS patch name on import",
       {"import", "ROM", "doc.json", "--bps", ""},
       rom,
       kExitUsage,
       "the patch file name is empty"},
      {"patch over the ROM itself",
       {"set", "ROM", "base_top_speed=1", "--ips", "ROM"},
       rom,
       kExitOutputFailed,
       "the output is the same file as an input"},
      {"export over the ROM itself",
       {"export", "ROM", "-o", "ROM"},
       rom,
       kExitOutputFailed,
       "the output is the same file as an input"},
      {"set on an unknown file",
       {"set", "ROM", "base_top_speed=1"},
       makeUnknownRom(),
       kExitNotRecognised,
       "not a recognised Zentrax image"},
      {"show on an unknown file",
       {"show", "ROM"},
       makeUnknownRom(),
       kExitNotRecognised,
       "not a recognised Zentrax image"},
      {"file ends inside the signature",
       {"show", "ROM"},
       makeRom(kSignatureOffset + 3),
       kExitNotRecognised,
       "not a recognised Zentrax image"},
      {"set on a file that ends before the last tire byte",
       {"set", "ROM", "base_top_speed=1"},
       makeRom(kTires + 19),
       kExitNotRecognised,
       "too short"},
      {"show on a file that ends before the last tire byte",
       {"show", "ROM"},
       makeRom(kTires + 19),
       kExitNotRecognised,
       "too short"},
      {"patch from a file that ends before the last tire byte",
       {"set", "ROM", "base_top_speed=1", "--bps", "a.bps"},
       makeRom(kTires + 19),
       kExitNotRecognised,
       "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string romPath = put("game.nes", c.content);
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg == "ROM") arg = romPath;
      // The .ips and .bps names are placed in the test folder, so a patch written despite the
      // refusal would show up in folderContent.
      if (arg.ends_with(".ips") || arg.ends_with(".bps")) arg = path(arg);
    }
    EXPECT_TRUE(failedWith(runTool(args), c.status, c.message));
    EXPECT_TRUE(sameBytes(c.content, readFile(romPath)));
    EXPECT_EQ(folderContent(), std::vector<std::string>{"game.nes"});
  }
}

// A missing ROM is unreadable for show and set, and set must not create it; a folder given as the
// ROM is not a regular file; an empty file is refused as empty.
TEST_F(ZentraxStatsTest, FilesThatCannotBeOpened) {
  const std::string missing = path("nothing.nes");
  const std::string folder = dir_.path().string();
  EXPECT_TRUE(failedWith(runTool({"show", missing}), kExitUnreadable, "nothing.nes: no such file"));
  EXPECT_TRUE(
      failedWith(runTool({"set", missing, "base_top_speed=1"}), kExitUnreadable, "no such file"));
  EXPECT_FALSE(std::filesystem::exists(missing)) << "set created the file";
  EXPECT_TRUE(failedWith(runTool({"set", folder, "base_top_speed=1"}), kExitUnreadable,
                         "not a regular file"));
  EXPECT_TRUE(failedWith(runTool({"show", put("empty.nes", RomImage{})}), kExitUnreadable,
                         "the file is empty"));
}

// diff reports an empty file with kExitUsage, the others with kExitUnreadable. The message is
// exactly the tool's prefix, the path and the text: nothing more on stderr.
TEST_F(ZentraxStatsTest, AnEmptyFileGivesAFixedStatusAndMessage) {
  // Whether a command reads a few ranges of the file or all of it, an empty file is "empty".
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "ROM" stands for the empty file
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"show", {"show", "ROM"}, kExitUnreadable, "the file is empty"},
      {"set", {"set", "ROM", "base_top_speed=1"}, kExitUnreadable, "the file is empty"},
      {"set as a patch",
       {"set", "ROM", "base_top_speed=1", "--ips", "a.ips"},
       kExitUnreadable,
       "the file is empty"},
      {"export", {"export", "ROM"}, kExitUnreadable, "the file is empty"},
      {"diff", {"diff", "ROM", "ROM"}, kExitUsage, "the file is empty"},
      {"info", {"info", "ROM"}, kExitUnreadable, "the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string romPath = put("empty.nes", RomImage{});
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg == "ROM") arg = romPath;
      if (arg.ends_with(".ips")) arg = path(arg);
    }
    const test::RunResult run = runTool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "zentrax-stats: " + romPath + ": " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(romPath).size(), 0u);
    EXPECT_EQ(folderContent(), std::vector<std::string>{"empty.nes"});
  }
}

TEST_F(ZentraxStatsTest, AFileLockedByAnotherProgramIsBusy) {
  const RomImage rom = makeRom();
  const std::string romPath = put("game.nes", rom);
  {
    // The lock is held only in this scope; its destructor releases it before the final read.
    test::ForeignLock lock(romPath);
    EXPECT_TRUE(failedWith(runTool({"set", romPath, "base_top_speed=1"}), kExitBusy, "busy"));
    EXPECT_TRUE(failedWith(runTool({"show", romPath}), kExitBusy, "busy"));
    EXPECT_TRUE(failedWith(runTool({"set", romPath, "base_top_speed=1", "--ips", path("a.ips")}),
                           kExitBusy, "busy"));
  }
  // Looked at once the other program is gone: on Windows its lock keeps readers off too.
  EXPECT_TRUE(sameBytes(rom, readFile(romPath)));
}

// Each case fails one call of the ROM's or the patch's file operations. Status and message must
// name the failure, never report success; a patch failure must leave the ROM and any old patch as
// they were.
TEST_F(ZentraxStatsTest, FailedSystemCallsAreNeverReportedAsSuccess) {
  struct Case {
    const char* name;
    Fault fault;
    const char* patch;  // nullptr to edit in place, with no restore point: the ROM's calls only
    int status;
    std::string message;
    int lines = 1;  // of stderr
  };
  // The system's own words for a failure: "Input/output error" on Linux.
  auto said = [](IoError error) { return systemFileIo().failure(error).message; };
  const Case cases[] = {
      {"open refused",
       {FileOp::openFile, 1, IoError::accessDenied},
       nullptr,
       kExitUnreadable,
       "access denied: " + said(IoError::accessDenied)},
      {"read fails",
       {FileOp::readAt, 1, IoError::io},
       nullptr,
       kExitUnreadable,
       "cannot read the file: " + said(IoError::io)},
      {"write fails",
       {FileOp::writeAt, 1, IoError::io},
       nullptr,
       kExitWriteFailed,
       "game.nes: write failed: " + said(IoError::io) + "; the file was put back as it was"},
      {"disk full",
       {FileOp::writeAt, 1, IoError::noSpace},
       nullptr,
       kExitWriteFailed,
       "write failed: " + said(IoError::noSpace)},
      {"flush fails",
       {FileOp::flush, 1, IoError::io},
       nullptr,
       kExitWriteFailed,
       "cannot flush the written bytes to disk: " + said(IoError::io)},
      // The bytes reached the disk before the close: the message says what the file holds.
      {"close fails",
       {FileOp::close, 1, IoError::io},
       nullptr,
       kExitWriteFailed,
       "closing the file failed: " + said(IoError::io),
       5},
      {"patch write fails",
       {FileOp::write, 1, IoError::io},
       "--ips",
       kExitOutputFailed,
       "edit.patch: write failed: " + said(IoError::io)},
      {"patch flush fails",
       {FileOp::flush, 1, IoError::io},
       "--bps",
       kExitOutputFailed,
       "edit.patch: cannot flush"},
      // The ROM's close comes first, then the patch's.
      {"patch close fails",
       {FileOp::close, 2, IoError::io},
       "--ips",
       kExitOutputFailed,
       "edit.patch: closing the file failed"},
  };
  const RomImage rom = makeRom();
  // A patch file already present: a failed patch write must leave these three bytes in it, not a
  // part-written patch.
  const RomImage oldPatch = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string romPath = put("game.nes", rom);
    std::vector<std::string> args = {"set", romPath, "base_top_speed=1", "ai_accel.car1.red=2"};
    if (c.patch) {
      put("edit.patch", oldPatch);
      args.insert(args.end(), {c.patch, path("edit.patch")});
    } else {
      args.push_back("--no-restore-point");
    }
    FaultyFileIo io(c.fault);
    const test::RunResult run = runTool(args, io);
    if (c.lines == 1) {
      EXPECT_TRUE(failedWith(run, c.status, c.message));
    } else {
      EXPECT_EQ(run.status, c.status);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_EQ(lineCount(run.err), c.lines) << run.err;
    }
    // Confirms the chosen call was made and failed, so the case tests what its name says.
    EXPECT_TRUE(io.faultHit());
    if (c.patch) {
      EXPECT_TRUE(sameBytes(rom, readFile(romPath)));
      EXPECT_TRUE(sameBytes(oldPatch, readFile(path("edit.patch")))) << "patch replaced";
      EXPECT_EQ(folderContent(), (std::vector<std::string>{"edit.patch", "game.nes"}));
      // Removed so the next case starts with the ROM alone.
      std::filesystem::remove(path("edit.patch"));
    }
  }
}

std::string document(const std::string& stats) {
  return "{\"format\": \"zentrax-stats/1\", \"stats\": {" + stats + "}}";
}

// The text's bytes as an image, with no terminator added.
RomImage textFile(const std::string& text) {
  return RomImage(text.begin(), text.end());
}

// A clean run with a counting FaultyFileIo gives each operation's call count; then every call from
// 1 to that count is failed in its own run. Whatever fails, the folder holds only the two inputs,
// a failing run prints nothing on stdout, and only an in-place set may leave the ROM changed.
TEST_F(ZentraxStatsTest, EveryFailedCallOfEveryCommandIsReported) {
  // Each command runs once cleanly to count its calls, then once for each call failing.
  const std::vector<std::vector<std::string>> commands = {
      {"show", "ROM"},
      {"set", "ROM", "base_top_speed=1"},
      {"set", "ROM", "base_top_speed=1", "--ips", "OUT"},
      {"import", "ROM", "DOC", "--bps", "OUT"},
      {"export", "ROM", "-o", "OUT"},
  };
  const RomImage rom = makeRom();
  const std::string docPath = put("stats.json", textFile(document("\"base_top_speed\": 1")));
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> args = command;
    for (std::string& arg : args) {
      if (arg == "ROM") arg = path("game.nes");
      if (arg == "DOC") arg = docPath;
      if (arg == "OUT") arg = path("out.file");
    }
    put("game.nes", rom);
    FaultyFileIo counter;
    ASSERT_EQ(runTool(args, counter).status, 0) << args[0];
    // Removes the clean run's output, so the folder check sees only what the failing run left.
    std::filesystem::remove(path("out.file"));
    for (int op = 0; op < test::kFileOpCount; ++op) {
      for (int nth = 1; nth <= counter.calls(static_cast<FileOp>(op)); ++nth) {
        std::string label;
        for (const std::string& word : command) label += word + " ";
        SCOPED_TRACE(label + "with " + test::fileOpName(static_cast<FileOp>(op)) + " call " +
                     std::to_string(nth) + " failing");
        put("game.nes", rom);
        FaultyFileIo io({static_cast<FileOp>(op), nth, IoError::io});
        const test::RunResult run = runTool(args, io);
        EXPECT_EQ(folderContent(), (std::vector<std::string>{"game.nes", "stats.json"}));
        // Only set with ROM and one assignment, three words, writes the ROM itself; the other
        // commands write a patch or an export.
        const bool editsInPlace = command.size() == 3 && command[0] == "set";
        // The first run alone starts the journal, and flushes its folder.
        if (!io.faultHit()) {
          EXPECT_EQ(run.status, 0) << run.err;
          continue;
        }
        // An in-place set that still exits 0 after a failed call had already written the ROM: one
        // warning line, and the change lines on stdout.
        if (editsInPlace && run.status == 0) {
          // Only marking the restore point complete failed, after the ROM was written: not at
          // all, or not as far as the disk.
          EXPECT_TRUE(run.err.find("could not be marked complete") != std::string::npos ||
                      (op == static_cast<int>(FileOp::flush) &&
                       run.err.find("was marked complete, but the mark may not have reached the "
                                    "disk") != std::string::npos))
              << run.err;
          EXPECT_EQ(lineCount(run.err), 1) << run.err;
          EXPECT_NE(run.out, "");
          continue;
        }
        // Every other failed call is a failure: nonzero status and an empty stdout.
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        // A failure is one line, unless the ROM may have changed: then each stat it now holds.
        if (run.err.find("now holds:") == std::string::npos) {
          EXPECT_EQ(lineCount(run.err), 1) << run.err;
        } else {
          EXPECT_TRUE(editsInPlace);
          // The listing shows the new value 1, so the write of base_top_speed reached the file
          // before the failure.
          EXPECT_NE(run.err.find("  base_top_speed: 1\n"), std::string::npos) << run.err;
        }
        if (!editsInPlace) {
          EXPECT_TRUE(sameBytes(rom, readFile(path("game.nes"))));
        }
      }
    }
  }
}

// For each FileStatus below kFileStatusCount there is a message, and the exit code is 0 for ok and
// for no other status.
TEST(StatusText, EveryStatusHasAMessageAndOnlyOkExitsWithZero) {
  for (int s = 0; s < static_cast<int>(kFileStatusCount); ++s) {
    const auto status = static_cast<FileStatus>(s);
    EXPECT_TRUE(hasMessage(status)) << s;
    EXPECT_EQ(exitCodeFor(status) == 0, status == FileStatus::ok) << s;
  }
}

// Each document is imported in place and as an IPS patch; in place the message is preceded by the
// document's name. Duplicate keys are refused, "format" included, and a negative value is out of
// range, unlike set, which cuts -1 to 65535 with a warning.
TEST_F(ZentraxStatsTest, ImportRejectsABadDocumentAndWritesNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"malformed JSON names the line",
       "{\n  \"format\": \"zentrax-stats/1\",\n  \"stats\": {\n    \"base_top_speed\": 1,\n  "
       "}\n}\n",
       "parse error at line 5"},
      {"not an object", "[1, 2]", "the document is not a JSON object"},
      {"format missing", "{\"stats\": {}}", "\"format\" is missing"},
      {"other format", "{\"format\": \"zentrax-stats/2\", \"stats\": {}}",
       "\"format\" is \"zentrax-stats/2\""},
      {"format not a string", "{\"format\": 1, \"stats\": {}}", "\"format\" is 1"},
      {"unknown key", "{\"format\": \"zentrax-stats/1\", \"stats\": {}, \"notes\": \"\"}",
       "unknown key \"notes\""},
      {"stats missing", "{\"format\": \"zentrax-stats/1\"}", "\"stats\" is missing"},
      {"stats not an object", "{\"format\": \"zentrax-stats/1\", \"stats\": [1]}",
       "\"stats\" is not an object"},
      {"unknown stat after a good one", document("\"base_top_speed\": 1, \"motor_accel.blue\": 2"),
       "unknown stat \"motor_accel.blue\""},
      {"string value", document("\"base_top_speed\": \"5\""),
       "stat base_top_speed: \"5\" is not an integer"},
      {"fraction", document("\"ai_accel.car1.red\": 5.5"),
       "stat ai_accel.car1.red: 5.5 is not an integer"},
      {"boolean", document("\"base_top_speed\": 1, \"motor_accel.red\": true"),
       "stat motor_accel.red: true is not an integer"},
      {"byte too large", document("\"top_speed.car1.red\": 256"),
       "stat top_speed.car1.red: 256 does not fit 0..255"},
      {"word too large", document("\"tires.normal.dynafit\": 65536"),
       "stat tires.normal.dynafit: 65536 does not fit 0..65535"},
      {"motor pair too large", document("\"motor_accel.mega\": 70000"),
       "stat motor_accel.mega: 70000 does not fit 0..65535"},
      {"negative", document("\"base_top_speed\": -1"), "stat base_top_speed: -1 is out of range"},
      {"stat given twice", document("\"base_top_speed\": 1, \"base_top_speed\": 2"),
       "stat base_top_speed is given twice"},
      {"format given twice",
       "{\"format\": \"zentrax-stats/1\", \"format\": \"zentrax-stats/1\", \"stats\": {}}",
       "key \"format\" is given twice"},
  };
  const RomImage rom = makeRom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string romPath = put("game.nes", rom);
    const std::string docPath = put("stats.json", textFile(c.text));
    EXPECT_TRUE(failedWith(runTool({"import", romPath, docPath}), kExitUsage,
                           "stats.json: " + std::string(c.message)));
    EXPECT_TRUE(failedWith(runTool({"import", romPath, docPath, "--ips", path("a.ips")}),
                           kExitUsage, c.message));
    EXPECT_TRUE(sameBytes(rom, readFile(romPath)));
    EXPECT_EQ(folderContent(), (std::vector<std::string>{"game.nes", "stats.json"}));
  }
  // A missing document is unreadable, not a usage error.
  EXPECT_TRUE(failedWith(runTool({"import", path("game.nes"), path("none.json")}), kExitUnreadable,
                         "none.json: no such file"));
}

// The exported document is imported unchanged: nothing is printed, the bytes stay the same, and
// the counting FaultyFileIo shows two file opens and no writeAt, so an import with no changes
// reaches the ROM but writes nothing.
TEST_F(ZentraxStatsTest, ExportThenImportChangesNoByte) {
  const RomImage rom = makeRom();
  const std::string romPath = put("game.nes", rom);
  const test::RunResult exported = runTool({"export", romPath, "-o", path("stats.json")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "");
  FaultyFileIo io;
  const test::RunResult imported = runTool({"import", romPath, path("stats.json")}, io);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "") << "no stat changes";
  EXPECT_TRUE(sameBytes(rom, readFile(romPath)));
  // The import did reach the ROM, and wrote nothing as nothing changes.
  EXPECT_EQ(io.calls(FileOp::openFile), 2);
  EXPECT_EQ(io.calls(FileOp::writeAt), 0);

  const test::RunResult asPatch =
      runTool({"import", romPath, path("stats.json"), "--ips", path("a.ips")});
  EXPECT_EQ(asPatch.status, 0) << asPatch.err;
  // As a patch, a document with no changes writes no patch file.
  EXPECT_FALSE(std::filesystem::exists(path("a.ips")));
}

TEST_F(ZentraxStatsTest, ExportWritesTheFormatAndTheStatsOfShow) {
  const RomImage rom = makeRom();
  const std::string romPath = put("game.nes", rom);
  const test::RunResult exported = runTool({"export", romPath});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const Json json = Json::parse(exported.out);
  // Exactly two keys: "format" and "stats", the latter equal to show --json.
  EXPECT_EQ(json.size(), 2u);
  EXPECT_EQ(json["format"], "zentrax-stats/1");
  EXPECT_EQ(json["stats"], Json::parse(runTool({"show", romPath, "--json"}).out));
}

// The document names two stats; the BPS patch applied to the fixture and the in-place import must
// both give the fixture with only those bytes changed. The patch run leaves the ROM alone, and
// stdout lists the changes in table order, black (3) before gold (29), though the document gives
// gold first.
TEST_F(ZentraxStatsTest, ImportOfASubsetWritesOnlyThoseStats) {
  const RomImage rom = makeRom();
  const RomImage expected =
      withBytes(rom, {{kMotor + 2, 0x34}, {kMotor + 9, 0x12}, {kTop + 1 + 3 * 11, 77}});
  const std::string docPath = put(
      "stats.json", textFile(document("\"top_speed.car2.gold\": 77, \"motor_accel.black\": 4660")));
  const std::string romPath = put("game.nes", rom);

  const test::RunResult patch = runTool({"import", romPath, docPath, "--bps", path("a.bps")});
  ASSERT_EQ(patch.status, 0) << patch.err;
  const std::optional<RomImage> patched = test::applyBps(readFile(path("a.bps")), rom);
  ASSERT_TRUE(patched.has_value());
  EXPECT_TRUE(sameBytes(expected, *patched));
  EXPECT_TRUE(sameBytes(rom, readFile(romPath)));

  const test::RunResult inPlace = runTool({"import", romPath, docPath});
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_TRUE(sameBytes(expected, readFile(romPath)));
  const auto stats = readColumn(rom);
  EXPECT_EQ(inPlace.out, "motor_accel.black: " + std::to_string(stats[3].second) +
                             " -> 4660\ntop_speed.car2.gold: " + std::to_string(stats[29].second) +
                             " -> 77\n");
}

// -q leaves a script nothing to filter: the writing commands print nothing when they succeed.
TEST_F(ZentraxStatsTest, QuietWritersPrintNothing) {
  const RomImage rom = makeRom();
  const std::string romPath = put("game.nes", rom);
  const std::string docPath = put("stats.json", textFile(document("\"base_top_speed\": 9")));
  struct Case {
    std::vector<std::string> args;
    std::uint8_t base;  // the base top speed the file then holds
  };
  // The cases share one file, so order matters: set makes 3, import 9, the patch run leaves the
  // ROM at 9, and undo reverses the import back to 3. -q may follow the arguments and --quiet
  // precede them.
  const Case cases[] = {
      {{"set", romPath, "base_top_speed=3", "-q"}, 3},
      {{"import", "--quiet", romPath, docPath}, 9},
      {{"set", romPath, "base_top_speed=4", "--bps", path("a.bps"), "-q"}, 9},
      {{"undo", romPath, "-q"}, 3},
  };
  for (const Case& c : cases) {
    // Command and last argument label the case.
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const test::RunResult run = runTool(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(romPath)[kBase], c.base);
  }
  EXPECT_TRUE(std::filesystem::exists(path("a.bps")));
}

// Equal images exit 0 with no output, different ones exit 1 with one line per differing stat in
// table order, and any trouble exits 2 with one stderr line.
TEST_F(ZentraxStatsTest, DiffExitsLikeDiff) {
  const RomImage rom = makeRom();
  const std::string a = put("a.nes", rom);
  const std::string same = put("same.nes", rom);
  const std::string other = put("other.nes", withBytes(rom, {{kTop + 1 + 3 * 11, 77}, {kBase, 1}}));
  const std::string unknown = put("unknown.nes", makeUnknownRom());
  const auto stats = readColumn(rom);

  const test::RunResult equal = runTool({"diff", a, same});
  EXPECT_EQ(equal.status, 0);
  EXPECT_EQ(equal.out, "");

  const test::RunResult differ = runTool({"diff", a, other});
  EXPECT_EQ(differ.status, 1);
  EXPECT_EQ(differ.out, "base_top_speed: " + std::to_string(stats[0].second) +
                            " -> 1\ntop_speed.car2.gold: " + std::to_string(stats[29].second) +
                            " -> 77\n");

  EXPECT_TRUE(failedWith(runTool({"diff", a, path("none.nes")}), 2, "none.nes: no such file"));
  EXPECT_TRUE(failedWith(runTool({"diff", unknown, a}), 2, "unknown.nes: not a recognised"));
  EXPECT_TRUE(failedWith(runTool({"diff", a}), 2, "B is required"));
}

// Each command is named in the tool's help, and its own help starts with its Usage line, has an
// Example, leaves the exit statuses to the tool's help, shows none of the parser's own placeholder
// words and keeps every line under 80 characters.
TEST_F(ZentraxStatsTest, HelpForTheToolAndEachCommand) {
  const char* commands[] = {"show", "set", "export", "import", "diff", "info", "history", "undo"};
  const test::RunResult tool = runTool({"--help"});
  EXPECT_EQ(tool.status, 0);
  for (const char* command : commands) {
    EXPECT_NE(tool.out.find(command), std::string::npos) << command;
    const test::RunResult help = runTool({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_TRUE(help.out.starts_with(std::string("Usage: zentrax-stats ") + command + " "))
        << help.out;
    EXPECT_NE(help.out.find("\nExample:\n  zentrax-stats " + std::string(command) + " "),
              std::string::npos)
        << help.out;
    // The exit statuses are told once, in the tool's help.
    EXPECT_EQ(help.out.find("Exit status"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    // Placeholders a person reads, not the parser's types.
    for (const char* parserWord : {"TEXT", "REQUIRED", "{json", "Positionals"}) {
      EXPECT_EQ(help.out.find(parserWord), std::string::npos) << command << ": " << parserWord;
    }
    std::istringstream lines(help.out + tool.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LT(line.size(), 80u) << command << ": " << line;
    }
  }
  EXPECT_NE(tool.out.find("Exit status"), std::string::npos) << tool.out;
}

TEST(HelpText, EditDistanceCountsEachEditOnce) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // "shwo" is one swap of neighbours, so a swap counts as one edit; "--form" needs two insertions;
  // "" needs three; "info" and "undo" differ in two places. Each pair is checked both ways round.
  const Case cases[] = {
      {"show", "show", 0},       {"shwo", "show", 1},  // a swap of neighbours
      {"--form", "--format", 2}, {"", "set", 3},      {"motor_acel", "motor_accel", 1},
      {"info", "undo", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " " << c.a;
  }
}

// A mistyped name is named, with the nearest one when a single one is near.
TEST_F(ZentraxStatsTest, MistypedNamesAreNamedWithTheNearestOne) {
  const std::string romPath = put("game.nes", makeRom());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A suggestion is made only for a single nearest name: "top_speed.car4.gold" is one edit from
  // the car1, car2 and car3 names alike, so none is offered.
  const Case cases[] = {
      {{"--versoin"}, "unknown option \"--versoin\"; did you mean \"--version\"?"},
      {{"export", "--form", "csv", romPath},
       "unknown option \"--form\" for export; did you mean \"--format\"?"},
      {{"export", romPath, "--format=xml"}, "export: "},
      {{"show", romPath, "-x"}, "unknown option \"-x\" for show (see"},
      {{"shwo", romPath}, "unknown command \"shwo\"; did you mean \"show\"? The commands are"},
      {{"set", romPath, "motor_acel.red=1"},
       "unknown stat \"motor_acel.red\"; did you mean \"motor_accel.red\"?"},
      // Three names are as near: none is offered.
      {{"set", romPath, "top_speed.car4.gold=1"}, "unknown stat \"top_speed.car4.gold\" (see"},
      {{"show"}, "show: ROM is required (see 'zentrax-stats show --help')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const test::RunResult run = runTool(c.args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(test::lineCount(run.err), 1) << run.err;
  }
}

TEST_F(ZentraxStatsTest, HelpNamesEveryStatAndEveryExitStatus) {
  const std::vector<std::string> patterns = {"base_top_speed",   "motor_accel.M",
                                             "tires.normal.T",   "tires.yellow_ai_rare.T",
                                             "top_speed.carJ.M", "ai_accel.carJ.M"};
  for (const char* command : {"set", "import"}) {
    SCOPED_TRACE(command);
    const std::string help = runTool({command, "--help"}).out;
    const std::size_t start = help.find("Stat names:\n");
    ASSERT_NE(start, std::string::npos) << help;
    // The indented lines under the title: a name each, some with what its letters stand for.
    std::vector<std::string> names;
    std::istringstream lines(help.substr(start + std::strlen("Stat names:\n")));
    // Reads the lines under the title while they start with two spaces, taking the first word of
    // each as a name.
    for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
      std::istringstream words(line);
      names.emplace_back();
      words >> names.back();
    }
    EXPECT_EQ(names, patterns) << help;
    EXPECT_NE(help.find("M: standart red black silver gold hyper mega\n"), std::string::npos);
    EXPECT_NE(help.find("T: standart skinny nobblies dynafit scoopers\n"), std::string::npos);
    EXPECT_NE(help.find("J: 1 2 3\n"), std::string::npos);
  }

  // The exit statuses as the README states them, whatever the line breaks.
  std::string footer;
  std::istringstream words(runTool({"--help"}).out);
  // Reading word by word and joining with single spaces removes the line breaks, so the expected
  // sentence matches however the help wraps it.
  for (std::string word; words >> word;) footer += word + " ";
  EXPECT_NE(footer.find("Exit status: 0 done, 2 bad usage or rejected document, 3 file missing or "
                        "unreadable, 4 file busy, 5 not a recognised image or too short, 6 write "
                        "failed, 7 output failed, 8 undo refused: the file changed since the "
                        "restore point, 9 damaged or refused restore-point journal; diff: 0 "
                        "equal, 1 different, 2 trouble."),
            std::string::npos)
      << footer;
}

}  // namespace
}  // namespace zentrax
