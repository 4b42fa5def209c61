// The POSIX implementation of the file seam, on system calls that tests may fail one by one.
#pragma once

#include "io/file_io.h"
#include "io/posix/system_calls.h"

namespace zentrax {

// FileIo on POSIX: every call it makes goes through calls, and interrupted calls (EINTR) are
// retried here, so that nothing above the seam ever sees one. systemFileIo() is one of these on
// the real system calls.
class PosixFileIo final : public FileIo {
 public:
  explicit PosixFileIo(SystemCalls& calls = systemCalls()) : calls_(calls) {}

  OpenResult openFile(const std::string& path, Access access) override;
  InfoResult info(FileHandle file) override;
  TransferResult readAt(FileHandle file, std::uint64_t offset,
                        std::span<std::uint8_t> out) override;
  TransferResult writeAt(FileHandle file, std::uint64_t offset,
                         std::span<const std::uint8_t> bytes) override;
  TransferResult write(FileHandle file, std::span<const std::uint8_t> bytes) override;
  IoResult flush(FileHandle file) override;
  IoResult close(FileHandle file) override;
  InfoResult pathInfo(const std::string& path, bool followLinks) override;
  std::string absolutePath(const std::string& path, bool resolveLinks) override;
  OpenResult createTemporary(const std::string& path, NewFilePermissions permissions) override;
  IoResult keepPermissions(FileHandle file, const FileInfo& like) override;
  IoResult moveIntoPlace(const std::string& from, const std::string& to) override;
  IoResult remove(const std::string& path) override;
  OpenResult openWriteThrough(const std::string& path) override;
  FileHandle standardOutput() override;
  FileHandle standardInput() override;
  JournalOpenResult openJournal(const std::string& path, JournalAccess access) override;
  ListResult listFolder(const std::string& path) override;
  IoResult createFolder(const std::string& path) override;
  IoResult flushFolder(const std::string& path) override;
  std::string stateFolder() override;
  UtcTime utcNow() override;
  IoResult failure(IoError error) override;

 private:
  SystemCalls& calls_;
};

// SIGINT, SIGTERM and SIGHUP remove the temporary file being written (createTemporary) before
// the process ends as the signal would end it. Installed by every createTemporary where the
// signal's action is the default; a program may call it early.
void removeTemporariesOnSignals();

}  // namespace zentrax
