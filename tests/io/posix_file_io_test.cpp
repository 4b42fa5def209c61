// What only the POSIX implementation of the file seam does: retrying the system calls a signal
// interrupts, and refusing what lies at a journal's path without blocking.
#include "io/posix/posix_file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>

#include "io/replace_file.h"
#include "io/rom_stats.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::makeRom;
using test::readFile;
using test::sameBytes;
using test::TempDir;
using test::writeFile;

enum class Call {
  open,
  flock,
  fstat,
  stat,
  lstat,
  pread,
  pwrite,
  write,
  fsync,
  fchmod,
  close,
  rename,
  unlink,
  mkdir
};
constexpr int kCallCount = 14;
constexpr std::array<const char*, kCallCount> kCallNames = {
    "open",  "flock", "fstat",  "stat",  "lstat",  "pread",  "pwrite",
    "write", "fsync", "fchmod", "close", "rename", "unlink", "mkdir"};

// Interrupts the nth call of one system call (-1 with EINTR), as a signal arriving then would.
// A close is interrupted after it released the descriptor, as Linux does.
class InterruptingCalls final : public ForwardingSystemCalls {
  // Ahead of its callers, which take their return type from it.
  template <typename Do>
  auto run(Call call, Do callThrough) {
    if (call != call_ || ++seen_ != nth_) return callThrough();
    interrupted_ = true;
    errno = EINTR;
    return decltype(callThrough())(-1);
  }

 public:
  InterruptingCalls(Call call, int nth) : call_(call), nth_(nth) {}
  bool interrupted() const { return interrupted_; }

  int open(const char* path, int flags, mode_t mode) override {
    return run(Call::open, [&] { return ForwardingSystemCalls::open(path, flags, mode); });
  }
  int flock(int fd, int operation) override {
    return run(Call::flock, [&] { return ForwardingSystemCalls::flock(fd, operation); });
  }
  int fstat(int fd, struct ::stat* info) override {
    return run(Call::fstat, [&] { return ForwardingSystemCalls::fstat(fd, info); });
  }
  int stat(const char* path, struct ::stat* info) override {
    return run(Call::stat, [&] { return ForwardingSystemCalls::stat(path, info); });
  }
  int lstat(const char* path, struct ::stat* info) override {
    return run(Call::lstat, [&] { return ForwardingSystemCalls::lstat(path, info); });
  }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return run(Call::pread,
               [&] { return ForwardingSystemCalls::pread(fd, buffer, count, offset); });
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return run(Call::pwrite,
               [&] { return ForwardingSystemCalls::pwrite(fd, buffer, count, offset); });
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return run(Call::write, [&] { return ForwardingSystemCalls::write(fd, buffer, count); });
  }
  int fsync(int fd) override {
    return run(Call::fsync, [&] { return ForwardingSystemCalls::fsync(fd); });
  }
  int fchmod(int fd, mode_t mode) override {
    return run(Call::fchmod, [&] { return ForwardingSystemCalls::fchmod(fd, mode); });
  }
  int close(int fd) override {
    const int result = ForwardingSystemCalls::close(fd);
    return run(Call::close, [&] { return result; });
  }
  int rename(const char* from, const char* to) override {
    return run(Call::rename, [&] { return ForwardingSystemCalls::rename(from, to); });
  }
  int unlink(const char* path) override {
    return run(Call::unlink, [&] { return ForwardingSystemCalls::unlink(path); });
  }
  int mkdir(const char* path, mode_t mode) override {
    return run(Call::mkdir, [&] { return ForwardingSystemCalls::mkdir(path, mode); });
  }

 private:
  Call call_;
  int nth_;
  int seen_ = 0;
  bool interrupted_ = false;
};

