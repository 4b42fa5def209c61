/*
 * Tests that each patchRom write saves a restore point before it touches the ROM, and that
 * undoRestorePoint reverses those points newest first. They also check that undos are listed as
 * points of their own, that an undo over a later change is refused unless forced, and that writes
 * or undos cut short can be finished. The fixture sends every write and undo to one store in a
 * temporary folder, and set() turns a list of stat changes into values plus a selection.
 * Forwarding FileIo subclasses override writeAt or flush to inject failures, inspect the store
 * mid-write or swap the file, and pass every other call to the system io. The last tests cover
 * shared read locks against a writer, and the escaping of control bytes in history listings.
 */
#include "io/restore_points.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <thread>

#include "faulty_file_io.h"
#include "io/rom_stats.h"
#include "io/write_report.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::FaultyFileIo;
using test::FileOp;
using test::makeRom;
using test::readFile;
using test::sameBytes;
using test::TempDir;
using test::writeFile;

// Indices of four stats from four groups, used as the changes in the writes below; kGold names
// top_speed.car2.gold, as the conflict test checks by name.
const int kBase = statIndex(StatGroup::baseTopSpeed, 0);
const int kBlack = statIndex(StatGroup::motorAccel, 2);
const int kGold = statIndex(StatGroup::topSpeed, 11);
const int kMega = statIndex(StatGroup::aiAccel, 20);

class RestorePointTest : public ::testing::Test {
 protected:
  // store_ is built in the initialiser list from dir_, which is declared first and so already
  // exists. The body writes the fixture ROM before any test runs, and gives writes and undos the
  // same program name and store so that undos find the points the writes made.
  RestorePointTest() : store_((dir_.file("state") / "zentrax").string()) {
    writeFile(path_, original_);
    options_.program = "zentrax-stats";
    options_.kind = PointKind::set;
    options_.store = store_;
    undo_.program = "zentrax-stats";
    undo_.store = store_;
  }

  // The fixture's values with some stats moved.
  StatValues with(std::initializer_list<std::pair<int, std::int64_t>> changes) const {
    // Decodes the file as it is now, not original_, so each call layers its changes on the writes
    // made before it.
    StatValues values = decode(readFile(path_), kRecognisedLayout);
    for (const auto& [stat, value] : changes) values[stat] = value;
    return values;
  }
  WriteOutcome set(std::initializer_list<std::pair<int, std::int64_t>> changes,
                   FileIo& io = systemFileIo()) {
    StatSelection selection;
    // Only the changed stats are selected, so patchRom records and writes just those.
    for (const auto& change : changes) selection.set(static_cast<std::size_t>(change.first));
    return patchRom(path_, with(changes), selection, options_, io);
  }
  std::vector<RestorePoint> points() const {
    std::vector<RestorePoint> list;
    // EXPECT, not ASSERT, because gtest's ASSERT cannot return from a function that returns a
    // value.
    EXPECT_TRUE(store_.list(romKey(path_, systemFileIo()), list, systemFileIo()).ok());
    return list;
  }

  // Must stay the first field: path_ and store_ are both built from it.
  TempDir dir_;
  const std::string path_ = dir_.file("game.nes").string();
  const RomImage original_ = makeRom();
  RestorePointStore store_;
  WriteOptions options_;
  UndoOptions undo_;
};

TEST_F(RestorePointTest, WriteWriteUndoUndoGivesTheFirstFileBack) {
  ASSERT_TRUE(set({{kBase, 7}, {kBlack, 0x1234}}).ok());
  const RomImage afterFirst = readFile(path_);
  // kBlack is changed again, so the second point's before-value for it is 0x1234, and undoing that
  // point alone must give afterFirst back.
  ASSERT_TRUE(set({{kBlack, 0x4321}, {kMega, 9}}).ok());

  // The newest point, number 2, is undone first.
  UndoResult first = undoRestorePoint(path_, undo_, systemFileIo());
  EXPECT_EQ(first.status, UndoResult::Status::undone);
  EXPECT_EQ(first.undonePoint, 2);
  EXPECT_TRUE(sameBytes(afterFirst, readFile(path_)));
  UndoResult second = undoRestorePoint(path_, undo_, systemFileIo());
  EXPECT_EQ(second.undonePoint, 1);
  EXPECT_TRUE(sameBytes(original_, readFile(path_)));
  // Once both set points are undone the undo points are not undoable themselves, so a third call
  // finds nothing.
  EXPECT_EQ(undoRestorePoint(path_, undo_, systemFileIo()).status,
            UndoResult::Status::nothingToUndo);

  // Newest first; the undos are listed as points of their own.
  const std::vector<RestorePoint> list = points();
  // Two sets plus two undos; list[0] is the undo of point 1 because it was made last, and list[1]
  // is the undo of point 2.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].kind, PointKind::undo);
  EXPECT_EQ(list[0].undoes, 1);
  EXPECT_EQ(list[1].undoes, 2);
  EXPECT_EQ(list[3].kind, PointKind::set);
  EXPECT_EQ(list[3].program, "zentrax-stats");
  EXPECT_EQ(list[3].rom, romKey(path_, systemFileIo()).path);
  EXPECT_EQ(list[3].state, PointState::complete);
  const StatValues before = decode(original_, kRecognisedLayout);
  // A point holds, for each changed stat in order, its value before the write and the value
  // written.
  EXPECT_EQ(list[3].changes, (std::vector<StatChange>{
                                 {kBase, static_cast<std::uint32_t>(before[kBase]), 7},
                                 {kBlack, static_cast<std::uint32_t>(before[kBlack]), 0x1234}}));
}

