// The restore-point journal as the user meets it through zentrax-stats: damaged journals, one
// history for every name of a file, another file at a ROM's path, a hostile state folder and
// several writers at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli/status_text.h"
#include "cli_fixture.h"
#include "io/restore_points.h"
#include "rom_fixture.h"
#include "stats/journal_record.h"

namespace zentrax {
namespace {

using test::kBase;
using test::makeRom;
using test::readFile;
using test::runTool;
using test::sameBytes;
using test::TempDir;

// A byte among the stats that is none: the first of a top speed record.
const std::uint32_t kBetween = kRecognisedLayout.topSpeed;

// Reads the whole file in binary mode, so a journal comes back byte for byte with every line break
// kept.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates or truncates the file and writes the text verbatim; the tests use it to put a damaged
// journal or a hand-written old history where the tool will read it.
void spill(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A state folder of the test's own.
class JournalTest : public test::CliTest {
 protected:
  // Saves the caller's XDG_STATE_HOME before pointing it at state_, so every tool run and every
  // RestorePointStore::fromEnvironment in the test resolves journals inside the temporary folder.
  JournalTest() {
    if (const char* value = std::getenv("XDG_STATE_HOME")) previous_ = value;
    ::setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
  }
  // Puts back the value the constructor saved, so later tests in the process see the caller's
  // state folder again.
  ~JournalTest() override { ::setenv("XDG_STATE_HOME", previous_.c_str(), 1); }

  // Computes the journal path the same way the tool does, from the environment's store and romKey
  // of the ROM, so tests can damage or plant that exact file and match it in error messages.
  std::filesystem::path journalOf(const std::string& rom) const {
    return RestorePointStore::fromEnvironment(systemFileIo())
        .historyFile(romKey(rom, systemFileIo()));
  }

  // Declared before previous_ and built before the constructor body runs, which already reads
  // state_.path().
  TempDir state_;
  std::string previous_;
};

// Journal lines, each without its line break.
std::vector<std::string> linesOf(const std::string& text) {
  // getline drops each '\n' and yields no empty last element for a trailing break: "a\nb\n" gives
  // {"a", "b"}.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ends every line, the last one included, with "\n", so linesOf followed by joined gives back a
// journal that ended in a line break.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The body of a sealed record, to change and seal again.
std::string bodyOf(const std::string& line) {
  // Cuts at the last " #", dropping the seal so the body can be edited and passed to sealedRecord
  // again; a line without " #" comes back whole, since substr takes npos as "to the end".
  return line.substr(0, line.rfind(" #"));
}

// Only the first match is replaced; a missing match is a non-fatal failure that returns the text
// unchanged, so the case runs on and its later expectations show what followed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each case makes two restore points through two real set runs, damages the journal text, then
// checks history's exit status and the journal line it names, and undo's status and the ROM's
// bytes.
TEST_F(JournalTest, DamagedJournalsAreNamedByHistoryAndRefusedByUndo) {
  // Two points: lines 1-2 are point 1 (set base_top_speed=5), lines 3-4 point 2 (=6).
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(std::vector<std::string>)> damage;
    // Expected exit status of history on the damaged journal.
    int historyStatus;
    int damagedLine;  // the line history names, 0 for none
    // Expected exit status of a plain undo.
    int undoStatus;
    bool undoes;  // undo reverts point 2
  };
  const std::vector<Case> cases = {
      {"unknown stat",
       [](auto lines) {
         lines[2] = sealedRecord(replaced(bodyOf(lines[2]), "base_top_speed=", "top_speed.car9="));
         return lines;
       },
       kExitDamagedHistory, 3, kExitDamagedHistory, false},
      {"value out of range",
       [](auto lines) {
         // ">6" is the new value in the record; resealed, so only the range rule can reject it.
         lines[2] = sealedRecord(replaced(bodyOf(lines[2]), ">6", ">300"));
         return lines;
       },
       kExitDamagedHistory, 3, kExitDamagedHistory, false},
      {"bad checksum",
       [](auto lines) {
         // Not sealed again: the body changes while the seal stays, so the checksum no longer
         // matches.
         lines[2] = replaced(lines[2], ">6", ">7");
         return lines;
       },
       kExitDamagedHistory, 3, kExitDamagedHistory, false},
      {"record cut in the middle",
       [](auto lines) {
         lines[2].resize(lines[2].size() / 2);
         return lines;
       },
       kExitDamagedHistory, 3, kExitDamagedHistory, false},
      {"duplicate point number",
       [](auto lines) {
         lines.push_back(lines[0]);
         return lines;
       },
       kExitDamagedHistory, 5, kExitDamagedHistory, false},
      {"number past 2^31",
       [](auto lines) {
         lines.push_back(sealedRecord(replaced(bodyOf(lines[2]), "begin 2 ", "begin 2147483648 ")));
         return lines;
       },
       kExitDamagedHistory, 5, kExitDamagedHistory, false},
      {"end without a begin",
       [](auto lines) {
         lines.push_back(sealedRecord(replaced(bodyOf(lines[3]), "end 2 ", "end 7 ")));
         return lines;
       },
       kExitDamagedHistory, 5, kExitDamagedHistory, false},
      // Older than the point undo reverts: history names it, undo goes ahead.
      {"damage before the newest point",
       [](auto lines) {
         // Changes point 1's closing line without resealing; point 2, the one undo reverts, is
         // intact, so undo succeeds and leaves afterFirst.
         lines[1] = replaced(lines[1], "complete", "completed");
         return lines;
       },
       kExitDamagedHistory, 2, kExitOk, true},
      // A crash while appending: the cut record was never acted on; no damage.
      {"cut tail",
       [](auto lines) {
         // Cuts point 2's closing line to 10 characters, and the loop below also drops the final
         // line break, so the journal ends mid-record; undo still reverts point 2 to afterFirst.
         lines[3].resize(10);
         return lines;
       },
       kExitOk, 0, kExitOk, true},
  };
  // Each case starts from an empty state folder and a fresh ROM, so no journal of an earlier case
  // is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(state_.path() / "zentrax");
    const RomImage original = makeRom();
    const std::string rom = put("game.nes", original);
    ASSERT_EQ(runTool({"set", rom, "base_top_speed=5"}).status, 0);
    const RomImage afterFirst = readFile(rom);
    ASSERT_EQ(runTool({"set", rom, "base_top_speed=6"}).status, 0);
    const RomImage afterSecond = readFile(rom);
    const std::filesystem::path journal = journalOf(rom);
    std::string text = joined(c.damage(linesOf(slurp(journal))));
    // joined always ends the text with a line break; only "cut tail" must end inside a record.
    if (std::string(c.name) == "cut tail") text.pop_back();
    spill(journal, text);

    const test::RunResult history = runTool({"history", rom});
    EXPECT_EQ(history.status, c.historyStatus) << history.err;
    // Damage is reported as "journal:line: " on stderr; for "unknown stat" that is the journal
    // path followed by ":3: ".
    if (c.damagedLine != 0) {
      EXPECT_NE(history.err.find(journal.string() + ":" + std::to_string(c.damagedLine) + ": "),
                std::string::npos)
          << history.err;
    } else {
      EXPECT_EQ(history.err, "");
    }
    // The two spaces after the number keep "point 1" from also matching "point 10" and up.
    EXPECT_NE(history.out.find("point 1  "), std::string::npos) << "what can be read is shown";

    const test::RunResult undo = runTool({"undo", rom});
    EXPECT_EQ(undo.status, c.undoStatus) << undo.err;
    // The ROM either holds afterFirst, with point 2 reverted, or is left as afterSecond,
    // untouched.
    EXPECT_TRUE(sameBytes(c.undoes ? afterFirst : afterSecond, readFile(rom)));
    if (!c.undoes) {
      EXPECT_NE(undo.err.find("nothing was written"), std::string::npos) << undo.err;
      // --force overrides a changed file, never a damaged history.
      EXPECT_EQ(runTool({"undo", rom, "--force"}).status, kExitDamagedHistory);
      EXPECT_TRUE(sameBytes(afterSecond, readFile(rom)));
    }
  }
}

// A hard link and a symlink give one file three names; sets through each name add to one shared
// history, three points with no fourth.
TEST_F(JournalTest, HardLinksAndSymlinksShareOneHistory) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  const std::string hard = path("hard.nes");
  const std::string soft = path("soft.nes");
  std::filesystem::create_hard_link(rom, hard);
  std::filesystem::create_symlink(rom, soft);