// A patch with its restore point, and an output file written over an existing one: every system
// call of either, interrupted in turn, is retried (or, for close, taken as done) and changes
// nothing of the outcome.
TEST(PosixFileIo, EveryInterruptedSystemCallIsRetried) {
  const std::vector<std::pair<const char*, std::function<bool(FileIo&, const TempDir&)>>> jobs = {
      {"patch",
       [](FileIo& io, const TempDir& dir) {
         const std::string rom = dir.file("game.nes").string();
         writeFile(rom, makeRom());
         StatValues values = decode(makeRom(), kRecognisedLayout);
         for (auto& value : values) value ^= 0x55;
         WriteOptions options;
         options.program = "zentrax-stats";
         options.store = RestorePointStore(dir.file("state").string());
         const WriteOutcome outcome = patchRom(rom, values, kAllStats, options, io);
         RomImage expected = makeRom();
         encodeInto(expected, values, kRecognisedLayout);
         return outcome.ok() && outcome.pointComplete && sameBytes(expected, readFile(rom));
       }},
      {"output file",
       [](FileIo& io, const TempDir& dir) {
         const std::string out = dir.file("out.ips").string();
         writeFile(out, {1, 2, 3});
         const RomImage bytes(100, 7);
         return writeOutputFile(out, bytes, {}, io).ok() && readFile(out) == bytes;
       }},
  };
  for (const auto& [name, job] : jobs) {
    for (int c = 0; c < kCallCount; ++c) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(name) + ": " + kCallNames[c] + " call " + std::to_string(nth) +
                     " interrupted");
        TempDir dir;
        InterruptingCalls calls(static_cast<Call>(c), nth);
        PosixFileIo io(calls);
        EXPECT_TRUE(job(io, dir));
        if (!calls.interrupted()) break;
      }
    }
  }
}

// Whatever is planted at a journal's path is refused at once, named by its type, and never
// written through.
TEST(PosixFileIo, AJournalPathHoldingAnythingButAFileIsRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.journal").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = dir.file("target").string();
  writeFile(target, {1});
  const std::string link = dir.file("link.journal").string();
  std::filesystem::create_symlink(target, link);
  struct Case {
    const char* name;
    std::string path;
    IoError error;
    FileType found;
  };
  const Case cases[] = {
      {"FIFO", fifo, IoError::notAFile, FileType::fifo},
      {"symlink", link, IoError::isLink, FileType::symlink},
      {"device", "/dev/null", IoError::notAFile, FileType::device},
      {"folder", dir.path().string(), IoError::notAFile, FileType::directory},
  };
  for (const Case& c : cases) {
    for (const JournalAccess access : {JournalAccess::append, JournalAccess::read}) {
      SCOPED_TRACE(std::string(c.name) + (access == JournalAccess::read ? ", read" : ", append"));
      const JournalOpenResult opened = systemFileIo().openJournal(c.path, access);
      EXPECT_EQ(opened.error, c.error) << opened.message;
      EXPECT_EQ(opened.info.type, c.found);
      EXPECT_FALSE(opened.created);
    }
  }
  EXPECT_EQ(readFile(target), RomImage{1});
}

TEST(PosixFileIo, JournalsAndPrivateTemporariesAreTheUsersAlone) {
  TempDir dir;
  const std::string journal = dir.file("a.journal").string();
  const JournalOpenResult opened = systemFileIo().openJournal(journal, JournalAccess::append);
  ASSERT_TRUE(opened.ok()) << opened.message;
  EXPECT_TRUE(systemFileIo().close(opened.handle).ok());
  const std::string temporary = dir.file("a.tmp").string();
  const OpenResult created =
      systemFileIo().createTemporary(temporary, NewFilePermissions::privateToUser);
  ASSERT_TRUE(created.ok()) << created.message;
  EXPECT_TRUE(systemFileIo().close(created.handle).ok());
  for (const std::string& path : {journal, temporary}) {
    struct ::stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
  }
  EXPECT_TRUE(systemFileIo().remove(temporary).ok());
}

}  // namespace
}  // namespace zentrax

namespace zentrax {
namespace {

// The system as it looks after the file's volume was mounted again, or from another volume.
class VolumeCalls final : public ForwardingSystemCalls {
 public:
  dev_t deviceShift = 0;        // added to every device number
  std::optional<int> volumeId;  // f_fsid's first half, as another volume's
  bool noVolumeId = false;      // f_fsid 0, as a file system without one
  std::optional<long> birth;    // stx_btime's seconds, as another file's
  bool noBirth = false;         // a file system that records none
  bool fat = false;             // FAT's f_type
  ino_t inodeShift = 0;         // added to every inode number, as FAT makes them up anew

  int fstat(int fd, struct ::stat* info) override {
    return shifted(ForwardingSystemCalls::fstat(fd, info), info);
  }
  int stat(const char* path, struct ::stat* info) override {
    return shifted(ForwardingSystemCalls::stat(path, info), info);
  }
  int lstat(const char* path, struct ::stat* info) override {
    return shifted(ForwardingSystemCalls::lstat(path, info), info);
  }
  int statfs(const char* path, struct ::statfs* info) override {
    return volume(ForwardingSystemCalls::statfs(path, info), info);
  }
  int fstatfs(int fd, struct ::statfs* info) override {
    return volume(ForwardingSystemCalls::fstatfs(fd, info), info);
  }
  int statx(int dirfd, const char* path, int flags, unsigned mask, struct ::statx* info) override {
    const int done = ForwardingSystemCalls::statx(dirfd, path, flags, mask, info);
    if (done == 0 && birth) info->stx_btime.tv_sec = *birth;
    if (done == 0 && noBirth) info->stx_mask &= ~static_cast<unsigned>(STATX_BTIME);
    if (done == 0) info->stx_ino += inodeShift;
    return done;
  }