TEST_F(RestorePointTest, UndoOverALaterChangeRefusesNamingTheStatUnlessForced) {
  ASSERT_TRUE(set({{kGold, 200}, {kBase, 3}}).ok());
  options_.restorePoint = false;  // a script's own write: no point of its own
  ASSERT_TRUE(set({{kGold, 150}}).ok());
  const RomImage changed = readFile(path_);

  // Point 1 expects gold at 200 but the file holds 150, so the undo stops and writes nothing.
  const UndoResult refused = undoRestorePoint(path_, undo_, systemFileIo());
  EXPECT_EQ(refused.status, UndoResult::Status::conflict);
  ASSERT_EQ(refused.conflicts.size(), 1u);
  EXPECT_EQ(statName(refused.conflicts[0].stat), "top_speed.car2.gold");
  // expected is a list, so a stat may be accepted at more than one value.
  EXPECT_EQ(refused.conflicts[0].expected, std::vector<std::uint32_t>{200});
  EXPECT_EQ(refused.conflicts[0].found, 150u);
  EXPECT_TRUE(sameBytes(changed, readFile(path_)));

  // Forcing puts back the point's before-values even over the later change, which gives the
  // original bytes.
  undo_.force = true;
  EXPECT_EQ(undoRestorePoint(path_, undo_, systemFileIo()).status, UndoResult::Status::undone);
  EXPECT_TRUE(sameBytes(original_, readFile(path_)));
}

// Fails every write at an offset from the nth on: the write breaks off and its rollback fails
// too, as when the disk goes away.
class FailingFromIo : public ForwardingFileIo {
 public:
  explicit FailingFromIo(int nth) : ForwardingFileIo(systemFileIo()), nth_(nth) {}
  TransferResult writeAt(FileHandle file, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    // calls_ counts every writeAt through this io, so with nth 2 only the first call gets through
    // and each later one, rollback writes included, fails.
    if (++calls_ >= nth_) {
      TransferResult failed;
      // Only the IoResult base of the result is set to the failure; the other fields of
      // TransferResult keep their defaults.
      static_cast<IoResult&>(failed) = failure(IoError::io);
      return failed;
    }
    return ForwardingFileIo::writeAt(file, offset, bytes);
  }

 private:
  int nth_;
  int calls_ = 0;
};

// Only the first writeAt through the io succeeds, so the ROM is left half-written and cannot be
// rolled back.
TEST_F(RestorePointTest, AnInterruptedPointIsRevertedCompletelyByUndo) {
  FailingFromIo io(2);
  const WriteOutcome outcome = set({{kBase, 1}, {kBlack, 0x0203}, {kGold, 4}, {kMega, 5}}, io);
  EXPECT_EQ(outcome.result.status, FileStatus::writeFailed);
  EXPECT_FALSE(outcome.rolledBack);
  // Every changed stat is named with what the file holds for it now.
  const StatValues now = decode(readFile(path_), kRecognisedLayout);
  ASSERT_EQ(outcome.nowHolding.size(), 4u);
  for (const auto& [stat, value] : outcome.nowHolding) {
    EXPECT_EQ(value, now[stat]) << statName(stat);
  }
  // Shows that some bytes did reach the ROM before the failures started.
  ASSERT_FALSE(sameBytes(original_, readFile(path_)));
  // The point is left interrupted, not complete, and undo still accepts it and restores every stat
  // it names.
  EXPECT_EQ(points().at(0).state, PointState::interrupted);

  EXPECT_EQ(undoRestorePoint(path_, undo_, systemFileIo()).status, UndoResult::Status::undone);
  EXPECT_TRUE(sameBytes(original_, readFile(path_)));
}

