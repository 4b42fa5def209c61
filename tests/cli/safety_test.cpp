// What keeps the user's values and files safe: restore points with history and undo, the outputs
// a command may and may not write, standard input and output, and the warnings of set.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>

#include "cli/status_text.h"
#include "cli_fixture.h"
#include "document/stats_document.h"
#include "io/file_io.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::kBase;
using test::kTop;
using test::makeRom;
using test::readFile;
using test::runTool;
using test::sameBytes;
using test::TempDir;
using test::writeFile;

using SafetyTest = test::CliTest;

// Wraps stat members, given as ready JSON text such as "\"base_top_speed\": 7", in an object with
// format "zentrax-stats/1", the smallest document import accepts here; the text goes in verbatim,
// so a stray comma in it makes a malformed document.
std::string document(const std::string& stats) {
  return "{\"format\": \"zentrax-stats/1\", \"stats\": {" + stats + "}}";
}

// Each run records a restore point: set is point 1, import is point 2. history lists the newest
// first. Each undo reverses the newest point not yet undone and is itself recorded, as points 3
// and 4, which the later listing shows together with the "(undone by point N)" marks on the
// entries they reversed. A third undo finds nothing left, says so on stderr and still exits 0.
TEST_F(SafetyTest, UndoWalksBackThroughTheWritesOfEarlierRuns) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  // The restore point keeps the value base_top_speed had before, so the history line for this set
  // is built from the fixture's byte at kBase rather than from a literal.
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=5", "top_speed.car1.red=6"}).status, 0);
  // The image the first undo must bring back, byte for byte.
  const RomImage afterFirst = readFile(rom);
  const std::string doc = put("stats.json", document("\"base_top_speed\": 7"));
  ASSERT_EQ(runTool({"import", rom, doc}).status, 0);

  const test::RunResult history = runTool({"history", rom});
  ASSERT_EQ(history.status, 0) << history.err;
  // The two offsets give the listing order: point 2 has to be found before point 1.
  const std::size_t second = history.out.find("point 2  ");
  const std::size_t first = history.out.find("point 1  ");
  ASSERT_NE(second, std::string::npos) << history.out;
  EXPECT_LT(second, first) << "newest first: " << history.out;
  EXPECT_NE(history.out.find("zentrax-stats  import\n    base_top_speed: 5 -> 7\n"),
            std::string::npos)
      << history.out;
  EXPECT_NE(history.out.find("zentrax-stats  set\n    base_top_speed: " +
                             std::to_string(original[kBase]) + " -> 5\n"),
            std::string::npos)
      << history.out;

  // The first undo reverses point 2, the import, printing its change back (7 -> 5) and the point
  // it undid.
  const test::RunResult undo = runTool({"undo", rom});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, "base_top_speed: 7 -> 5\nundid restore point 2\n");
  EXPECT_TRUE(sameBytes(afterFirst, readFile(rom)));
  // The second undo reverses point 1 and returns the fixture's own bytes.
  EXPECT_EQ(runTool({"undo", rom}).status, 0);
  EXPECT_TRUE(sameBytes(original, readFile(rom)));

  const test::RunResult nothing = runTool({"undo", rom});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_EQ(nothing.err, "zentrax-stats: " + rom + ": nothing to undo\n");
  EXPECT_TRUE(sameBytes(original, readFile(rom)));

  // The undos are points too: point 3 undid 2 and point 4 undid 1, and the entries they reversed
  // now carry those marks.
  const std::string listed = runTool({"history", rom}).out;
  EXPECT_NE(listed.find("zentrax-stats  undo of point 2\n    base_top_speed: 7 -> 5\n"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("import  (undone by point 3)"), std::string::npos) << listed;
  EXPECT_NE(listed.find("set  (undone by point 4)"), std::string::npos) << listed;
}