  ASSERT_EQ(runTool({"set", hard, "base_top_speed=5"}).status, 0);
  ASSERT_EQ(runTool({"set", soft, "base_top_speed=6"}).status, 0);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=7"}).status, 0);
  const test::RunResult history = runTool({"history", soft});
  EXPECT_NE(history.out.find("point 3  "), std::string::npos) << history.out;
  // Each point keeps the name it was made by.
  EXPECT_EQ(history.out.find("point 4  "), std::string::npos) << history.out;

  // Undo through each name walks back 7, 6, then 5 to the original bytes, whichever name made the
  // point.
  EXPECT_EQ(runTool({"undo", rom}).status, 0);
  EXPECT_EQ(runTool({"undo", hard}).status, 0);
  EXPECT_EQ(runTool({"undo", soft}).status, 0);
  EXPECT_TRUE(sameBytes(original, readFile(rom)));
  // A fourth undo has nothing left, and the message names the path as it was given, the hard
  // link's.
  EXPECT_EQ(runTool({"undo", hard}).err, "zentrax-stats: " + hard + ": nothing to undo\n");
}

// First the same file is changed outside its stats in place; then another file with the point's
// own bytes is moved to the path.
TEST_F(JournalTest, AnotherFileAtTheRomsPathIsNotUndone) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=5"}).status, 0);
  const RomImage changed = readFile(rom);