TEST_F(RestorePointTest, AWriteFailingPartWayIsRolledBack) {
  // The failure is set to come part way through the writes, while the rollback's own writes can
  // still succeed.
  FaultyFileIo io({FileOp::writeAt, 3, IoError::io});
  const WriteOutcome outcome = set({{kBase, 1}, {kBlack, 0x0203}, {kGold, 4}, {kMega, 5}}, io);
  EXPECT_EQ(outcome.result.status, FileStatus::writeFailed);
  EXPECT_TRUE(outcome.rolledBack);
  EXPECT_TRUE(outcome.nowHolding.empty());
  EXPECT_TRUE(sameBytes(original_, readFile(path_)));
  // A rolled-back point is kept in the history, but undo skips it, since the file already holds
  // its before-values.
  EXPECT_EQ(points().at(0).state, PointState::rolledBack);
  EXPECT_EQ(undoRestorePoint(path_, undo_, systemFileIo()).status,
            UndoResult::Status::nothingToUndo);
}

// At the first byte written to the ROM, the point naming it must already be on disk.
class PointCheckingIo : public ForwardingFileIo {
 public:
  PointCheckingIo(const RestorePointStore& store, std::string rom)
      : ForwardingFileIo(systemFileIo()), store_(store), rom_(std::move(rom)) {}
  TransferResult writeAt(FileHandle file, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    // The store is checked only once, at the first write to the ROM. The newest point must exist,
    // be marked interrupted because the write is not yet done, and name base_top_speed first.
    if (!checked_) {
      checked_ = true;
      std::vector<RestorePoint> points;
      EXPECT_TRUE(store_.list(romKey(rom_, systemFileIo()), points, systemFileIo()).ok());
      found_ = !points.empty() && points[0].state == PointState::interrupted &&
               !points[0].changes.empty() &&
               statName(points[0].changes[0].stat) == "base_top_speed";
    }
    return ForwardingFileIo::writeAt(file, offset, bytes);
  }
  // Requires checked_ as well, so a run in which writeAt was never called fails instead of
  // passing.
  bool found() const { return checked_ && found_; }

 private:
  // A reference: the fixture's store must outlive this io.
  const RestorePointStore& store_;
  std::string rom_;
  bool checked_ = false;
  bool found_ = false;
};

TEST_F(RestorePointTest, ThePointIsOnDiskBeforeTheFirstByteOfTheRom) {
  PointCheckingIo io(store_, path_);
  ASSERT_TRUE(set({{kBase, 99}}, io).ok());
  EXPECT_TRUE(io.found());
}

TEST_F(RestorePointTest, WithoutARestorePointNothingIsWritten) {
  // A plain file takes the name of the store's folder, so the folder cannot be made and no point
  // can be saved.
  writeFile(dir_.file("state"), {1});  // the folder cannot be made
  const WriteOutcome outcome = set({{kBase, 99}});
  // Without a saved point patchRom gives up before opening the ROM for writing, which leaves the
  // bytes unchanged.
  EXPECT_EQ(outcome.result.status, FileStatus::restorePointFailed);
  EXPECT_TRUE(sameBytes(original_, readFile(path_)));
}

TEST_F(RestorePointTest, AWriteThatChangesNothingWritesNothingAndRecordsNothing) {
  const StatValues same = decode(original_, kRecognisedLayout);
  FaultyFileIo io;
  // Every stat is selected but each already holds the value asked for. FaultyFileIo, with no fault
  // set, only counts the calls.
  const WriteOutcome outcome = patchRom(path_, same, kAllStats, options_, io);
  EXPECT_TRUE(outcome.ok());
  // A point number of 0 means no point was made.
  EXPECT_EQ(outcome.restorePoint, 0);
  EXPECT_EQ(io.calls(FileOp::writeAt), 0);
  EXPECT_TRUE(sameBytes(original_, readFile(path_)));
  EXPECT_TRUE(points().empty());
}