// Point 1 records base_top_speed as 20; the second set moves it to 30 with no point, so the file
// no longer holds what point 1 wrote. undo then exits kExitConflict, writes nothing and lists only
// the stats that differ: base_top_speed, but not top_speed.car1.red, which still holds 21. With
// --force the fixture's values come back anyway.
TEST_F(SafetyTest, UndoOverALaterChangeRefusesUnlessForced) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=20", "top_speed.car1.red=21"}).status, 0);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=30", "--no-restore-point"}).status, 0);
  const RomImage changed = readFile(rom);

  const test::RunResult refused = runTool({"undo", rom});
  EXPECT_EQ(refused.status, kExitConflict);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("changed since restore point 1; nothing was written"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("\n  base_top_speed: expected 20, found 30\n"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("top_speed.car1.red"), std::string::npos) << "it did not change";
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_TRUE(sameBytes(changed, readFile(rom)));

  const test::RunResult forced = runTool({"undo", rom, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(sameBytes(original, readFile(rom)));
}

// Every write at an offset after the first fails: the second table's write, and the rollback of
// the first.
class WritesOnce final : public ForwardingFileIo {
 public:
  WritesOnce() : ForwardingFileIo(systemFileIo()) {}
  // Counts every writeAt call; the first goes through to the system, every later one returns an io
  // failure without writing. The cast fills only the IoResult part of the result.
  TransferResult writeAt(FileHandle file, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    // Pre-increment: call 1 sees writes_ == 1 and passes, call 2 sees 2 and fails.
    if (++writes_ > 1) {
      TransferResult failed;
      static_cast<IoResult&>(failed) = failure(IoError::io);
      return failed;
    }
    return ForwardingFileIo::writeAt(file, offset, bytes);
  }

 private:
  // Counts for the life of the object, so one object serves exactly one run.
  int writes_ = 0;
};

// The first stat's write lands, the second fails, and so does the write that would put the first
// back, so the file is left half-changed. stderr gives the failure, lists each stat the file now
// holds and points to undo of restore point 1; history marks that point "(interrupted)", and undo,
// run with the real file I/O, restores the fixture.
TEST_F(SafetyTest, AFailedRollbackNamesWhatTheFileHoldsAndUndoFinishesTheJob) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  WritesOnce io;
  const test::RunResult run = runTool({"set", rom, "base_top_speed=1", "ai_accel.car1.red=2"}, io);
  EXPECT_EQ(run.status, kExitWriteFailed);
  EXPECT_EQ(run.out, "");
  // ai_accel values are little-endian words: shift binds tighter than |, so this is low | high <<
  // 8, and bytes 0x34, 0x12 would read 0x1234 = 4660. The untouched value of the second stat shows
  // the failed write changed nothing.
  EXPECT_EQ(run.err, "zentrax-stats: " + rom +
                         ": write failed: " + systemFileIo().failure(IoError::io).message + "\n" +
                         "zentrax-stats: " + rom + " now holds:\n  base_top_speed: 1\n" +
                         "  ai_accel.car1.red: " +
                         std::to_string(original[test::kAi + 2] | original[test::kAi + 3] << 8) +
                         "\nzentrax-stats: 'zentrax-stats undo " + rom +
                         "' puts back the values from before (restore point 1)\n");
  EXPECT_NE(runTool({"history", rom}).out.find("(interrupted)"), std::string::npos);
  const test::RunResult undo = runTool({"undo", rom});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(sameBytes(original, readFile(rom)));
}

// With --no-restore-point on both set and import, history lists no points and undo has nothing to
// undo, so the import's 9 stays. history on a file that does not exist fails with kExitUnreadable
// instead of listing no points.
TEST_F(SafetyTest, NoRestorePointRecordsNothing) {
  const std::string rom = put("game.nes", makeRom());
  const std::string doc = put("stats.json", document("\"base_top_speed\": 9"));
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=1", "--no-restore-point"}).status, 0);
  ASSERT_EQ(runTool({"import", rom, doc, "--no-restore-point"}).status, 0);
  const test::RunResult history = runTool({"history", rom});
  EXPECT_EQ(history.status, 0);
  EXPECT_EQ(history.out, rom + ": no restore points\n");
  EXPECT_EQ(runTool({"undo", rom}).err, "zentrax-stats: " + rom + ": nothing to undo\n");
  EXPECT_EQ(readFile(rom)[kBase], 9);

  const test::RunResult missing = runTool({"history", path("nothing.nes")});
  EXPECT_EQ(missing.status, kExitUnreadable);
  EXPECT_NE(missing.err.find("nothing.nes: no such file"), std::string::npos) << missing.err;
}

// Each case makes an output target beside the inputs, runs a command writing to it and checks
// status and stderr. In every case the ROM and the document stay as they were; a failed output
// leaves the target's permissions unchanged, and the one successful file case writes through a
// symbolic link to target.json.
TEST_F(SafetyTest, OutputTargets) {
  struct Case {
    const char* name;
    // Makes the target next to game.nes and stats.json; returns its name.
    std::function<std::string(SafetyTest&)> make;
    std::vector<std::string> args;  // ROM, DOC and OUT stand for the files
    int status;
    const char* message;  // on stderr, or nullptr when none
  };
  // Makes the output a second name of an existing input, so a check by name alone would not see
  // that the output is the input. The input must exist before the maker runs.
  auto hardLink = [](const std::string& to) {
    return [to](SafetyTest& t) {
      std::filesystem::create_hard_link(t.path(to), t.path("out"));
      return t.path("out");
    };
  };
#ifndef _WIN32
  auto symlink = [](const std::string& to) {
    return [to](SafetyTest& t) {
      std::filesystem::create_symlink(t.path(to), t.path("out"));
      return t.path("out");
    };
  };
#endif
  const Case cases[] = {
  // FIFOs and symbolic links are POSIX's; Windows has neither as users meet them.
#ifndef _WIN32
      {"FIFO without a reader",
       [](SafetyTest& t) {
         // A FIFO no program has opened for reading; export must fail with kExitOutputFailed and
         // say why.
         EXPECT_EQ(::mkfifo(t.path("out").c_str(), 0600), 0);
         return t.path("out");
       },
       {"export", "ROM", "-o", "OUT"},
       kExitOutputFailed,
       "no program reads from this FIFO"},
      {"symlink to a file: its target is replaced",
       [](SafetyTest& t) {
         // target.json holds "old" beforehand; after export the link is still a link and
         // target.json holds the exported text.
         t.put("target.json", std::string("old"));
         std::filesystem::create_symlink(t.path("target.json"), t.path("out"));
         return t.path("out");
       },
       {"export", "ROM", "-o", "OUT"},
       kExitOk,
       nullptr},
#endif
      {"read-only file",
       [](SafetyTest& t) {
         t.put("out", std::string("old"));
         // Leaves only the owner's read permission, so opening for writing is refused; the
         // clearing loop gives the write permission back so the file can be removed.
         std::filesystem::permissions(t.path("out"), std::filesystem::perms::owner_read);
         return t.path("out");
       },
       {"export", "ROM", "-o", "OUT"},
       kExitOutputFailed,
       "access denied"},
      {"the ROM by hard link",
       hardLink("game.nes"),
       {"set", "ROM", "base_top_speed=1", "--ips", "OUT"},
       kExitOutputFailed,
       "the output is the same file as an input"},
#ifndef _WIN32
      {"the ROM by symlink",
       symlink("game.nes"),
       {"export", "ROM", "-o", "OUT"},
       kExitOutputFailed,
       "the output is the same file as an input"},
#endif
      {"the document by hard link",
       hardLink("stats.json"),
       {"import", "ROM", "DOC", "--bps", "OUT"},
       kExitOutputFailed,
       "the output is the same file as an input"},
#ifndef _WIN32
      {"the document by symlink",
       symlink("stats.json"),
       {"import", "ROM", "DOC", "--ips", "OUT"},
       kExitOutputFailed,
       "the output is the same file as an input"},
#endif
      {"standard output",
       [](SafetyTest&) { return std::string("-"); },
       {"export", "ROM", "-o", "OUT"},
       kExitOk,
       nullptr},
  };
  const RomImage rom = makeRom();
  const std::string docText = document("\"base_top_speed\": 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears every entry the case before left behind, links and the FIFO included.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      // Each case starts from an empty folder. Windows removes no read-only file.
      std::error_code ignored;  // a link to nowhere has no permissions to change
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ignored);
      std::filesystem::remove_all(entry.path());
    }
    const std::string romPath = put("game.nes", rom);
    const std::string docPath = put("stats.json", docText);
    // Runs after game.nes and stats.json are written, since the link makers need their targets to
    // exist.
    const std::string out = c.make(*this);
    std::vector<std::string> args = c.args;
    // Replaces the placeholders with the paths of this case; other arguments pass as given.
    for (std::string& arg : args) {
      if (arg == "ROM") arg = romPath;
      if (arg == "DOC") arg = docPath;
      if (arg == "OUT") arg = out;
    }
    std::error_code ec;
    // Permissions before the run, for the comparison after a failure; with the error_code form a
    // missing path gives no exception.
    const auto before = std::filesystem::status(out, ec).permissions();
    const test::RunResult run = runTool(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.message) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(sameBytes(rom, readFile(romPath)));
    // The document is checked by size only.
    EXPECT_EQ(readFile(docPath).size(), docText.size());
    if (out == "-") {
      // rfind with position 0 is a starts-with test: stdout must begin with the exported JSON.
      EXPECT_EQ(run.out.rfind("{\n  \"format\": \"zentrax-stats/1\"", 0), 0u) << run.out;
    } else if (c.status != kExitOk) {
      EXPECT_EQ(std::filesystem::status(out, ec).permissions(), before);
    } else {
      // The remaining successful case is the symbolic link: the export went into target.json,
      // whose size equals that of a plain export to stdout.
      EXPECT_TRUE(std::filesystem::is_symlink(out));
      EXPECT_EQ(readFile(path("target.json")).size(), runTool({"export", romPath}).out.size());
    }
  }
}

