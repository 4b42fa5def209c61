#include "io/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <new>
#include <stdexcept>

namespace zentrax {
namespace {

FileResult failure(FileStatus status, int error = errno) {
  return {status, error};
}

}  // namespace

FileStatus openStatus(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileStatus::missing;
    case EISDIR:
      return FileStatus::notAFile;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileStatus::accessDenied;
    case EWOULDBLOCK:  // a lease another process holds (EAGAIN is the same number on Linux)
      return FileStatus::busy;
    default:
      return FileStatus::openFailed;
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) io_.close(fd_);
}

FileResult LockedFile::open(const std::string& path, OpenMode mode) {
  if (fd_ >= 0) return failure(FileStatus::openFailed, EBUSY);
  // No O_CREAT: a patch must never leave a new, empty file behind a mistyped path. O_NONBLOCK
  // keeps a FIFO picked by mistake from hanging the open; it has no effect on a regular file.
  const int flags =
      (mode == OpenMode::read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = retryInterrupted([&] { return io_.open(path.c_str(), flags); });
  if (fd < 0) return failure(openStatus(errno));
  fd_ = fd;

  // Locked first, so that no other process gets between the open and the lock.
  const int operation = (mode == OpenMode::read ? LOCK_SH : LOCK_EX) | LOCK_NB;
  if (retryInterrupted([&] { return io_.flock(fd_, operation); }) != 0) {
    const FileResult result =
        failure(errno == EWOULDBLOCK ? FileStatus::busy : FileStatus::openFailed);
    close();
    return result;
  }
  // Not listed among fstat()'s errors, but FUSE and network file systems do report EINTR.
  struct ::stat info {};
  if (retryInterrupted([&] { return io_.fstat(fd_, &info); }) != 0) {
    const FileResult result = failure(FileStatus::openFailed);
    close();
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    close();
    return failure(FileStatus::notAFile, 0);
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return {};
}

FileResult LockedFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = retryInterrupted([&] {
      return io_.pread(fd_, out.data() + done, out.size() - done,
                       static_cast<off_t>(offset + done));
    });
    if (n < 0) return failure(FileStatus::readFailed);
    if (n == 0) return failure(FileStatus::tooShort, 0);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

FileResult LockedFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = retryInterrupted([&] {
      return io_.pwrite(fd_, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset + done));
    });
    if (n < 0) return failure(FileStatus::writeFailed);
    // A write that makes no progress would loop for ever; the disk is full in all but name.
    if (n == 0) return failure(FileStatus::writeFailed, ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

FileResult LockedFile::flush() {
  if (retryInterrupted([&] { return io_.fsync(fd_); }) != 0) {
    return failure(FileStatus::flushFailed);
  }
  return {};
}

FileResult LockedFile::close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close() reports EINTR, so it is never retried (that
  // could close a descriptor opened meanwhile). Nothing is lost by the interruption: whatever
  // this file wrote has been flushed before.
  if (io_.close(fd) != 0 && errno != EINTR) return failure(FileStatus::closeFailed);
  return {};
}

FileResult writeAll(SystemCalls& io, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        retryInterrupted([&] { return io.write(fd, bytes.data() + done, bytes.size() - done); });
    if (n < 0) return failure(FileStatus::writeFailed);
    // A write that makes no progress would loop for ever; the disk is full in all but name.
    if (n == 0) return failure(FileStatus::writeFailed, ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

FileResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, SystemCalls& io,
                         std::uint64_t limit) {
  LockedFile file(io);
  if (FileResult opened = file.open(path, OpenMode::read); !opened.ok()) return opened;
  const std::uint64_t length = file.size();
  if (length == 0) return failure(FileStatus::empty, 0);
  if (length > limit) return failure(FileStatus::tooLarge, EFBIG);
  std::vector<std::uint8_t> content;
  try {
    content.assign(length, 0);
  } catch (const std::bad_alloc&) {
    return failure(FileStatus::outOfMemory, ENOMEM);
  } catch (const std::length_error&) {
    return failure(FileStatus::outOfMemory, ENOMEM);
  }
  if (FileResult read = file.readAt(0, content); !read.ok()) return read;
  if (FileResult closed = file.close(); !closed.ok()) return closed;
  bytes = std::move(content);
  return {};
}

}  // namespace zentrax