TEST_F(RestorePointTest, TheEnvironmentsStateFolderIsUsedByDefault) {
  // With no store given, patchRom falls back to RestorePointStore::fromEnvironment, which the test
  // then reads back.
  options_.store.reset();
  ASSERT_TRUE(set({{kBase, 5}}).ok());
  std::vector<RestorePoint> list;
  ASSERT_TRUE(RestorePointStore::fromEnvironment(systemFileIo())
                  .list(romKey(path_, systemFileIo()), list, systemFileIo())
                  .ok());
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(RestorePointStore::fromEnvironment(systemFileIo())
                                          .historyFile(romKey(path_, systemFileIo()))));
}

// Flushes nothing: for tests of what the history holds, not of what reaches the disk.
class NoFlushIo : public ForwardingFileIo {
 public:
  NoFlushIo() : ForwardingFileIo(systemFileIo()) {}
  // Returns an empty, successful result without flushing, which keeps this long loop of writes
  // fast.
  IoResult flush(FileHandle) override { return {}; }
  IoResult flushFolder(const std::string&) override { return {}; }
};

TEST_F(RestorePointTest, TheCapCountsThePointsUndoCanReach) {
  // 210 writes, each of a value of its own; then 200 undos, whose own records push none out.
  constexpr int kWrites = kMaxRestorePoints + 10;
  NoFlushIo io;
  StatValues values = decode(original_, kRecognisedLayout);
  StatSelection selection;
  selection.set(static_cast<std::size_t>(kMega)).set(static_cast<std::size_t>(kBase));
  RomImage afterTenth;
  for (int i = 1; i <= kWrites; ++i) {
    // kMega takes a new value on every round, so each write changes something and makes a point; a
    // write that changes nothing would make none.
    values[kMega] = 1000 + i;
    values[kBase] = i % 200;
    ASSERT_TRUE(patchRom(path_, values, selection, options_, io).ok());
    // At i equal to 10 the file holds what it should hold again once all of the kept points have
    // been undone.
    if (i == kWrites - kMaxRestorePoints) afterTenth = readFile(path_);
  }
  const std::vector<RestorePoint> list = points();
  // The cap keeps the newest points, numbers 11 to 210, and points 1 to 10 are dropped.
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kMaxRestorePoints));
  EXPECT_EQ(list.front().number, kWrites);
  EXPECT_EQ(list.back().number, kWrites - kMaxRestorePoints + 1);

  for (int u = 0; u < kMaxRestorePoints; ++u) {
    // Undo records do not count toward the cap, so all of the kept set points stay reachable.
    ASSERT_EQ(undoRestorePoint(path_, undo_, io).status, UndoResult::Status::undone) << u;
  }
  EXPECT_TRUE(sameBytes(afterTenth, readFile(path_)));
  // Points 1 to 10 were dropped, so after 200 undos nothing is left.
  EXPECT_EQ(undoRestorePoint(path_, undo_, systemFileIo()).status,
            UndoResult::Status::nothingToUndo);
}

TEST_F(RestorePointTest, AnUndoCutShortIsFinishedByTheNextUndo) {
  ASSERT_TRUE(set({{kBase, 1}, {kBlack, 0x0203}, {kGold, 4}, {kMega, 5}}).ok());
  // The undo's first range reaches the file, the rest and its rollback do not.
  FailingFromIo io(2);
  // Only the undo's first writeAt lands; its later writes and its rollback fail.
  const UndoResult cut = undoRestorePoint(path_, undo_, io);
  EXPECT_EQ(cut.status, UndoResult::Status::failed);
  EXPECT_FALSE(cut.write.rolledBack);
  ASSERT_FALSE(sameBytes(original_, readFile(path_)));
  // Some stats hold their values from before, others still the point's: both are expected.
  const UndoResult finished = undoRestorePoint(path_, undo_, systemFileIo());
  EXPECT_EQ(finished.status, UndoResult::Status::undone);
  // The cut-short undo was not counted, so point 1 is still the one undone.
  EXPECT_EQ(finished.undonePoint, 1);
  EXPECT_TRUE(sameBytes(original_, readFile(path_)));
}

// Windows lets no other program rename or delete a ROM opened for writing, which shares
// nothing: a file cannot be put in its place there.
#ifndef _WIN32
// Renames another file over the ROM's path once the ROM's bytes are written.
class ReplacingIo : public ForwardingFileIo {
 public:
  ReplacingIo(std::string rom, std::string other)
      : ForwardingFileIo(systemFileIo()), rom_(std::move(rom)), other_(std::move(other)) {}
  TransferResult writeAt(FileHandle file, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    wrote_ = true;
    return ForwardingFileIo::writeAt(file, offset, bytes);
  }
  // After the first ROM write, the first flush renames another file over the ROM's path, so the
  // path no longer names the file behind the handle.
  IoResult flush(FileHandle file) override {
    if (wrote_ && !replaced_) {
      replaced_ = true;
      EXPECT_EQ(std::rename(other_.c_str(), rom_.c_str()), 0);
    }
    return ForwardingFileIo::flush(file);
  }