  // The same file changed outside its stats, next to them: refused unless forced.
  RomImage edited = changed;
  // Flips the lowest bit of the byte at kBetween.
  edited[kBetween] ^= 0x01;
  {
    // Opening with in|out keeps the existing bytes and the same file, rewriting just the one byte.
    std::fstream file(rom, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(kBetween);
    file.put(static_cast<char>(edited[kBetween]));
  }
  ASSERT_TRUE(sameBytes(edited, readFile(rom)));
  const test::RunResult refused = runTool({"undo", rom});
  EXPECT_EQ(refused.status, kExitConflict);
  EXPECT_NE(refused.err.find("not the file restore point 1 was made on"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(sameBytes(edited, readFile(rom)));

  // Another file moved to the path: the points of the path were made on the one before.
  const std::string other = put("other.nes", changed);
  std::filesystem::rename(other, rom);
  const test::RunResult replaced = runTool({"undo", rom});
  EXPECT_EQ(replaced.status, kExitConflict);
  EXPECT_NE(replaced.err.find("were made on another file"), std::string::npos) << replaced.err;
  // The refusal names the journal and how to go on anyway.
  EXPECT_NE(replaced.err.find(".journal"), std::string::npos) << replaced.err;
  EXPECT_NE(replaced.err.find("--force"), std::string::npos) << replaced.err;
  EXPECT_TRUE(sameBytes(changed, readFile(rom)));
  // Forced: that point undone onto this file, recorded in this file's journal as values set,
  // which an undo of this file reverts.
  EXPECT_EQ(runTool({"undo", rom, "--force"}).status, 0);
  EXPECT_TRUE(sameBytes(original, readFile(rom)));
  const test::RunResult history = runTool({"history", rom});
  EXPECT_EQ(history.status, 0) << history.err;
  // The forced undo is recorded as point 1 of the new file's own journal.
  EXPECT_NE(history.out.find("point 1  "), std::string::npos) << history.out;
  // Undoing that recorded point brings back the bytes the file had before the forced undo.
  EXPECT_EQ(runTool({"undo", rom}).status, 0);
  EXPECT_TRUE(sameBytes(changed, readFile(rom)));
}

// The replaced file's points were all undone, and elsewhere.nes keeps a pending point of its own;
// neither counts, so undo reports only "nothing to undo" and exits 0.
TEST_F(JournalTest, AReplacedFileWithNothingLeftToUndoIsNotReported) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=5"}).status, 0);
  ASSERT_EQ(runTool({"undo", rom}).status, 0);
  // The one before has every point undone; another path's journal is no concern either.
  const std::string elsewhere = put("elsewhere.nes", original);
  ASSERT_EQ(runTool({"set", elsewhere, "base_top_speed=5"}).status, 0);
  // rename puts a new file at the ROM's path, so the journal of that path now belongs to another
  // file.
  std::filesystem::rename(put("other.nes", original), rom);
  const test::RunResult nothing = runTool({"undo", rom});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_EQ(nothing.err, "zentrax-stats: " + rom + ": nothing to undo\n");
}

// With --no-restore-point the ROM reaches 5, then 6, with no points of its own, so only the
// old-format history, imported by the next set that makes a point, describes those steps.
TEST_F(JournalTest, ThePreviousVersionsHistoryIsCarriedIntoANewJournalOnce) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  const int speed = *findStat("base_top_speed");
  // The decoded current value of the original, so point 3's "was -> 5" matches the bytes the ROM
  // really had.
  const std::string was = std::to_string(decode(original, kRecognisedLayout)[speed]);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=5", "--no-restore-point"}).status, 0);
  const RomImage afterFive = readFile(rom);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=6", "--no-restore-point"}).status, 0);
  const RomImage afterSix = readFile(rom);

  // As the previous version left it: point 4 names no stat of ours, so it is left out.
  const auto point = [&](int number, const std::string& change) {
    return "\npoint " + std::to_string(number) + "\nrom: " + rom +
           "\ntime: 2026-01-02T03:04:05Z\nprogram: zentrax-stats\nkind: set\nstate: complete\n" +
           change + "\n";
  };
  // The old history sits in the zentrax folder under a name from previousHistoryName of the ROM's
  // canonical path.
  const std::filesystem::path old = std::filesystem::path(state_.path()) / "zentrax" /
                                    previousHistoryName(std::filesystem::canonical(rom).string());
  std::filesystem::create_directories(old.parent_path());
  spill(old, "# zentrax restore points of one ROM, oldest first\n" +
                 point(3, "base_top_speed: " + was + " -> 5") + point(4, "no_such_stat: 1 -> 2") +
                 point(5, "base_top_speed: 5 -> 6"));

  const test::RunResult set = runTool({"set", rom, "base_top_speed=7"});
  ASSERT_EQ(set.status, 0) << set.err;
  // Point 4's "no_such_stat" line is the one line that cannot be read; the set still exits 0.
  EXPECT_NE(set.err.find(old.string() + ": 1 lines of this history could not be read"),
            std::string::npos)
      << set.err;
  // After the import the old file is renamed with ".imported" appended, and the original name is
  // gone.
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_TRUE(std::filesystem::exists(old.string() + ".imported"));
  const test::RunResult history = runTool({"history", rom});
  EXPECT_EQ(history.status, 0) << history.err;
  // The new set becomes point 6, after the imported 5; imported points keep their numbers and the
  // time they had.
  for (const char* shown : {"point 6  ", "point 5  2026-01-02T03:04:05Z", "point 3  "}) {
    EXPECT_NE(history.out.find(shown), std::string::npos) << shown << "\n" << history.out;
  }
  EXPECT_EQ(history.out.find("point 4  "), std::string::npos) << history.out;

  // Read once: put back, it is not carried over again.
  std::filesystem::copy_file(old.string() + ".imported", old);
  ASSERT_EQ(runTool({"undo", rom}).status, 0);
  EXPECT_TRUE(sameBytes(afterSix, readFile(rom)));
  // Still there, because no write imported it this time.
  EXPECT_TRUE(std::filesystem::exists(old));
  ASSERT_EQ(runTool({"undo", rom}).status, 0);
  EXPECT_TRUE(sameBytes(afterFive, readFile(rom)));
  ASSERT_EQ(runTool({"undo", rom}).status, 0);
  EXPECT_TRUE(sameBytes(original, readFile(rom)));
}

// The old history is named after the first name's canonical path, yet is found through a hard
// link; history only reads it, and the undo, a write, imports it.
TEST_F(JournalTest, ThePreviousVersionsHistoryIsSeenBeforeAWriteAndThroughAnyName) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=5", "--no-restore-point"}).status, 0);
  const std::filesystem::path old = std::filesystem::path(state_.path()) / "zentrax" /
                                    previousHistoryName(std::filesystem::canonical(rom).string());
  std::filesystem::create_directories(old.parent_path());
  const std::string was =
      std::to_string(decode(original, kRecognisedLayout)[*findStat("base_top_speed")]);
  // A block with no header comment and no leading blank line is accepted too.
  spill(old, "point 3\nrom: " + rom +
                 "\ntime: 2026-01-02T03:04:05Z\nprogram: zentrax-stats\nkind: set\n"
                 "state: complete\nbase_top_speed: " +
                 was + " -> 5\n");
  // Another name of the file: the history was kept under the first one's.
  const std::string link = path("linked.nes");
  std::filesystem::create_hard_link(rom, link);

