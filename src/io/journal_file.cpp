#include "io/journal_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zentrax {
namespace {

constexpr std::array<const char*, 5> kRefusalTexts{
    "",
    "not a regular file",
    "owned by another user",
    "has other names (hard links)",
    "too large for a journal",
};

}  // namespace

const char* journalRefusalText(JournalRefusal refusal) {
  return kRefusalTexts[static_cast<std::size_t>(refusal)];
}

JournalFile::~JournalFile() {
  if (fd_ >= 0) io_.close(fd_);
}

JournalResult JournalFile::failed(FileStatus status, int error, JournalRefusal refusal) {
  if (fd_ >= 0) io_.close(fd_);
  fd_ = -1;
  return {{status, error}, refusal, path_.string()};
}

JournalResult JournalFile::open(const std::filesystem::path& path, bool create,
                                bool& missingOrCreated) {
  path_ = path;
  missingOrCreated = false;
  // Looked at before it is opened: a device is never opened, whatever opening it would do.
  struct ::stat info {};
  if (retryInterrupted([&] { return io_.lstat(path.c_str(), &info); }) != 0) {
    if (errno != ENOENT) return failed(FileStatus::readFailed, errno);
    if (!create) {
      missingOrCreated = true;
      return {};
    }
  } else if (!S_ISREG(info.st_mode)) {
    return failed(FileStatus::notAFile, 0, JournalRefusal::notAFile);
  }
  // Whatever replaces the file meanwhile: no link is followed, no FIFO waited on.
  const int flags = (create ? O_RDWR | O_APPEND | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK |
                    O_NOCTTY | O_CLOEXEC;
  const int fd = retryInterrupted([&] { return io_.open(path.c_str(), flags, 0600); });
  if (fd < 0) {
    if (errno == ENOENT && !create) {
      missingOrCreated = true;
      return {};
    }
    const int error = errno;
    return failed(error == ELOOP ? FileStatus::notAFile : openStatus(error), error,
                  error == ELOOP ? JournalRefusal::notAFile : JournalRefusal::none);
  }
  fd_ = fd;
  if (retryInterrupted([&] { return io_.fstat(fd_, &info); }) != 0) {
    return failed(FileStatus::readFailed, errno);
  }
  if (!S_ISREG(info.st_mode)) return failed(FileStatus::notAFile, 0, JournalRefusal::notAFile);
  if (info.st_uid != ::geteuid())
    return failed(FileStatus::accessDenied, 0, JournalRefusal::notOwn);
  if (info.st_nlink > 1) return failed(FileStatus::notAFile, 0, JournalRefusal::linked);
  size_ = static_cast<std::uint64_t>(info.st_size);
  if (size_ > kMaxJournalSize) return failed(FileStatus::tooLarge, EFBIG, JournalRefusal::tooLarge);
  missingOrCreated = create && size_ == 0;
  return {};
}

JournalResult JournalFile::openForReading(const std::filesystem::path& path, bool& missing) {
  return open(path, false, missing);
}

JournalResult JournalFile::openForAppending(const std::filesystem::path& path, bool& created) {
  return open(path, true, created);
}

JournalResult JournalFile::readTail(std::size_t count, std::string& bytes) {
  const std::uint64_t start = size_ > count ? size_ - count : 0;
  bytes.assign(static_cast<std::size_t>(size_ - start), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = retryInterrupted([&] {
      return io_.pread(fd_, bytes.data() + done, bytes.size() - done,
                       static_cast<off_t>(start + done));
    });
    if (n < 0) return failed(FileStatus::readFailed, errno);
    if (n == 0) break;  // shortened meanwhile: what there is
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return {};
}

JournalResult JournalFile::readAll(std::string& text) {
  return readTail(static_cast<std::size_t>(size_), text);
}

JournalResult JournalFile::append(std::string_view bytes) {
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (const FileResult r = writeAll(io_, fd_, data); !r.ok()) {
    return {{FileStatus::writeFailed, r.error}, JournalRefusal::none, path_.string()};
  }
  if (retryInterrupted([&] { return io_.fsync(fd_); }) != 0) {
    return {{FileStatus::flushFailed, errno}, JournalRefusal::none, path_.string()};
  }
  size_ += bytes.size();
  return {};
}

JournalResult JournalFile::close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close() is interrupted.
  if (io_.close(fd) != 0 && errno != EINTR) {
    return {{FileStatus::closeFailed, errno}, JournalRefusal::none, path_.string()};
  }
  return {};
}

JournalResult JournalFile::makeFolder(const std::filesystem::path& folder, FileIo& io) {
  // Mostly there already: its parents are made only when it cannot be.
  const bool made = retryInterrupted([&] { return io.mkdir(folder.c_str(), 0700); }) == 0;
  if (!made && errno != EEXIST && errno != ENOENT) {
    return {{FileStatus::openFailed, errno}, JournalRefusal::none, folder.string()};
  }
  if (!made && errno == ENOENT) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
      partial /= part;
      if (partial == partial.root_path()) continue;
      if (retryInterrupted([&] { return io.mkdir(partial.c_str(), 0700); }) != 0 &&
          errno != EEXIST) {
        return {{FileStatus::openFailed, errno}, JournalRefusal::none, partial.string()};
      }
    }
  }
  struct ::stat info {};
  if (retryInterrupted([&] { return io.lstat(folder.c_str(), &info); }) != 0) {
    return {{FileStatus::openFailed, errno}, JournalRefusal::none, folder.string()};
  }
  if (!S_ISDIR(info.st_mode)) {
    return {{FileStatus::notAFile, ENOTDIR}, JournalRefusal::notAFile, folder.string()};
  }
  if (info.st_uid != ::geteuid()) {
    return {{FileStatus::accessDenied, 0}, JournalRefusal::notOwn, folder.string()};
  }
  return {};
}

JournalResult JournalFile::syncFolder(const std::filesystem::path& folder, FileIo& io) {
  const int fd = retryInterrupted(
      [&] { return io.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return {{FileStatus::openFailed, errno}, JournalRefusal::none, folder.string()};
  JournalResult result;
  if (retryInterrupted([&] { return io.fsync(fd); }) != 0) {
    result = {{FileStatus::flushFailed, errno}, JournalRefusal::none, folder.string()};
  }
  if (io.close(fd) != 0 && errno != EINTR && result.ok()) {
    result = {{FileStatus::closeFailed, errno}, JournalRefusal::none, folder.string()};
  }
  return result;
}

JournalResult JournalFile::namesIn(const std::filesystem::path& folder, std::string_view suffix,
                                   std::vector<std::string>& names) {
  names.clear();
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error == std::errc::no_such_file_or_directory) return {};
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (name.ends_with(suffix)) names.push_back(std::move(name));
  }
  if (error)
    return {{FileStatus::readFailed, error.value()}, JournalRefusal::none, folder.string()};
  return {};
}

std::string JournalFile::resolvedPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved.string();
}

JournalResult JournalFile::retire(const std::filesystem::path& from,
                                  const std::filesystem::path& to, FileIo& io) {
  if (retryInterrupted([&] { return io.rename(from.c_str(), to.c_str()); }) != 0) {
    return {{FileStatus::writeFailed, errno}, JournalRefusal::none, to.string()};
  }
  return {};
}

}  // namespace zentrax