 private:
  std::string rom_;
  std::string other_;
  bool wrote_ = false;
  bool replaced_ = false;
};

TEST_F(RestorePointTest, AFileReplacedWhileItWasWrittenIsReported) {
  const std::string other = dir_.file("other.nes").string();
  writeFile(other, original_);
  ReplacingIo io(path_, other);
  const WriteOutcome outcome = set({{kBase, 42}}, io);
  // patchRom notices that the path now names another file, and still reports the value it wrote
  // for the one changed stat.
  EXPECT_EQ(outcome.result.status, FileStatus::replacedWhileWriting);
  ASSERT_EQ(outcome.nowHolding.size(), 1u);
  EXPECT_EQ(outcome.nowHolding[0], std::make_pair(kBase, std::uint32_t{42}));
}
#endif

TEST(RomLocks, ParallelReadersAllSucceedAndAWriterIsRefusedWhileOneReads) {
  TempDir dir;
  const std::string path = dir.file("game.nes").string();
  writeFile(path, makeRom());
  // Each reader reads the ROM 20 times and stops at the first failure.
  auto readRepeatedly = [&path] {
    bool ok = true;
    for (int round = 0; round < 20 && ok; ++round) {
      RomStats stats;
      ok = readRomStats(path, stats, systemFileIo()).ok();
    }
    return ok;
  };
#ifdef _WIN32
  // Threads: a share mode holds between any two opens, whichever process makes them.
  std::atomic<int> failures = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 20; ++i) {
    readers.emplace_back([&] {
      if (!readRepeatedly()) ++failures;
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failures, 0);
#else
  std::vector<pid_t> children;
  for (int i = 0; i < 20; ++i) {
    // Separate processes, so the readers' locks meet the way those of separate programs would.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit so that gtest and static teardown do not run a second time;
    // the exit code carries the result.
    if (pid == 0) ::_exit(readRepeatedly() ? 0 : 1);
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
#endif

  // This read lock stays held until the end of the test.
  LockedFile reader(systemFileIo());
  ASSERT_TRUE(reader.open(path, OpenMode::read).ok());
  WriteOptions options;
  // No restore point is asked for, so the refusal can come only from the lock.
  options.restorePoint = false;
  EXPECT_EQ(patchRom(path, StatValues{}, kAllStats, options, systemFileIo()).result.status,
            FileStatus::busy);
  RomStats stats;
  // A second reader is still let in while the first one holds its lock.
  EXPECT_TRUE(readRomStats(path, stats, systemFileIo()).ok());
}

}  // namespace
}  // namespace zentrax

namespace zentrax {
namespace {

// Both records carry a valid seal; what is under test is the escaping of their fields, not the
// rejection of damaged records.
TEST(HistoryListing, NoControlByteOfARecordReachesTheScreen) {
  // Records whose checksum is right, written by anyone who can write the state folder.
  const std::string program = sealedRecord(
      "begin 1 2026-12-12T13:37:39Z zentrax%1b]0;owned%07 set 0 w1 s0 f0000000000000000 "
      "rom=/x.nes base_top_speed=7>200");
  const std::string time = sealedRecord(
      "begin 2 2026-12-12T13:37:39Z%1b[2J zentrax-stats set 0 w2 s0 f0000000000000000 "
      "rom=/x.nes base_top_speed=7>200");
  const ParsedRecord parsed = parseRecord(program);
  ASSERT_TRUE(parsed.record) << parsed.reason;
  // No byte below 0x20 except tab, and no 0x7F, may appear in any line of the listing.
  for (const std::string& line : historyListing({parsed.record->point}, SIZE_MAX)) {
    for (const char c : line) {
      EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) << line;
    }
  }
  // The program field's escaped bytes are shown in the listing as visible \x escapes, not dropped.
  EXPECT_NE(historyListing({parsed.record->point}, SIZE_MAX)[0].find("zentrax\\x1b]0;owned\\x07"),
            std::string::npos);
  // A control byte in the time field makes the whole record fail to parse, with the reason given.
  EXPECT_FALSE(parseRecord(time).record);
  EXPECT_EQ(parseRecord(time).reason, "bad time");
}

}  // namespace
}  // namespace zentrax