  const test::RunResult history = runTool({"history", link});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("point 3  2026-01-02T03:04:05Z"), std::string::npos) << history.out;
  EXPECT_TRUE(std::filesystem::exists(old)) << "only read, until a write carries it over";
  ASSERT_EQ(runTool({"undo", link}).status, 0);
  EXPECT_TRUE(sameBytes(original, readFile(rom)));
  // The undo imported the old history and moved it away; the undo itself is recorded as point 4.
  EXPECT_FALSE(std::filesystem::exists(old));
  const test::RunResult after = runTool({"history", rom});
  EXPECT_NE(after.out.find("point 4  "), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("undo of point 3"), std::string::npos) << after.out;
}

// The ROM is rewritten in place with one byte flipped outside the stats, so undo refuses and
// --force goes ahead.
TEST_F(JournalTest, ForceUndoesIntoAFileChangedOutsideItsStats) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  ASSERT_EQ(runTool({"set", rom, "base_top_speed=5"}).status, 0);
  RomImage edited = readFile(rom);
  edited[kBetween] ^= 0x01;
  put("game.nes", edited);  // rewritten in place: the same inode
  EXPECT_EQ(runTool({"undo", rom}).status, kExitConflict);
  EXPECT_EQ(runTool({"undo", rom, "--force"}).status, 0);
  // The forced undo restores only the stat bytes and keeps the outside edit: the result is the
  // original with the kBetween byte still flipped.
  RomImage expected = original;
  expected[kBetween] ^= 0x01;
  EXPECT_TRUE(sameBytes(expected, readFile(rom)));
}

