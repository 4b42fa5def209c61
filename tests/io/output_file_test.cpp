/*
 * Tests writeOutputFile against each kind of target: new and existing files, read-only files,
 * symlinks, hard and symbolic links to an input, FIFOs, devices and directories. Each Target makes
 * its path in a fresh TempDir, fills in the inputs the output must not alias, and states what must
 * hold afterwards. The loop also checks that no .tmp file is left behind. Platform-specific tests
 * cover the Windows hidden attribute, a FIFO that has a reader, and a child process that gets a
 * signal mid-write and must leave its directory empty.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <functional>

#include "io/replace_file.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// kOld and kNew differ in both length and content, so a stale or partial result cannot pass as
// kNew.
const RomImage kOld = {1, 2, 3};
const RomImage kNew = {'n', 'e', 'w', '\n'};

#ifndef _WIN32
// With follow false it uses lstat, so a symlink reports its own mode. On failure the EXPECT
// records the path and the zeroed mode is returned.
mode_t modeOf(const std::string& path, bool follow = true) {
  struct ::stat info {};
  EXPECT_EQ(follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}
#endif

FileType typeOf(const std::string& path) {
  return systemFileIo().pathInfo(path, true).info.type;
}

#ifdef _WIN32
// A device of every Windows, written by name.
const char* const kDevice = "NUL";
#else
const char* const kDevice = "/dev/null";
#endif

struct Target {
  const char* name;
  // Makes the target in dir and returns its path; inputs gets the command's inputs.
  std::function<std::string(const TempDir& dir, std::vector<std::string>& inputs)> make;
  FileStatus status;
  // What must hold afterwards.
  std::function<void(const TempDir& dir, const std::string& target)> check;
};

TEST(OutputFile, EachKindOfTargetIsWrittenOrRefusedAsItShouldBe) {
  const Target targets[] = {
      {"new name", [](const TempDir& dir, auto&) { return dir.file("out.ips").string(); },
       FileStatus::ok,
       [](const TempDir&, const std::string& target) { EXPECT_EQ(readFile(target), kNew); }},
      {"250-byte name, replaced",
       [](const TempDir& dir, auto&) {
         // 246 characters plus ".ips" make a 250-byte name, close to the usual 255-byte limit for
         // one path component.
         const std::string path = dir.file(std::string(246, 'n') + ".ips").string();
         writeFile(path, kOld);
         return path;
       },
       FileStatus::ok,
       [](const TempDir&, const std::string& target) { EXPECT_EQ(readFile(target), kNew); }},
#ifndef _WIN32
      {"existing file keeps its mode",
       [](const TempDir& dir, auto&) {
         const std::string path = dir.file("out.ips").string();
         writeFile(path, kOld);
         ::chmod(path.c_str(), 0640);
         return path;
       },
       FileStatus::ok,
       [](const TempDir&, const std::string& target) {
         EXPECT_EQ(readFile(target), kNew);
         // 07777 drops the file-type bits and keeps permissions plus setuid, setgid and sticky, so
         // exactly 0640 must carry over to the replacement.
         EXPECT_EQ(modeOf(target) & 07777, 0640u);
       }},
#endif
      {"read-only file is refused",
       [](const TempDir& dir, auto&) {
         const std::string path = dir.file("out.ips").string();
         writeFile(path, kOld);
         // A read-only attribute on Windows.
         std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
         return path;
       },
       FileStatus::accessDenied,
       [](const TempDir&, const std::string& target) { EXPECT_EQ(readFile(target), kOld); }},
#ifndef _WIN32
      {"symlink: its target is replaced, the link stays",
       [](const TempDir& dir, auto&) {
         writeFile(dir.file("real.ips"), kOld);
         // The link target is relative and resolves against the link's own directory.
         std::filesystem::create_symlink("real.ips", dir.file("link.ips"));
         return dir.file("link.ips").string();
       },
       FileStatus::ok,
       [](const TempDir& dir, const std::string& target) {
         // The link is still a link, so the file it points to was replaced, not the link itself.
         EXPECT_TRUE(S_ISLNK(modeOf(target, false)));
         EXPECT_EQ(readFile(dir.file("real.ips")), kNew);
       }},
#endif
      {"same as an input by a hard link",
       [](const TempDir& dir, std::vector<std::string>& inputs) {
         writeFile(dir.file("game.nes"), kOld);
         std::filesystem::create_hard_link(dir.file("game.nes"), dir.file("out.ips"));
         // doc.json never exists; the hard link to game.nes must still be found as sameAsInput
         // despite the missing first input.
         inputs = {dir.file("doc.json").string(), dir.file("game.nes").string()};
         return dir.file("out.ips").string();
       },
       FileStatus::sameAsInput,
       [](const TempDir& dir, const std::string&) {
         EXPECT_EQ(readFile(dir.file("game.nes")), kOld);
       }},
#ifndef _WIN32
      {"same as an input by a symlink",
       [](const TempDir& dir, std::vector<std::string>& inputs) {
         writeFile(dir.file("game.nes"), kOld);
         std::filesystem::create_symlink(dir.file("game.nes"), dir.file("out.ips"));
         inputs = {dir.file("game.nes").string()};
         return dir.file("out.ips").string();
       },
       FileStatus::sameAsInput,
       [](const TempDir& dir, const std::string&) {
         EXPECT_EQ(readFile(dir.file("game.nes")), kOld);
       }},
      {"FIFO without a reader fails at once and stays",
       [](const TempDir& dir, auto&) {
         const std::string path = dir.file("pipe").string();
         // EXPECT rather than ASSERT, because an ASSERT cannot be used inside a lambda that
         // returns a value.
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       FileStatus::openFailed,
       [](const TempDir&, const std::string& target) { EXPECT_TRUE(S_ISFIFO(modeOf(target))); }},
#endif
      {"device is written through, never replaced",
       [](const TempDir&, auto&) { return std::string(kDevice); }, FileStatus::ok,
       [](const TempDir&, const std::string& target) {
         EXPECT_EQ(typeOf(target), FileType::device);
       }},
      {"directory", [](const TempDir& dir, auto&) { return dir.path().string(); },
       FileStatus::notAFile, [](const TempDir&, const std::string&) {}},
  };
  for (const Target& t : targets) {
    // Labels every failure in this iteration with the target's name.
    SCOPED_TRACE(t.name);
    // A fresh directory per target, so the .tmp scan below sees only this case's files.
    TempDir dir;
    std::vector<std::string> inputs;
    const std::string target = t.make(dir, inputs);
    EXPECT_EQ(writeOutputFile(target, kNew, inputs, systemFileIo()).status, t.status);
    t.check(dir, target);
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
    }
  }
}

#ifdef _WIN32
TEST(OutputFile, AReplacedFileKeepsItsHiddenAttribute) {
  TempDir dir;
  const std::string path = dir.file("out.ips").string();
  writeFile(path, kOld);
  const std::wstring name = std::filesystem::path(path).native();
  // Hidden becomes the file's only attribute, so the check below shows it survived the
  // replacement.
  ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(writeOutputFile(path, kNew, {}, systemFileIo()).ok());
  EXPECT_EQ(readFile(path), kNew);
  EXPECT_NE(::GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}
#else
TEST(OutputFile, AFifoWithAReaderGetsTheBytes) {
  TempDir dir;
  const std::string path = dir.file("pipe").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opened nonblocking so this open returns without a writer; the reader it creates lets
  // writeOutputFile's open succeed.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(writeOutputFile(path, kNew, {}, systemFileIo()).ok());
  // The buffer is larger than kNew, so reading exactly four bytes shows nothing extra was written.
  RomImage got(16);
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  ASSERT_EQ(n, static_cast<ssize_t>(kNew.size()));
  got.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(got, kNew);
  // The FIFO itself must still be in place, not replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(modeOf(path)));
}

// Sends the process a signal while it writes the temporary file.
class SignallingIo : public ForwardingFileIo {
 public:
  // Every call except write passes through to the real system.
  explicit SignallingIo(int signal) : ForwardingFileIo(systemFileIo()), signal_(signal) {}
  // raise runs before write returns, so with the default action the process dies mid-write while
  // the temporary file exists.
  TransferResult write(FileHandle, std::span<const std::uint8_t>) override {
    ::raise(signal_);
    TransferResult failed;
    // Fills only the IoResult part of the result with the failure; it matters only if the signal
    // did not end the process.
    static_cast<IoResult&>(failed) = failure(IoError::io);
    return failed;
  }

 private:
  int signal_;
};

TEST(OutputFile, ASignalRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    // Forks so the signal kills only the child and never the test runner.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(signal, SIG_DFL);
      SignallingIo io(signal);
      writeOutputFile(dir.file("out.ips").string(), kNew, {}, io);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child must die by the same signal rather than exit normally, so the cleanup passes the
    // signal on instead of swallowing it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    // An empty directory shows the temporary file was removed before the process died.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}
#endif

}  // namespace
}  // namespace zentrax
