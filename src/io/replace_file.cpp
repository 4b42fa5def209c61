#include "io/replace_file.h"

#include <fcntl.h>

#include <filesystem>
#include <random>

namespace zentrax {
namespace {

// A short name of its own, so that any name the folder takes can be the target's.
std::string temporaryName(const std::filesystem::path& folder) {
  static std::mt19937 random{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".zentrax-";
  for (int i = 0; i < 10; ++i) name += kDigits[random() % 36];
  return (folder / (name + ".tmp")).string();
}

}  // namespace

FileResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileIo& io) {
  const std::filesystem::path target(path);
  if (!target.has_filename()) return {FileStatus::notAFile, EISDIR};
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";

  // O_EXCL: a name that exists, even as a link planted there, is never opened. The mode is the
  // one a plain new file gets; the umask applies.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryName(folder);
    fd = retryInterrupted([&] {
      return io.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    });
    if (fd < 0 && errno != EEXIST) return {openStatus(errno), errno};
  }
  if (fd < 0) return {FileStatus::openFailed, EEXIST};

  FileResult result;
  std::size_t done = 0;
  while (result.ok() && done < bytes.size()) {
    const ssize_t n =
        retryInterrupted([&] { return io.write(fd, bytes.data() + done, bytes.size() - done); });
    if (n < 0) {
      result = {FileStatus::writeFailed, errno};
    } else if (n == 0) {
      result = {FileStatus::writeFailed, ENOSPC};
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (result.ok() && retryInterrupted([&] { return io.fsync(fd); }) != 0) {
    result = {FileStatus::flushFailed, errno};
  }
  if (io.close(fd) != 0 && errno != EINTR && result.ok()) {
    result = {FileStatus::closeFailed, errno};
  }
  if (result.ok() && io.rename(temporary.c_str(), path.c_str()) != 0) {
    result = {FileStatus::writeFailed, errno};
  }
  if (!result.ok()) io.unlink(temporary.c_str());
  return result;
}

}  // namespace zentrax