// Each case plants something at the journal path that is not a regular file of the user's own with
// one name; every command must fail with kExitDamagedHistory and "path: reason" and touch neither
// the ROM nor the spare file.
TEST_F(JournalTest, AnythingButAFileOfOurOwnAtTheJournalsPathIsRefusedAtOnce) {
  struct Case {
    const char* name;
    std::function<bool(const std::filesystem::path& journal, const std::filesystem::path& spare)>
        plant;  // false when it cannot be planted here
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"FIFO", [](const auto& j, const auto&) { return ::mkfifo(j.c_str(), 0600) == 0; },
       "not a regular file"},
      {"symlink to a file",
       [](const auto& j, const auto& spare) {
         std::filesystem::create_symlink(spare, j);
         return true;
       },
       "not a regular file"},
      {"directory", [](const auto& j, const auto&) { return std::filesystem::create_directory(j); },
       "not a regular file"},
      {"device",
       [](const auto& j, const auto&) {
         // Making a character device usually needs privileges; when mknod fails the case is
         // skipped.
         return ::mknod(j.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       },
       "not a regular file"},
      {"hard link of another file",
       [](const auto& j, const auto& spare) {
         // The spare file gains a second name, so the planted journal has a link count of 2.
         std::filesystem::create_hard_link(spare, j);
         return true;
       },
       "has other names"},
      {"file of another user",
       [](const auto& j, const auto&) {
         spill(j, "");
         // Changing the owner to another uid succeeds only as root, so other runs skip the case.
         return ::geteuid() == 0 && ::chown(j.c_str(), 12345, 12345) == 0;
       },
       "owned by another user"},
  };
  // Either segment: the one before is read back by every undo, so a write whose point could
  // never be read is not made.
  for (const bool older : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(older ? "segment before" : "current segment");
      const std::filesystem::path folder = state_.path() / "zentrax";
      // A fresh folder with owner-only permissions, so the folder itself passes and only the
      // planted journal is refused.
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
      const RomImage original = makeRom();
      const std::string rom = put("game.nes", original);
      const std::string spare = put("spare.txt", std::string("keep me"));
      std::filesystem::path journal = journalOf(rom);
      // replace_extension turns "x.journal" into "x.1.journal", the segment before the current
      // one.
      if (older) journal.replace_extension(".1.journal");
      if (!c.plant(journal, spare)) {
        std::cout << "  cannot plant a " << c.name << " here; skipped\n";
        continue;
      }
      // One exit status for a refused journal, whatever the command.
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"set", rom, "base_top_speed=5"},
            std::vector<std::string>{"history", rom}, std::vector<std::string>{"undo", rom}}) {
        SCOPED_TRACE(args[0]);
        const test::RunResult run = runTool(args);
        EXPECT_EQ(run.status, kExitDamagedHistory);
        EXPECT_NE(run.err.find(journal.string() + ": " + c.reason), std::string::npos) << run.err;
      }
      EXPECT_TRUE(sameBytes(original, readFile(rom)));
      // The spare file is unchanged, so nothing was written through the symlink or the hard link.
      EXPECT_EQ(slurp(spare), "keep me");
    }
  }
}