// Output failure is kExitOutputFailed. set still writes the ROM and says the change was made; a
// failure that comes before any output keeps its own status.
TEST_F(SafetyTest, AFailedStandardOutputExitsSeven) {
  const std::string rom = put("game.nes", makeRom());
  const test::RunResult show = test::runToolWithFailingOutput({"show", rom});
  EXPECT_EQ(show.status, kExitOutputFailed);
  EXPECT_EQ(show.err, "zentrax-stats: cannot write to standard output\n");

  const test::RunResult set = test::runToolWithFailingOutput({"set", rom, "base_top_speed=3"});
  EXPECT_EQ(set.status, kExitOutputFailed);
  EXPECT_EQ(set.err,
            "zentrax-stats: cannot write to standard output; the change to the file was made\n");
  EXPECT_EQ(readFile(rom)[kBase], 3);

  // Failures keep their own status.
  EXPECT_EQ(test::runToolWithFailingOutput({"show", path("nothing.nes")}).status, kExitUnreadable);
}

// "-" as the document name reads it from standard input. The ROM is written back before each case,
// so every rejection is checked against the fixture.
TEST_F(SafetyTest, ImportReadsTheDocumentFromStandardInput) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  struct Case {
    const char* name;
    std::string input;
    int status;
    const char* message;  // on stderr, or nullptr
  };
  const Case cases[] = {
      {"a document", document("\"top_speed.car1.red\": 77"), kExitOk, nullptr},
      {"nothing", "", kExitUsage, "standard input: the document is empty; nothing written"},
      {"malformed", "{", kExitUsage, "standard input: parse error"},
      {"over the size limit", std::string(kMaxDocumentSize + 1, ' '), kExitUsage,
       "standard input: the document is larger than 1048576 bytes; nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(rom, original);
    const test::RunResult run = test::runToolWithInput({"import", rom, "-"}, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.message) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_TRUE(sameBytes(original, readFile(rom)));
    } else {
      // top_speed records are three bytes with the stat in the middle one, at kTop + 1 + 3 *
      // index; car1.red is index 1, so kTop + 4.
      EXPECT_EQ(readFile(rom)[kTop + 1 + 3], 77) << run.err;
    }
  }
}

