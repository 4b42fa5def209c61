/*
 * Implements the fixture helpers: a capped report of the offsets where two images differ, wrapped
 * as a gtest assertion; a uniquely named temporary folder torn down with its contents; whole-file
 * reads and writes; and a lock held from outside the test process. The lock is an exclusive flock
 * taken by a forked child on POSIX and a share-nothing open on Windows, and on POSIX its
 * constructor returns only once the child holds it.
 */
#include "rom_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace zentrax::test {

std::string byteDiff(const RomImage& expected, const RomImage& actual) {
  std::ostringstream out;
  if (expected.size() != actual.size()) {
    out << "length " << expected.size() << " expected, " << actual.size() << " found\n";
  }
  const std::size_t common = std::min(expected.size(), actual.size());
  int shown = 0;
  for (std::size_t i = 0; i < common; ++i) {
    if (expected[i] == actual[i]) continue;
    // Only the first 64 differing offsets are listed, then "..."; bytes past the shorter image are
    // covered by the length line alone.
    if (++shown > 64) {
      out << "...\n";
      break;
    }
    char line[64];
    std::snprintf(line, sizeof line, "0x%06zX: expected 0x%02X, found 0x%02X\n", i, expected[i],
                  actual[i]);
    out << line;
  }
  return out.str();
}

::testing::AssertionResult sameBytes(const RomImage& expected, const RomImage& actual) {
  const std::string diff = byteDiff(expected, actual);
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bytes differ:\n" << diff;
}

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // create_directory fails on an existing folder, so a name already taken is retried; after 100
    // tries the process aborts.
    path_ = std::filesystem::temp_directory_path() / ("zentrax-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(path_, error)) return;
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restores the owner's rights on the folder, which a test may have taken away, so that removal
  // can enter it; every error is ignored.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
#ifdef _WIN32
  // Windows removes no read-only file.
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator entry(path_, error), end;
       !error && entry != end; entry.increment(error)) {
    std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
#endif
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const RomImage& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

RomImage readFile(const std::filesystem::path& path) {
  // In one read: byte by byte through a stream iterator takes long under the sanitizers.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // tellg gives -1 on a stream that cannot seek, and in fails on a path that does not open; either
  // way the fallback stream reads what it can.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) {
    // Not a file with a size (a FIFO, a device): as it comes.
    std::ifstream stream(path, std::ios::binary);
    return RomImage(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  RomImage bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Trims to what was actually read, should the file have shrunk since its size was taken.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

#ifdef _WIN32

// Windows locks a file by its share mode: an open that shares nothing keeps every other open
// off, whichever process makes it.
ForeignLock::ForeignLock(const std::filesystem::path& path) {
  handle_ = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  // No handle means no lock, and the process aborts.
  if (handle_ == INVALID_HANDLE_VALUE) std::abort();
}

ForeignLock::~ForeignLock() {
  ::CloseHandle(handle_);
}

#else

ForeignLock::ForeignLock(const std::filesystem::path& path) {
  int ready[2];
  // The pipe tells the parent when the child holds the lock.
  if (::pipe(ready) != 0) std::abort();
  pid_ = ::fork();
  if (pid_ == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    // On failure the child exits without writing, so the parent's read sees end of file and
    // aborts.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    const char go = 1;
    // Once reported, the child keeps the lock by pausing until it is killed.
    if (::write(ready[1], &go, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char go = 0;
  // Blocks until the child reports the lock held.
  if (::read(ready[0], &go, 1) != 1) std::abort();
  ::close(ready[0]);
}

// SIGKILL ends the child and with it its lock; waitpid reaps it before the destructor returns.
ForeignLock::~ForeignLock() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

#endif

}  // namespace zentrax::test