// Several zentrax-stats processes set stats of one ROM at once, each a few times.
TEST_F(JournalTest, ConcurrentWritersEachLeaveOnePointAndUndoWalksBackThroughAll) {
  const RomImage original = makeRom();
  const std::string rom = put("game.nes", original);
  // Six processes times five rounds gives up to 30 runs contending for one journal.
  constexpr int kWriters = 6;
  constexpr int kRounds = 5;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Child: the values 1 + w * kRounds + round are distinct across all 30 runs; writer 2 in round
    // 3 sets 14.
    if (pid == 0) {
      // The number of successful runs is the exit status.
      int done = 0;
      for (int round = 0; round < kRounds; ++round) {
        const std::string value = std::to_string(1 + w * kRounds + round);
        const std::string command = std::string(ZENTRAX_STATS_BINARY) + " set '" + rom +
                                    "' base_top_speed=" + value + " top_speed.car1.red=" + value +
                                    " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // Only a normal exit with status 0 counts as a success.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++done;
      }
      ::_exit(done);
    }
    children.push_back(pid);
  }
  int succeeded = 0;
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // The sum of successes over all children is the number of points the journal must hold.
    succeeded += WEXITSTATUS(status);
  }
  ASSERT_GT(succeeded, 0);

  std::vector<RestorePoint> points;
  // Reads the journal directly through the store, not through the tool's output.
  ASSERT_TRUE(RestorePointStore::fromEnvironment(systemFileIo())
                  .list(romKey(rom, systemFileIo()), points, systemFileIo())
                  .ok());
  // Interleaved writers must neither lose a point nor add one.
  EXPECT_EQ(static_cast<int>(points.size()), succeeded) << "one point per successful run";
  for (const RestorePoint& p : points) {
    // No point is left unfinished by a concurrent writer.
    EXPECT_EQ(p.state, PointState::complete) << "point " << p.number;
  }
  // One undo per point must each succeed, walking back to the original bytes.
  for (int i = 0; i < succeeded; ++i) {
    const test::RunResult undo = runTool({"undo", rom});
    ASSERT_EQ(undo.status, 0) << "undo " << i + 1 << ": " << undo.err;
  }
  EXPECT_TRUE(sameBytes(original, readFile(rom)));
  // Past the last point, undo has nothing left.
  EXPECT_NE(runTool({"undo", rom}).err.find("nothing to undo"), std::string::npos);
}

}  // namespace
}  // namespace zentrax
