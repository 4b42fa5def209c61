// A file on disk opened under its lock: positioned reads and writes, flush, close, and reading
// a whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/file_io.h"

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

// What a failed open means for the user.
FileStatus openStatus(IoError error);

struct FileResult {
  FileResult() = default;
  FileResult(FileStatus status_, IoError error_ = IoError::none, std::string reason_ = {})
      : status(status_), error(error_), reason(std::move(reason_)) {}

  FileStatus status = FileStatus::ok;
  IoError error = IoError::none;  // the failed operation's error, none when none applies
  std::string reason;             // the system's words for it, for the user; empty when none

  bool ok() const { return status == FileStatus::ok; }
};

// A result of status for the failed operation's result.
inline FileResult failedWith(FileStatus status, const IoResult& cause) {
  return {status, cause.error, cause.message};
}

// The identity of the file path names now, following symlinks.
FileResult fileIdentity(const std::string& path, FileIdentity& identity, FileIo& io);

// Whether path names a regular file holding at least one byte.
bool isNonEmptyFile(const std::string& path, FileIo& io);

enum class OpenMode {
  read,       // existing file, read only, under a shared lock: readers do not keep off readers
  readAlone,  // existing file, read only, busy while any other program has it open (Windows) or
              // locked (POSIX, where only a lock tells)
  readWrite,  // existing file, read and write, under an exclusive lock; never created
};

// One open file. Other processes are kept off it by the lock FileIo::openFile takes with the
// open, held until close.
class LockedFile {
 public:
  explicit LockedFile(FileIo& io) : io_(io) {}
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens, locks and checks that the path names a regular file, whose size it notes.
  FileResult open(const std::string& path, OpenMode mode);
  bool isOpen() const { return file_.valid(); }

  // The size the file had when it was opened.
  std::uint64_t size() const { return size_; }
  // The identity of the open file, to tell whether a path still names it.
  const FileIdentity& identity() const { return identity_; }

  // Reads exactly out.size() bytes; tooShort when the file ends first.
  FileResult readAt(std::uint64_t offset, std::span<std::uint8_t> out);
  // Writes every byte, continuing short writes.
  FileResult writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  FileResult flush();
  FileResult close();

 private:
  FileIo& io_;
  FileHandle file_;
  std::uint64_t size_ = 0;
  FileIdentity identity_;
};

// Writes every byte to an open file at its current position, continuing short writes.
FileResult writeAll(FileIo& io, FileHandle file, std::span<const std::uint8_t> bytes);

// The largest file readWholeFile takes in by default: a cartridge image is a few hundred KiB, and
// a length that reads negative in 32 bits is never loaded.
inline constexpr std::uint64_t kMaxImageSize = 0x7FFFFFFF;

// Reads the whole file into bytes, under a shared lock (or opened as mode says). bytes is
// replaced only on success; an empty file is `empty`, one larger than limit `tooLarge` (unread).
// When identity is given, it receives the identity of the file opened, once it is open.
FileResult readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileIo& io,
                         std::uint64_t limit = kMaxImageSize, FileIdentity* identity = nullptr,
                         OpenMode mode = OpenMode::read);

}  // namespace zentrax
