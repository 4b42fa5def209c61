// The Windows implementation of the file seam, on the Win32 API with wide (UTF-16) paths.
#pragma once

#include "io/file_io.h"

namespace zentrax {

// FileIo on Windows. Paths are made absolute and given the \\?\ prefix, so that no length limit
// applies; device names (NUL, CON) stay as they are. A ROM opened to write shares nothing, one
// opened to read shares reading only: Windows' share modes are the lock, and another program
// that has the file open in a way that conflicts makes the open `busy`. systemFileIo() is one of
// these.
class WindowsFileIo final : public FileIo {
 public:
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
};

// Ctrl+C, Ctrl+Break and a closed console window remove the temporary files being written
// (createTemporary) before the process ends as it would have. Installed by every
// createTemporary; a program may call it early.
void removeTemporariesOnInterrupt();

// The form of path that Win32 calls take: UTF-16, absolute, with the \\?\ prefix (\\?\UNC\ for a
// network path), a device as \\.\NAME.
std::wstring systemPath(const std::string& path);

}  // namespace zentrax
