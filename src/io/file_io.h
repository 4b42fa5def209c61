// The file seam: every operation the program performs on files, folders, the clock and the
// standard output, at the level of what the program means (open a ROM for writing, write an
// output file's temporary, append to a journal), not of one system's calls. One implementation
// per operating system (src/io/posix/, src/io/windows/) is the only code that talks to it; tests
// derive from ForwardingFileIo to watch or fail any operation, so that one fault sweep runs on
// every implementation.
//
// Nothing here is of one system: paths are UTF-8 std::strings (an implementation converts them at
// its edge), open files are opaque FileHandles, a file's identity is an opaque FileIdentity, and
// every failure is an IoError with the system's own text for the user.
//
// Every operation may be called from one thread at a time per handle. None blocks on another
// process: a file another program holds is `busy`, a FIFO nobody reads is `noReader`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/file_identity.h"

namespace zentrax {

// Why an operation failed, as far as the program acts on it. The system's message (IoResult's
// message) says the rest.
enum class IoError {
  none,          // the operation succeeded
  notFound,      // nothing exists at the path, or a folder on the way to it is missing
  accessDenied,  // permissions, a read-only file system or a read-only file forbid the access
  busy,          // another process holds the file: its lock, or a sharing mode that excludes ours
  exists,        // the name is taken, by anything (a link included): a new file was not created
  notAFile,      // the path names a directory or another kind of entry than the operation takes
  isLink,        // the path is a symbolic link, and the operation follows none
  notOwned,      // the file belongs to another user, and the operation takes only the user's own
  noReader,      // a FIFO no program reads from (or a device that is not there): nothing is taken
  noSpace,       // the disk, or the user's quota on it, is full
  tooLarge,      // the file is larger than the file system or the operation allows
  noMemory,      // the system is out of memory
  io,            // the device reported an input/output error
  other,         // any other failure: only the message says what
};

// The outcome of an operation: ok, or the kind of failure with the system's own words for it
// ("No space left on device"), UTF-8, for the user. The message is empty when ok.
struct IoResult {
  IoError error = IoError::none;
  std::string message;

  bool ok() const { return error == IoError::none; }
};

// An open file. Opaque: only the FileIo that returned it knows what its value means (a
// descriptor, a HANDLE). It owns nothing: the file stays open until FileIo::close.
class FileHandle {
 public:
  FileHandle() = default;
  // For implementations of FileIo only.
  explicit FileHandle(std::intptr_t value) : value_(value) {}
  std::intptr_t value() const { return value_; }

  bool valid() const { return value_ != kNone; }
  bool operator==(const FileHandle&) const = default;

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t value_ = kNone;
};

enum class FileType {
  regular,    // a file of bytes
  directory,  // a folder
  symlink,    // a symbolic link, seen as itself (pathInfo without following links)
  device,     // a character or block device: /dev/null, a terminal, NUL, CON
  fifo,       // a FIFO (named pipe), a pipe or a socket
  other,      // anything else
};

struct FileInfo {
  FileType type = FileType::other;
  std::uint64_t size = 0;  // bytes, for a regular file; 0 or meaningless for other types
  FileIdentity identity;
  // The file belongs to the user this program runs as (always true where files have no owner
  // the program can tell).
  bool ownedByUser = true;
  // The file's owner may write it: no read-only mode or attribute stands in the way.
  bool writable = true;
  // How many names (hard links) the file has: a write through one shows under all of them.
  std::uint32_t links = 1;
  // The implementation's own permission bits, to be given back to keepPermissions. Opaque.
  std::uint32_t permissions = 0;
};

struct InfoResult : IoResult {
  FileInfo info;
};

struct OpenResult : IoResult {
  FileHandle handle;  // valid only when ok
};

struct TransferResult : IoResult {
  // The bytes read or written. A transfer may move fewer bytes than asked: the caller goes on
  // with the rest. A read of 0 bytes that is ok is the end of the file.
  std::size_t bytes = 0;
};

// How a ROM (or any existing regular file the program reads or patches) is opened. The lock is
// taken with the open, never waited for, and held until close; it keeps off every other
// opener that takes one (this program's tools, the editor).
enum class Access {
  readShared,          // read only; shared with other readers; busy while a writer holds it
  readExclusive,       // read only; busy while any other reader or writer holds it
  readWriteExclusive,  // read and write; busy while any other reader or writer holds it
};

// Which permissions a new file gets.
enum class NewFilePermissions {
  ordinary,       // what the user's new files get (the umask applies on POSIX)
  privateToUser,  // readable and writable by the user only
};

enum class JournalAccess {
  // Appending, and reading at offsets (the last record before the next): created (private to
  // the user) when missing; every write() goes to the end, whatever the file's length meanwhile.
  append,
  // Reading at offsets; never created (a missing journal is notFound).
  read,
};

struct JournalOpenResult : OpenResult {
  // What was found at the path, also when it was refused (notAFile, notOwned), so that a
  // message can name it. Filled from the open file when ok.
  FileInfo info;
  // The journal did not exist and this open created it: its folder is to be flushed.
  bool created = false;
};

struct ListResult : IoResult {
  std::vector<std::string> names;  // entry names in no particular order, without "." and ".."
};

// A moment in UTC, to the second.
struct UtcTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;  // 0..60 (a leap second)
};

