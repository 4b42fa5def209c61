// Which file is this: what history and undo do after the file was renamed, linked, deleted and
// made again, or seen through another volume, when the seam tells files apart by their identity.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "io/restore_points.h"
#include "io/rom_stats.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::makeRom;
using test::readFile;
using test::TempDir;
using test::writeFile;

const int kBase = statIndex(StatGroup::baseTopSpeed, 0);

// The system's seam, but the files the test names are seen with the identities it scripts: as
// the same file after a remount, another volume's file, or a new file given a deleted one's
// number.
class ScriptedIdentities final : public ForwardingFileIo {
 public:
  ScriptedIdentities() : ForwardingFileIo(systemFileIo()) {}

  // The identity the file at path has now, as the system gives it.
  FileIdentity real(const std::string& path) {
    return ForwardingFileIo::pathInfo(path, true).info.identity;
  }
  // From now on the file at path (whatever its names) is seen as `as`.
  void seeAs(const std::string& path, FileIdentity as) { scripted_[real(path)] = std::move(as); }

  InfoResult info(FileHandle file) override { return scripted(ForwardingFileIo::info(file)); }
  InfoResult pathInfo(const std::string& path, bool followLinks) override {
    return scripted(ForwardingFileIo::pathInfo(path, followLinks));
  }

 private:
  InfoResult scripted(InfoResult found) {
    if (const auto it = scripted_.find(found.info.identity); found.ok() && it != scripted_.end()) {
      found.info.identity = it->second;
    }
    return found;
  }
  std::map<FileIdentity, FileIdentity> scripted_;
};

FileIdentity withFormerKey(FileIdentity identity, std::string key) {
  identity.setFormerKey(std::move(key));
  return identity;
}

struct World {
  TempDir dir;
  ScriptedIdentities io;
  RestorePointStore store{(dir.file("state") / "zentrax").string()};
  std::string rom = dir.file("work.nes").string();

  std::string file(const std::string& name) const { return dir.file(name).string(); }
  void copyOfTheDumpAt(const std::string& path) const { writeFile(path, makeRom()); }

  // A dump at rom with one point made on it by zentrax-stats: the base top speed changed.
  ::testing::AssertionResult dumpWithAPoint() {
    copyOfTheDumpAt(rom);
    StatValues values = decode(readFile(rom), kRecognisedLayout);
    values[kBase] ^= 0x55;
    StatSelection selection;
    selection.set(static_cast<std::size_t>(kBase));
    WriteOptions options;
    options.program = "zentrax-stats";
    options.kind = PointKind::set;
    options.store = store;
    if (!patchRom(rom, values, selection, options, io).ok()) {
      return ::testing::AssertionFailure() << "no point was made on " << rom;
    }
    return ::testing::AssertionSuccess();
  }
  // The file at rom replaced: a new file at the path, with an identity of its own.
  void romReplaced() {
    std::filesystem::remove(rom);
    copyOfTheDumpAt(rom);
    io.seeAs(rom, FileIdentity("volume", "a file made later"));
  }
  UndoOptions undoOptions() const {
    UndoOptions undo;
    undo.program = "zentrax-stats";
    undo.store = store;
    return undo;
  }
};

struct IdentityCase {
  const char* name;
  // What happens after the point was made on work.nes; returns the path history and undo are
  // then given.
  // Empty when the system cannot make what the case needs (symbolic links under Wine).
  std::function<std::string(World&)> after;
  std::size_t points;  // what history lists
  UndoResult::Status undo;
};

