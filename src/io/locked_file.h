// A file on disk opened under an flock(): positioned reads and writes, flush, close, and reading
// a whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/system_calls.h"

namespace zentrax {

enum class FileStatus {
  ok,             // done; for a write, every byte reached the disk
  missing,        // nothing exists at the path
  notAFile,       // the path names a directory or something else that is not a regular file
  accessDenied,   // the file's permissions do not allow the access
  busy,           // another process holds the file's lock
  openFailed,     // the file could not be opened for another reason
  empty,          // the file holds 0 bytes
  tooLarge,       // the file is larger than any file of its kind; it was not read
  outOfMemory,    // no memory for the file's content
  readFailed,     // a read failed
  tooShort,       // the file ends before a byte that must be read or written; nothing was written
  notRecognised,  // the file does not carry the signature of the recognised revision
  writeFailed,    // a write failed or could not be completed; the file may be partly written
  flushFailed,    // the written bytes could not be flushed to disk
  closeFailed,    // closing the file reported an error
  // Added later; the front ends' message tables follow this order.
  restorePointFailed,    // the restore point could not be recorded; nothing was written
  replacedWhileWriting,  // the path names another file now: the change went into the replaced copy
  sameAsInput,           // the output would overwrite a file the command reads; nothing was written
};

inline constexpr std::size_t kFileStatusCount =
    static_cast<std::size_t>(FileStatus::sameAsInput) + 1;

// True when a front end's table has one row per status, in the order of the statuses, so that a
// status is its own row number.
template <typename Rows>
constexpr bool oneRowPerStatusInOrder(const Rows& rows) {
  if (rows.size() != kFileStatusCount) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<std::size_t>(rows[i].status) != i) return false;
  }
  return true;
}

// What a failed open(), with this errno, means for the user.
FileStatus openStatus(int error);

struct FileResult {
  FileStatus status = FileStatus::ok;
  int error = 0;  // errno of the failed call, 0 when none applies

  bool ok() const { return status == FileStatus::ok; }
};

enum class OpenMode {
  read,       // existing file, read only, under a shared lock: readers do not keep off readers
  readWrite,  // existing file, read and write, under an exclusive lock; never created
};

// One open file. Other processes are kept off it by an flock() taken right after the open and
// held until close; that lock, unlike a POSIX record lock, is not dropped when some other
// descriptor of the same file is closed.
class LockedFile {
 public:
  explicit LockedFile(SystemCalls& io = systemCalls()) : io_(io) {}
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens, locks and checks that the path names a regular file, whose size it notes.
  FileResult open(const std::string& path, OpenMode mode);
  bool isOpen() const { return fd_ >= 0; }

  // The size the file had when it was opened.
  std::uint64_t size() const { return size_; }
  // The identity of the open file, to tell whether a path still names it.
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

  // Reads exactly out.size() bytes; tooShort when the file ends first.
  FileResult readAt(std::uint64_t offset, std::span<std::uint8_t> out);
  // Writes every byte, continuing short writes and retrying interrupted ones.
  FileResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  FileResult flush();
  FileResult close();

 private:
  SystemCalls& io_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Writes every byte to a descriptor at its current position, continuing short writes and
// retrying interrupted ones.
FileResult writeAll(SystemCalls& io, int fd, std::span<const std::uint8_t> bytes);

// The largest file readWholeFile takes in by default: a cartridge image is a few hundred KiB, and
// a length that reads negative in 32 bits is never loaded.
inline constexpr std::uint64_t kMaxImageSize = 0x7FFFFFFF;

// Reads the whole file into bytes, under a shared lock. bytes is replaced only on success;
// an empty file is `empty`, one larger than limit `tooLarge`.
FileResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                         SystemCalls& io = systemCalls(), std::uint64_t limit = kMaxImageSize);

}  // namespace zentrax
