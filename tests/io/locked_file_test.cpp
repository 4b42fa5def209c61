/*
 * Tests readWholeFile, LockedFile and patchRom against real files in a temporary directory, and
 * against a FaultyFileIo that counts or fails single file operations. Each test writes an image
 * through romPath, runs one function, then checks the returned FileStatus and the file's bytes.
 * Refusals must leave both the caller's buffer and the file unchanged. Patches must change exactly
 * the bytes encodeInto would produce, using a fixed number of reads, writes and flushes.
 */
#include "io/locked_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>

#include "faulty_file_io.h"
#include "io/rom_stats.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::Fault;
using test::FaultyFileIo;
using test::FileOp;
using test::makeRom;
using test::makeUnknownRom;
using test::readFile;
using test::sameBytes;
using test::TempDir;
using test::writeFile;

using test::kTires;
using test::kTop;

class RomFileTest : public ::testing::Test {
 protected:
  // Always writes game.nes, so a second call in the same test overwrites the first image; the case
  // loops rely on this to start every case from fresh content.
  std::string romPath(const RomImage& content) {
    const auto path = dir_.file("game.nes");
    writeFile(path, content);
    return path.string();
  }

  TempDir dir_;
};

TEST_F(RomFileTest, ReadsTheWholeFile) {
  const RomImage rom = makeRom();
  // Prefilled with three bytes, so the comparison shows the result replaces the buffer's contents
  // rather than appending to them.
  RomImage image = {1, 2, 3};
  ASSERT_TRUE(readWholeFile(romPath(rom), image, systemFileIo()).ok());
  EXPECT_TRUE(sameBytes(rom, image));
}

TEST_F(RomFileTest, ReportsWhyAFileCannotBeRead) {
  const std::string empty = romPath({});
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/zero";
  const std::string fifo = dir_.file("pipe.nes").string();
  // The FIFO never gets a writer, so an open that waited for one would hang; getting notAFile back
  // shows the read does not block on it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
  struct Case {
    const char* name;
    std::string path;
    FileStatus status;
  };
  const Case cases[] = {
      {"missing file", dir_.file("nothing.nes").string(), FileStatus::missing},
      {"missing folder", dir_.file("no/game.nes").string(), FileStatus::missing},
      {"directory", dir_.path().string(), FileStatus::notAFile},
      {"empty file", empty, FileStatus::empty},
#ifndef _WIN32
      {"FIFO, which must not hang the open", fifo, FileStatus::notAFile},
#endif
      {"character device", device, FileStatus::notAFile},
  };
  for (const Case& c : cases) {
    // Sentinel byte: every failing case must leave the caller's buffer exactly as it was.
    RomImage image = {7};
    EXPECT_EQ(readWholeFile(c.path, image, systemFileIo()).status, c.status) << c.name;
    EXPECT_EQ(image, RomImage{7}) << c.name;
  }
}

TEST_F(RomFileTest, AFileOfTwoGibibytesIsRefusedWithoutReadingIt) {
  const std::string path = romPath(makeRom());
  // Sparse: no disk space and no memory needed.
  std::filesystem::resize_file(path, kMaxImageSize + 1);
  RomImage image = {7};
  FaultyFileIo io;
  EXPECT_EQ(readWholeFile(path, image, io).status, FileStatus::tooLarge);
  // No readAt at all shows the size limit is checked before any content is read.
  EXPECT_EQ(io.calls(FileOp::readAt), 0);
  EXPECT_EQ(image, RomImage{7});
}

TEST_F(RomFileTest, AFileLockedByAnotherProcessIsBusy) {
  const std::string path = romPath(makeRom());
  {
    // The foreign lock lives only inside this block, so both calls below run while it is held.
    test::ForeignLock lock(path);
    RomImage image;
    EXPECT_EQ(readWholeFile(path, image, systemFileIo()).status, FileStatus::busy);
    EXPECT_EQ(patchRom(path, StatValues{}, kAllStats, systemFileIo()).status, FileStatus::busy);
  }
  // Looked at once the other process is gone: on Windows its lock keeps readers off too.
  EXPECT_TRUE(sameBytes(makeRom(), readFile(path)));
}

TEST_F(RomFileTest, HoldsItsLockUntilClosed) {
  const std::string path = romPath(makeRom());
  LockedFile first(systemFileIo());
  ASSERT_TRUE(first.open(path, OpenMode::readWrite).ok());
  LockedFile second(systemFileIo());
  // A second LockedFile in the same process is refused as well, so the lock does not depend on
  // which process holds it.
  EXPECT_EQ(second.open(path, OpenMode::read).status, FileStatus::busy);
  ASSERT_TRUE(first.close().ok());
  // The same object that was refused can open the file once the first closes.
  EXPECT_TRUE(second.open(path, OpenMode::read).ok());
}

TEST_F(RomFileTest, UneditedPatchLeavesTheFileAsItWas) {
  const RomImage rom = makeRom();
  const std::string path = romPath(rom);
  FaultyFileIo io;
  // The values are decoded from the image itself, so writing them back must reproduce identical
  // bytes.
  ASSERT_TRUE(patchRom(path, decode(rom, kRecognisedLayout), kAllStats, io).ok());
  EXPECT_TRUE(sameBytes(rom, readFile(path)));
  // One write per table; the reads are the signature and the top speed records.
  EXPECT_EQ(io.calls(FileOp::writeAt), 5);
  EXPECT_EQ(io.calls(FileOp::readAt), 2);
  EXPECT_EQ(io.calls(FileOp::flush), 1);
}