const IdentityCase kCases[] = {
    {"renamed within its volume",
     [](World& w) {
       std::filesystem::rename(w.rom, w.file("renamed.nes"));
       return w.file("renamed.nes");
     },
     1, UndoResult::Status::undone},
    {"another hard link",
     [](World& w) {
       std::filesystem::create_hard_link(w.rom, w.file("linked.nes"));
       return w.file("linked.nes");
     },
     1, UndoResult::Status::undone},
    {"a symlink to it",
     [](World& w) {
       std::error_code error;
       std::filesystem::create_symlink(w.rom, w.file("soft.nes"), error);
       return error ? std::string() : w.file("soft.nes");
     },
     1, UndoResult::Status::undone},
    {"through a symlinked folder",
     [](World& w) {
       std::error_code error;
       std::filesystem::create_directory_symlink(w.dir.path(), w.file("via"), error);
       return error ? std::string() : (w.dir.path() / "via" / "work.nes").string();
     },
     1, UndoResult::Status::undone},
    {"the same file after a remount under another device number",
     [](World& w) {
       // The volume, file and birth stay; only what the version before named journals by moves.
       w.io.seeAs(w.rom, withFormerKey(w.io.real(w.rom), "99-1234"));
       return w.rom;
     },
     1, UndoResult::Status::undone},
    {"a new file given the deleted file's number, elsewhere",
     [](World& w) {
       const FileIdentity was = w.io.real(w.rom);
       std::filesystem::remove(w.rom);
       w.copyOfTheDumpAt(w.file("other.nes"));
       w.io.seeAs(w.file("other.nes"), FileIdentity(was.volume(), was.file(), "later"));
       return w.file("other.nes");
     },
     0, UndoResult::Status::nothingToUndo},
    {"a new file given the deleted file's number, at its path",
     [](World& w) {
       const FileIdentity was = w.io.real(w.rom);
       std::filesystem::remove(w.rom);
       w.copyOfTheDumpAt(w.rom);
       w.io.seeAs(w.rom, FileIdentity(was.volume(), was.file(), "later"));
       return w.rom;
     },
     0, UndoResult::Status::differentFile},
    {"another volume's file with the same device and inode",
     [](World& w) {
       const FileIdentity was = w.io.real(w.rom);
       w.copyOfTheDumpAt(w.file("stick.nes"));
       w.io.seeAs(
           w.file("stick.nes"),
           withFormerKey(FileIdentity("another volume", was.file(), was.birth()), was.formerKey()));
       return w.file("stick.nes");
     },
     0, UndoResult::Status::nothingToUndo},
};

TEST(FileIdentityCases, HistoryAndUndoFollowTheFileNotItsName) {
  for (const IdentityCase& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    ASSERT_TRUE(w.dumpWithAPoint());
    const StatValues before = decode(makeRom(), kRecognisedLayout);

    const std::string asked = c.after(w);
    if (asked.empty()) {
      std::cout << "  cannot make " << c.name << " here; skipped\n";
      continue;
    }
    std::vector<RestorePoint> listed;
    ASSERT_TRUE(w.store.list(romKey(asked, w.io), listed, w.io).ok());
    EXPECT_EQ(listed.size(), c.points);

    UndoOptions undo = w.undoOptions();
    const StatValues was = decode(readFile(asked), kRecognisedLayout);
    const UndoResult result = undoRestorePoint(asked, undo, w.io);
    EXPECT_EQ(result.status, c.undo);
    const StatValues now = decode(readFile(asked), kRecognisedLayout);
    if (c.undo == UndoResult::Status::undone) {
      EXPECT_EQ(now, before);
    } else {
      EXPECT_EQ(now, was) << "undo wrote into a file its point was not made on";
    }
  }
}

