/*
 * Opens one file under the lock FileIo::openFile takes, checks that it is a regular file and notes
 * its size and identity, then reads or writes at offsets, looping over short transfers until every
 * byte is moved. openStatus turns the error of a failed open into the status a user sees, while
 * other failures carry the system's error and words through failedWith. readWholeFile chains open,
 * size checks, one allocation, a full read and close, and hands the bytes over only at the end, so
 * a failure leaves the caller's vector as it was.
 */
#include "io/locked_file.h"

#include <new>
#include <stdexcept>

namespace zentrax {

FileStatus openStatus(IoError error) {
  switch (error) {
    case IoError::none:
      return FileStatus::ok;
    case IoError::notFound:
      return FileStatus::missing;
    case IoError::notAFile:
      return FileStatus::notAFile;
    case IoError::accessDenied:
      return FileStatus::accessDenied;
    case IoError::busy:
      return FileStatus::busy;
    // Every other kind, such as isLink or noSpace, reports as openFailed.
    default:
      return FileStatus::openFailed;
  }
}

LockedFile::~LockedFile() {
  if (file_.valid()) io_.close(file_);
}

FileResult LockedFile::open(const std::string& path, OpenMode mode) {
  // A second open while a file is held is refused as busy, so the held handle and its lock are
  // never lost by overwriting file_.
  if (file_.valid()) return failedWith(FileStatus::openFailed, io_.failure(IoError::busy));
  const OpenResult opened =
      io_.openFile(path, mode == OpenMode::read        ? Access::readShared
                         : mode == OpenMode::readAlone ? Access::readExclusive
                                                       : Access::readWriteExclusive);
  if (!opened.ok()) return failedWith(openStatus(opened.error), opened);
  file_ = opened.handle;
  // Asked through the open handle, so type, size and identity are of the file just locked, not of
  // whatever the path names later.
  const InfoResult status = io_.info(file_);
  if (!status.ok()) {
    close();
    return failedWith(FileStatus::openFailed, status);
  }
  if (status.info.type != FileType::regular) {
    close();
    // A directory or other non-regular file that opened is closed again; the result carries no
    // system error because none occurred.
    return {FileStatus::notAFile};
  }
  size_ = status.info.size;
  identity_ = status.info.identity;
  return {};
}

FileResult LockedFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const TransferResult n = io_.readAt(file_, offset + done, out.subspan(done));
    if (!n.ok()) return failedWith(FileStatus::readFailed, n);
    // A read of 0 bytes is the end of the file: asking for 100 bytes of a 60-byte file reads 60,
    // then 0, and returns tooShort.
    if (n.bytes == 0) return {FileStatus::tooShort};
    done += n.bytes;
  }
  return {};
}

FileResult LockedFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const TransferResult n = io_.writeAt(file_, offset + done, bytes.subspan(done));
    if (!n.ok()) return failedWith(FileStatus::writeFailed, n);
    // A write that makes no progress would loop for ever; the disk is full in all but name.
    if (n.bytes == 0) return failedWith(FileStatus::writeFailed, io_.failure(IoError::noSpace));
    done += n.bytes;
  }
  return {};
}

FileResult LockedFile::flush() {
  if (const IoResult r = io_.flush(file_); !r.ok()) return failedWith(FileStatus::flushFailed, r);
  return {};
}

FileResult LockedFile::close() {
  if (!file_.valid()) return {};
  const FileHandle file = file_;
  // file_ is cleared before the system close, so even a failed close leaves the object closed and
  // the destructor never closes the same descriptor twice.
  file_ = FileHandle();
  if (const IoResult r = io_.close(file); !r.ok()) return failedWith(FileStatus::closeFailed, r);
  return {};
}

FileResult writeAll(FileIo& io, FileHandle file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const TransferResult n = io.write(file, bytes.subspan(done));
    if (!n.ok()) return failedWith(FileStatus::writeFailed, n);
    // A write that makes no progress would loop for ever; the disk is full in all but name.
    if (n.bytes == 0) return failedWith(FileStatus::writeFailed, io.failure(IoError::noSpace));
    done += n.bytes;
  }
  return {};
}

FileResult fileIdentity(const std::string& path, FileIdentity& identity, FileIo& io) {
  // Links are followed, so the identity is of the file a link points at.
  const InfoResult status = io.pathInfo(path, true);
  if (!status.ok()) return failedWith(openStatus(status.error), status);
  identity = status.info.identity;
  return {};
}

bool isNonEmptyFile(const std::string& path, FileIo& io) {
  if (path.empty()) return false;
  const InfoResult status = io.pathInfo(path, true);
  return status.ok() && status.info.type == FileType::regular && status.info.size > 0;
}

FileResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileIo& io,
                         std::uint64_t limit, FileIdentity* identity, OpenMode mode) {
  LockedFile file(io);
  if (FileResult opened = file.open(path, mode); !opened.ok()) return opened;
  if (identity != nullptr) *identity = file.identity();
  const std::uint64_t length = file.size();
  // Returns before the limit check and before any allocation.
  if (length == 0) return {FileStatus::empty};
  if (length > limit) return failedWith(FileStatus::tooLarge, io.failure(IoError::tooLarge));
  std::vector<std::uint8_t> content;
  try {
    // A length too large for memory or for a vector throws; both cases become outOfMemory instead
    // of escaping.
    content.assign(length, 0);
  } catch (const std::bad_alloc&) {
    return failedWith(FileStatus::outOfMemory, io.failure(IoError::noMemory));
  } catch (const std::length_error&) {
    return failedWith(FileStatus::outOfMemory, io.failure(IoError::noMemory));
  }
  if (FileResult read = file.readAt(0, content); !read.ok()) return read;
  // The close is checked before bytes is replaced, so a close error fails the whole read.
  if (FileResult closed = file.close(); !closed.ok()) return closed;
  bytes = std::move(content);
  return {};
}

}  // namespace zentrax