TEST_F(RomFileTest, AnEditedTopSpeedChangesExactlyItsByte) {
  const RomImage rom = makeRom();
  const std::string path = romPath(rom);
  StatValues values = decode(rom, kRecognisedLayout);
  values[statIndex(StatGroup::topSpeed, 9)] = 0x5A;
  ASSERT_TRUE(patchRom(path, values, kAllStats, systemFileIo()).ok());
  RomImage expected = rom;
  // Top-speed entries start one byte past kTop and lie three bytes apart, so entry 9 is at kTop +
  // 1 + 27; that byte alone may differ.
  expected[kTop + 1 + 3 * 9] = 0x5A;
  EXPECT_TRUE(sameBytes(expected, readFile(path)));
}

TEST_F(RomFileTest, AFileEndingRightAfterTheLastTableIsPatched) {
  // The tire table is the one that lies last in the file.
  const RomImage rom = makeRom(kTires + 20);
  const std::string path = romPath(rom);
  StatValues values{};
  // Every value is 0x42, so every table byte is written, including the file's final byte.
  values.fill(0x42);
  ASSERT_TRUE(patchRom(path, values, kAllStats, systemFileIo()).ok());
  RomImage expected = rom;
  // The file is exactly kTires + 20 bytes, so the write to its last byte must be accepted and not
  // be taken as past the end.
  ASSERT_TRUE(encodeInto(expected, values, kRecognisedLayout));
  EXPECT_TRUE(sameBytes(expected, readFile(path)));
}

TEST_F(RomFileTest, OpeningAnOpenFileAgainIsRefusedAndKeepsTheFirst) {
  const RomImage rom = makeRom();
  LockedFile file(systemFileIo());
  ASSERT_TRUE(file.open(romPath(rom), OpenMode::read).ok());
  const auto other = dir_.file("other.nes");
  writeFile(other, makeUnknownRom());
  const FileResult again = file.open(other.string(), OpenMode::read);
  EXPECT_EQ(again.status, FileStatus::openFailed);
  EXPECT_EQ(again.error, IoError::busy);
  // The refused open neither closed nor replaced the first file: it still reports the first
  // image's size and signature.
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.size(), rom.size());
  std::uint8_t signature[4];
  ASSERT_TRUE(file.readAt(kSignatureOffset, signature).ok());
  EXPECT_TRUE(isSignature(signature));
}

TEST_F(RomFileTest, RefusedPatchesWriteNothing) {
  struct Case {
    const char* name;
    RomImage content;
    FileStatus status;
  };
  // kTires + 19 is one byte shorter than the shortest file that can be patched.
  const Case cases[] = {
      {"unknown file", makeUnknownRom(), FileStatus::notRecognised},
      {"ends inside the signature", makeRom(kSignatureOffset + 2), FileStatus::notRecognised},
      {"ends before the last tire byte", makeRom(kTires + 19), FileStatus::tooShort},
  };
  for (const Case& c : cases) {
    const std::string path = romPath(c.content);
    EXPECT_EQ(patchRom(path, StatValues{}, kAllStats, systemFileIo()).status, c.status) << c.name;
    EXPECT_TRUE(sameBytes(c.content, readFile(path))) << c.name;
  }
}

TEST_F(RomFileTest, PatchNeverCreatesAFile) {
  const auto path = dir_.file("typo.nes");
  // The patch opens only existing files, so a mistyped path must be reported as missing and
  // nothing may be created there.
  EXPECT_EQ(patchRom(path.string(), StatValues{}, kAllStats, systemFileIo()).status,
            FileStatus::missing);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(RomFileTest, ReadStatsMatchesDecodeOfTheImage) {
  const RomImage rom = makeRom();
  RomStats stats;
  ASSERT_TRUE(readRomStats(romPath(rom), stats, systemFileIo()).ok());
  EXPECT_EQ(stats.layout, kRecognisedLayout);
  EXPECT_EQ(stats.values, decode(rom, kRecognisedLayout));
}

TEST_F(RomFileTest, FailedSystemCallsAreNeverReportedAsSuccess) {
  struct Case {
    const char* name;
    Fault fault;
    FileStatus status;
  };
  // Each Fault names an operation, a count and an error. The last case makes a write transfer
  // short with no error, and the patch must finish the rest and end ok.
  const Case cases[] = {
      {"write fails", {FileOp::writeAt, 2, IoError::io}, FileStatus::writeFailed},
      {"disk full", {FileOp::writeAt, 1, IoError::noSpace}, FileStatus::writeFailed},
      {"flush fails", {FileOp::flush, 1, IoError::io}, FileStatus::flushFailed},
      {"close fails", {FileOp::close, 1, IoError::io}, FileStatus::closeFailed},
      {"short write is continued", {FileOp::writeAt, 4, IoError::none, true}, FileStatus::ok},
  };
  const RomImage rom = makeRom();
  StatValues values = decode(rom, kRecognisedLayout);
  values.fill(0x77);
  RomImage expected = rom;
  ASSERT_TRUE(encodeInto(expected, values, kRecognisedLayout));
  for (const Case& c : cases) {
    const std::string path = romPath(rom);
    FaultyFileIo io(c.fault);
    EXPECT_EQ(patchRom(path, values, kAllStats, io).status, c.status) << c.name;
    // Confirms the planned fault really fired, so a status cannot come from the fault being
    // skipped.
    EXPECT_TRUE(io.faultHit()) << c.name;
    // Only a successful patch has defined contents on disk; failed cases are judged by their
    // status alone.
    if (c.status == FileStatus::ok) {
      EXPECT_TRUE(sameBytes(expected, readFile(path))) << c.name;
    }
  }
}

}  // namespace
}  // namespace zentrax