// Each expected value is the typed number modulo the slot's range: 300 mod 256 = 44; 10^20 − 1 =
// 2^20·5^20 − 1 leaves 255 mod 256; 2^64 and $10000000000000000 (16^16 = 2^64) leave 0; −1 gives
// 65535 in a word. "-0" and values within range give no warning.
TEST_F(SafetyTest, SetWarnsWhenTheNumberAsTypedDoesNotFit) {
  struct Case {
    const char* text;
    const char* stat;
    const char* warning;  // nullptr for none
  };
  const Case cases[] = {
      {"300", "base_top_speed", "base_top_speed: \"300\" does not fit 0..255; 44 is written"},
      {"99999999999999999999", "base_top_speed",
       "base_top_speed: \"99999999999999999999\" does not fit 0..255; 255 is written"},
      // 2^64 wraps to 0, which fits: the warning goes by the number typed.
      {"18446744073709551616", "tires.normal.skinny",
       "tires.normal.skinny: \"18446744073709551616\" does not fit 0..65535; 0 is written"},
      {"$10000000000000000", "base_top_speed",
       "base_top_speed: \"$10000000000000000\" does not fit 0..255; 0 is written"},
      {"-1", "ai_accel.car1.red",
       "ai_accel.car1.red: \"-1\" does not fit 0..65535; 65535 is written"},
      {"255", "base_top_speed", nullptr},
      {"$FFFF", "motor_accel.red", nullptr},
      {"-0", "base_top_speed", nullptr},
  };
  const std::string rom = put("game.nes", makeRom());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const test::RunResult run = runTool({"set", rom, std::string(c.stat) + "=" + c.text});
    EXPECT_EQ(run.status, 0) << run.err;
    // A warning is exactly one stderr line with the tool's warning prefix; no warning means stderr
    // is empty.
    EXPECT_EQ(run.err, c.warning ? std::string("zentrax-stats: warning: ") + c.warning + "\n" : "");
  }
}

}  // namespace
}  // namespace zentrax