 private:
  int shifted(int done, struct ::stat* info) const {
    if (done == 0) info->st_dev += deviceShift;
    if (done == 0) info->st_ino += inodeShift;
    return done;
  }
  int volume(int done, struct ::statfs* info) const {
    if (done == 0 && fat) info->f_type = 0x4d44;
    if (done == 0 && (volumeId || noVolumeId)) {
      int parts[2] = {volumeId.value_or(0), 0};
      std::memcpy(&info->f_fsid, parts, sizeof parts);
    }
    return done;
  }
};

TEST(PosixFileIdentity, IsTheVolumesOwnIdTheInodeAndTheBirthTime) {
  TempDir dir;
  const std::string path = dir.file("game.nes").string();
  writeFile(path, makeRom());
  PosixFileIo plain;
  const FileIdentity seen = plain.pathInfo(path, true).info.identity;
  ASSERT_TRUE(seen.known());
  ASSERT_FALSE(seen.birth().empty()) << "this test needs a file system with birth times";

  struct Case {
    const char* name;
    std::function<void(VolumeCalls&)> set;
    bool same;
  };
  const Case cases[] = {
      {"mounted again under another device number", [](VolumeCalls& c) { c.deviceShift = 7; },
       true},
      {"another volume with the same device and inode", [](VolumeCalls& c) { c.volumeId = 0x5eed; },
       false},
      {"a new file given the inode of a deleted one", [](VolumeCalls& c) { c.birth = 12345; },
       false},
      // A file system with no id of its own (FAT, exFAT) is known by its device number, which a
      // mount may change: the history is then found through the path.
      {"no volume id, another device number",
       [](VolumeCalls& c) {
         c.noVolumeId = true;
         c.deviceShift = 7;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeCalls calls;
    c.set(calls);
    PosixFileIo io(calls);
    const FileIdentity byPath = io.pathInfo(path, true).info.identity;
    const OpenResult opened = io.openFile(path, Access::readShared);
    ASSERT_TRUE(opened.ok());
    const FileIdentity byHandle = io.info(opened.handle).info.identity;
    io.close(opened.handle);
    EXPECT_EQ(byPath, byHandle);
    EXPECT_EQ(byPath == seen, c.same);
  }
  // Without birth times, the inode alone tells the file; the name the version before gave its
  // journal is kept either way.
  VolumeCalls noBirth;
  noBirth.noBirth = true;
  PosixFileIo io(noBirth);
  const FileIdentity withoutBirth = io.pathInfo(path, true).info.identity;
  EXPECT_TRUE(withoutBirth.birth().empty());
  EXPECT_EQ(withoutBirth.formerKey(), seen.formerKey());
  EXPECT_EQ(withoutBirth.bornAt(), 0);
  EXPECT_NE(seen.bornAt(), 0);
}

TEST(PosixFileIdentity, OnFatAFileIsItsPathWithinTheVolumeAndItsBirth) {
  TempDir dir;
  const std::string path = dir.file("game.nes").string();
  writeFile(path, makeRom());
  VolumeCalls calls;
  calls.fat = true;
  PosixFileIo io(calls);
  const FileIdentity seen = io.pathInfo(path, true).info.identity;
  ASSERT_FALSE(seen.birth().empty()) << "this test needs a file system with birth times";
  // The inode number made up anew (a remount, or the inode dropped from the cache meanwhile).
  calls.inodeShift = 1000;
  EXPECT_EQ(io.pathInfo(path, true).info.identity, seen);
  const OpenResult opened = io.openFile(path, Access::readShared);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(io.info(opened.handle).info.identity, seen);
  io.close(opened.handle);
  // Another path is another file there; so is a new file at the path.
  std::filesystem::rename(path, dir.file("renamed.nes"));
  EXPECT_NE(io.pathInfo(dir.file("renamed.nes").string(), true).info.identity, seen);
  writeFile(path, makeRom());
  calls.birth = 12345;
  EXPECT_NE(io.pathInfo(path, true).info.identity, seen);
}

}  // namespace
}  // namespace zentrax