TEST(FileIdentityCases, ARelativeSpellingFindsTheReplacedFileToo) {
  World w;
  ASSERT_TRUE(w.dumpWithAPoint());
  w.romReplaced();

  const std::filesystem::path was = std::filesystem::current_path();
  std::error_code error;
  std::filesystem::create_directory_symlink(w.dir.path(), w.file("via"), error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  std::filesystem::current_path(w.file("via"));
  UndoOptions undo = w.undoOptions();
  const UndoResult result = undoRestorePoint("work.nes", undo, w.io);
  std::filesystem::current_path(was);
  EXPECT_EQ(result.status, UndoResult::Status::differentFile);
  EXPECT_FALSE(result.replacedJournal.empty());
}

TEST(FileIdentityCases, AForcedUndoAcrossFilesSaysWhatItCrossedAndNeverRepeats) {
  World w;
  ASSERT_TRUE(w.dumpWithAPoint());
  w.romReplaced();
  UndoOptions undo = w.undoOptions();
  undo.force = true;
  // The new copy holds the values from before the point: nothing to write, and said so.
  for (int run = 0; run < 2; ++run) {
    const UndoResult result = undoRestorePoint(w.rom, undo, w.io);
    EXPECT_EQ(result.status, UndoResult::Status::nothingToUndo);
    EXPECT_TRUE(result.alreadyHeld);
  }
  // Values of its own: written, and marked as written across files.
  StatValues values = decode(readFile(w.rom), kRecognisedLayout);
  values[kBase] ^= 0x55;
  writeFile(w.rom, [&] {
    RomImage image = readFile(w.rom);
    encodeInto(image, values, kRecognisedLayout);
    return image;
  }());
  const UndoResult result = undoRestorePoint(w.rom, undo, w.io);
  EXPECT_EQ(result.status, UndoResult::Status::undone);
  EXPECT_TRUE(result.crossedFiles);
}

// A journal of the version before, named by device and inode.
constexpr std::string_view kFormerJournal =
    "begin 1 2026-12-12T13:43:00Z zentrax-stats set 0 w1 s0 f0000000000000000 "
    "rom=/games/old.nes base_top_speed=7>200 #06ba799b\n"
    "end 1 complete w1 #65518e13\n";

TEST(FileIdentityCases, AJournalUnderItsFormerNameIsReadThenCarriedOverOnce) {
  struct Case {
    const char* name;
    long long bornAt;  // the file's, as the system tells it; 0 when it does not
    std::size_t points;
  };
  const Case cases[] = {
      {"file older than the point", 1765000000, 1},  // 2025-12-06
      {"birth not recorded", 0, 1},
      {"file made after the point: a reused number", 1800000000, 0},  // 2027-01-15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.copyOfTheDumpAt(w.rom);
    ASSERT_EQ(decode(readFile(w.rom), kRecognisedLayout)[kBase], 200);
    FileIdentity identity = withFormerKey(w.io.real(w.rom), "803-2a");
    identity.setBornAt(c.bornAt);
    w.io.seeAs(w.rom, identity);
    std::filesystem::create_directories(w.store.folder());
    const std::string former = w.file("state/zentrax/803-2a.journal");
    writeFile(former, RomImage(kFormerJournal.begin(), kFormerJournal.end()));

    std::vector<RestorePoint> listed;
    ASSERT_TRUE(w.store.list(romKey(w.rom, w.io), listed, w.io).ok());
    ASSERT_EQ(listed.size(), c.points);

    UndoOptions undo = w.undoOptions();
    const UndoResult result = undoRestorePoint(w.rom, undo, w.io);
    const RomKey key = romKey(w.rom, w.io);
    if (c.points == 0) {
      EXPECT_EQ(result.status, UndoResult::Status::nothingToUndo);
      EXPECT_EQ(decode(readFile(w.rom), kRecognisedLayout)[kBase], 200);
      EXPECT_TRUE(std::filesystem::exists(former)) << "another file's journal was taken over";
      continue;
    }
    EXPECT_EQ(result.status, UndoResult::Status::undone);
    EXPECT_EQ(decode(readFile(w.rom), kRecognisedLayout)[kBase], 7);
    EXPECT_FALSE(std::filesystem::exists(former));
    const RomImage carried = readFile(w.store.historyFile(key));
    EXPECT_EQ(std::string(carried.begin(), carried.begin() + kFormerJournal.size()),
              kFormerJournal);
    ASSERT_TRUE(w.store.list(key, listed, w.io).ok());
    EXPECT_EQ(listed.size(), 2u);  // the point and its undo
  }
}

TEST(FileIdentityKey, IsTheSameOnEveryRunAndSystem) {
  // Journal names: a change here loses every user's history.
  EXPECT_EQ(FileIdentity(std::string("\x12\x34", 2), std::string("\0\x01", 2)).key(), "1234-0001");
  EXPECT_EQ(FileIdentity("v", "f", "b").key(), "76-66-62");
  EXPECT_EQ(FileIdentity("v", std::string(33, 'x')).key(),
            "76-h" + FileIdentity("v", std::string(33, 'x')).key().substr(4));
  EXPECT_EQ(FileIdentity("v", std::string(33, 'x')).key().size(), 2u + 1 + 33);
  EXPECT_NE(FileIdentity("v", std::string(33, 'x')).key(),
            FileIdentity("v", std::string(33, 'y')).key());
  EXPECT_NE(FileIdentity("v", "f", "b"), FileIdentity("v", "f", "c"));
  EXPECT_FALSE(FileIdentity().known());
}

}  // namespace
}  // namespace zentrax