class FileIo {
 public:
  virtual ~FileIo() = default;

  // --- Existing regular files (a ROM, an input document, a base image) ---

  // Opens an existing file under its lock (see Access); never creates it, never blocks (a FIFO
  // picked by mistake does not hang the open), never makes it the controlling terminal. busy when
  // another holder keeps this access off. The caller checks with info() that it is a regular
  // file.
  virtual OpenResult openFile(const std::string& path, Access access) = 0;
  // The open file's type, size, identity and permissions, as they are now.
  virtual InfoResult info(FileHandle file) = 0;
  // Reads up to out.size() bytes at offset; see TransferResult.
  virtual TransferResult readAt(FileHandle file, std::uint64_t offset,
                                std::span<std::uint8_t> out) = 0;
  // Writes up to bytes.size() bytes at offset, without moving anything else; see TransferResult.
  virtual TransferResult writeAt(FileHandle file, std::uint64_t offset,
                                 std::span<const std::uint8_t> bytes) = 0;
  // Writes up to bytes.size() bytes at the file's current position (at its end for a journal
  // opened to append); for new files, devices, FIFOs and the standard output. See
  // TransferResult.
  virtual TransferResult write(FileHandle file, std::span<const std::uint8_t> bytes) = 0;
  // Makes everything written to the file durable: on disk when this returns ok.
  virtual IoResult flush(FileHandle file) = 0;
  // Closes the file and releases its lock. The handle is gone whatever the result; a failure
  // only reports that something written may not have reached the file.
  virtual IoResult close(FileHandle file) = 0;

  // The type, size and identity of what path names: following symbolic links (the file a link
  // leads to) or not (a link is seen as a symlink). notFound when nothing is there.
  virtual InfoResult pathInfo(const std::string& path, bool followLinks) = 0;
  // The path made absolute (from the current folder), with "." and ".." taken out; with
  // resolveLinks every symbolic link on the way resolved too, as far as the path exists. The
  // path itself when it cannot be made so. For labels, and for what a path named before.
  virtual std::string absolutePath(const std::string& path, bool resolveLinks) = 0;

  // --- Output files, written whole: a temporary in the target's folder, moved into place ---

  // Creates a new, empty file at path for writing; exists when anything at all (a link included)
  // has the name, which is never opened. Until moveIntoPlace or remove of this path, an
  // interruption of the program (Ctrl+C, SIGTERM, SIGHUP; a console closed) removes it.
  virtual OpenResult createTemporary(const std::string& path, NewFilePermissions permissions) = 0;
  // Gives the open file the permissions of the file it is to replace (of `like`).
  virtual IoResult keepPermissions(FileHandle file, const FileInfo& like) = 0;
  // Moves the closed file from over to, replacing whatever file to names, in one step: to names
  // either its old file or the new one, never neither. Both lie in one folder.
  virtual IoResult moveIntoPlace(const std::string& from, const std::string& to) = 0;
  // Removes the file at path (a temporary no longer wanted).
  virtual IoResult remove(const std::string& path) = 0;
  // Opens an existing device, FIFO or socket (/dev/null, a terminal, a pipe, NUL, CON) to write
  // straight through with write(). Never blocks on the open: a FIFO with no reader is noReader at
  // once. Writes then wait for the reader as usual.
  virtual OpenResult openWriteThrough(const std::string& path) = 0;
  // The program's standard output, for write() and info() (is it the same file as an input?).
  // Never closed by the program.
  virtual FileHandle standardOutput() = 0;
  // The program's standard input, for info() (is it the same file as an output?). Never closed.
  virtual FileHandle standardInput() = 0;

