#include "io/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

namespace zentrax {
namespace {

// The temporary file being written, for the signal handler. Written only with the flag clear.
char pendingTemporary[4096];
volatile std::sig_atomic_t temporaryPending = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndDie(int signal) {
  if (temporaryPending) ::unlink(pendingTemporary);
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

void notePending(const std::string& temporary) {
  temporaryPending = 0;
  if (temporary.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
  temporaryPending = 1;
}

void clearPending() {
  temporaryPending = 0;
}

// A short name of its own, so that any name the folder takes can be the target's.
std::string temporaryName(const std::filesystem::path& folder) {
  static std::mt19937 random{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".zentrax-";
  for (int i = 0; i < 10; ++i) name += kDigits[random() % 36];
  return (folder / (name + ".tmp")).string();
}

FileResult replaceWith(const std::string& path, std::span<const std::uint8_t> bytes, bool keepMode,
                       mode_t mode, SystemCalls& io) {
  const std::filesystem::path target(path);
  if (!target.has_filename()) return {FileStatus::notAFile, EISDIR};
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";

  // O_EXCL: a name that exists, even as a link planted there, is never opened. The mode is the
  // one a plain new file gets; the umask applies.
  removeTemporariesOnSignals();
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryName(folder);
    // Noted before it exists: unlinking a name not yet made costs nothing.
    notePending(temporary);
    fd = retryInterrupted([&] {
      return io.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    });
    if (fd < 0 && errno != EEXIST) {
      const int error = errno;
      clearPending();
      return {openStatus(error), error};
    }
  }
  if (fd < 0) {
    clearPending();
    return {FileStatus::openFailed, EEXIST};
  }

  FileResult result = writeAll(io, fd, bytes);
  if (result.ok() && keepMode && retryInterrupted([&] { return io.fchmod(fd, mode); }) != 0) {
    result = {FileStatus::writeFailed, errno};
  }
  if (result.ok() && retryInterrupted([&] { return io.fsync(fd); }) != 0) {
    result = {FileStatus::flushFailed, errno};
  }
  if (io.close(fd) != 0 && errno != EINTR && result.ok()) {
    result = {FileStatus::closeFailed, errno};
  }
  if (result.ok() &&
      retryInterrupted([&] { return io.rename(temporary.c_str(), path.c_str()); }) != 0) {
    result = {FileStatus::writeFailed, errno};
  }
  if (!result.ok()) io.unlink(temporary.c_str());
  clearPending();
  return result;
}

}  // namespace

void removeTemporariesOnSignals() {
  for (const int signal : kCleanupSignals) {
    struct sigaction old {};
    ::sigaction(signal, nullptr, &old);
    // A signal the program ignores (nohup) or handles itself stays as it is; so does ours.
    if (old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

FileResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       SystemCalls& io) {
  return replaceWith(path, bytes, false, 0, io);
}

FileResult writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes,
                           const std::vector<std::string>& inputs, SystemCalls& io) {
  struct ::stat link {};
  if (retryInterrupted([&] { return io.lstat(path.c_str(), &link); }) != 0) {
    if (errno != ENOENT) return {openStatus(errno), errno};
    return replaceWith(path, bytes, false, 0, io);
  }
  // A symlink's target is what the user means; the link itself stays.
  std::string target = path;
  if (S_ISLNK(link.st_mode)) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) return {FileStatus::openFailed, error.value()};
    target = resolved.string();
  }
  struct ::stat info {};
  if (retryInterrupted([&] { return io.stat(target.c_str(), &info); }) != 0) {
    if (errno != ENOENT) return {openStatus(errno), errno};
    return replaceWith(target, bytes, false, 0, io);  // a dangling link: its target is new
  }
  for (const std::string& input : inputs) {
    struct ::stat read {};
    if (retryInterrupted([&] { return io.stat(input.c_str(), &read); }) == 0 &&
        read.st_dev == info.st_dev && read.st_ino == info.st_ino) {
      return {FileStatus::sameAsInput, 0};
    }
  }
  if (S_ISDIR(info.st_mode)) return {FileStatus::notAFile, EISDIR};
  if (S_ISREG(info.st_mode)) {
    if ((info.st_mode & S_IWUSR) == 0) return {FileStatus::accessDenied, EACCES};
    return replaceWith(target, bytes, true, info.st_mode & 07777, io);
  }

  // A device, FIFO or socket: written through, as the user asked. O_NONBLOCK makes a FIFO
  // without a reader fail (ENXIO) instead of waiting for one; once open, writes block again.
  const int fd = retryInterrupted(
      [&] { return io.open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return {openStatus(errno), errno};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FileResult result = writeAll(io, fd, bytes);
  if (io.close(fd) != 0 && errno != EINTR && result.ok()) {
    result = {FileStatus::closeFailed, errno};
  }
  return result;
}

}  // namespace zentrax