  // --- Journals: a history's files in the state folder, appended to and read back ---

  // Opens the journal at path without following a symbolic link (isLink), without blocking on a
  // FIFO, and only when it is a regular file of the user's own (notAFile, notOwned otherwise);
  // what is at the path is looked at first, so that a device is never opened, and nothing is
  // ever read or written through a link. How many names the file has is in info.links: the
  // caller decides about hard links. See JournalAccess and JournalOpenResult.
  // Writes to an append journal go through write(), reads through readAt(); info() gives its size.
  virtual JournalOpenResult openJournal(const std::string& path, JournalAccess access) = 0;

  // --- Folders ---

  // The names in a folder (a history's segments). notFound when the folder is missing.
  virtual ListResult listFolder(const std::string& path) = 0;
  // Creates the folder and each missing folder on its way, private to the user; a folder that
  // exists already is ok.
  virtual IoResult createFolder(const std::string& path) = 0;
  // Makes the folder's entries durable: files created, moved into place or removed in it stay
  // so after a crash.
  virtual IoResult flushFolder(const std::string& path) = 0;
  // The folder where the program keeps its state (restore points): $XDG_STATE_HOME/zentrax or
  // ~/.local/state/zentrax on POSIX, %LOCALAPPDATA%\zentrax on Windows. Empty when the
  // environment names none. Not created here.
  virtual std::string stateFolder() = 0;

  // --- The rest of the system ---

  // The time now, in UTC (for restore points).
  virtual UtcTime utcNow() = 0;
  // The system's text for a failure the program itself finds (a write that makes no progress is
  // noSpace; a file past its limit is tooLarge), as an IoResult.
  virtual IoResult failure(IoError error) = 0;
};

// The operating system's implementation. Only the programs' entry points (and tests) name it;
// everything else uses the seam it is given.
FileIo& systemFileIo();

// Passes every operation on to another FileIo (given, or changed with forwardTo): test doubles
// derive from it and override only the operations they watch or fail.
class ForwardingFileIo : public FileIo {
 public:
  explicit ForwardingFileIo(FileIo& next) : next_(&next) {}
  void forwardTo(FileIo& next) { next_ = &next; }

  OpenResult openFile(const std::string& path, Access access) override {
    return next_->openFile(path, access);
  }
  InfoResult info(FileHandle file) override { return next_->info(file); }
  TransferResult readAt(FileHandle file, std::uint64_t offset,
                        std::span<std::uint8_t> out) override {
    return next_->readAt(file, offset, out);
  }
  TransferResult writeAt(FileHandle file, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override {
    return next_->writeAt(file, offset, bytes);
  }
  TransferResult write(FileHandle file, std::span<const std::uint8_t> bytes) override {
    return next_->write(file, bytes);
  }
  IoResult flush(FileHandle file) override { return next_->flush(file); }
  IoResult close(FileHandle file) override { return next_->close(file); }
  InfoResult pathInfo(const std::string& path, bool followLinks) override {
    return next_->pathInfo(path, followLinks);
  }
  std::string absolutePath(const std::string& path, bool resolveLinks) override {
    return next_->absolutePath(path, resolveLinks);
  }
  OpenResult createTemporary(const std::string& path, NewFilePermissions permissions) override {
    return next_->createTemporary(path, permissions);
  }
  IoResult keepPermissions(FileHandle file, const FileInfo& like) override {
    return next_->keepPermissions(file, like);
  }
  IoResult moveIntoPlace(const std::string& from, const std::string& to) override {
    return next_->moveIntoPlace(from, to);
  }
  IoResult remove(const std::string& path) override { return next_->remove(path); }
  OpenResult openWriteThrough(const std::string& path) override {
    return next_->openWriteThrough(path);
  }
  FileHandle standardOutput() override { return next_->standardOutput(); }
  FileHandle standardInput() override { return next_->standardInput(); }
  JournalOpenResult openJournal(const std::string& path, JournalAccess access) override {
    return next_->openJournal(path, access);
  }
  ListResult listFolder(const std::string& path) override { return next_->listFolder(path); }
  IoResult createFolder(const std::string& path) override { return next_->createFolder(path); }
  IoResult flushFolder(const std::string& path) override { return next_->flushFolder(path); }
  std::string stateFolder() override { return next_->stateFolder(); }
  UtcTime utcNow() override { return next_->utcNow(); }
  IoResult failure(IoError error) override { return next_->failure(error); }

 private:
  FileIo* next_;
};

}  // namespace zentrax
