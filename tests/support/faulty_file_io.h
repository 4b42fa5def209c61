// A FileIo that passes every operation on (to the system's unless told otherwise), except one
// chosen operation that it fails. It works on the seam, so the same faults run against every
// implementation of it.
#pragma once

#include <array>
#include <optional>

#include "io/file_io.h"

namespace zentrax::test {

// The operations of FileIo that can fail, in the order of kFileOpNames.
enum class FileOp {
  openFile,
  info,
  readAt,
  writeAt,
  write,
  flush,
  close,
  pathInfo,
  createTemporary,
  keepPermissions,
  moveIntoPlace,
  remove,
  openWriteThrough,
  openJournal,
  listFolder,
  createFolder,
  flushFolder,
};
inline constexpr int kFileOpCount = 17;
inline constexpr const char* kFileOpNames[kFileOpCount] = {
    "openFile",      "info",       "readAt",           "writeAt",         "write",
    "flush",         "close",      "pathInfo",         "createTemporary", "keepPermissions",
    "moveIntoPlace", "remove",     "openWriteThrough", "openJournal",     "listFolder",
    "createFolder",  "flushFolder"};
inline const char* fileOpName(FileOp op) {
  return kFileOpNames[static_cast<int>(op)];
}

struct Fault {
  FileOp op;
  int nth = 1;                    // which call of that operation fails, counting from 1
  IoError error = IoError::none;  // what it fails with
  bool shortTransfer = false;  // for readAt/writeAt/write: move half the bytes instead of failing
};

// Only the operations that move bytes can move fewer than asked.
inline bool transfers(FileOp op) {
  return op == FileOp::readAt || op == FileOp::writeAt || op == FileOp::write;
}

class FaultyFileIo final : public ForwardingFileIo {
 public:
  FaultyFileIo() : ForwardingFileIo(systemFileIo()) {}
  explicit FaultyFileIo(Fault fault) : ForwardingFileIo(systemFileIo()), fault_(fault) {}

  int calls(FileOp op) const { return calls_[static_cast<int>(op)]; }
  bool faultHit() const { return hit_; }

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
  OpenResult createTemporary(const std::string& path, NewFilePermissions permissions) override;
  IoResult keepPermissions(FileHandle file, const FileInfo& like) override;
  IoResult moveIntoPlace(const std::string& from, const std::string& to) override;
  IoResult remove(const std::string& path) override;
  OpenResult openWriteThrough(const std::string& path) override;
  JournalOpenResult openJournal(const std::string& path, JournalAccess access) override;
  ListResult listFolder(const std::string& path) override;
  IoResult createFolder(const std::string& path) override;
  IoResult flushFolder(const std::string& path) override;

 private:
  // The fault for this call, if it is the chosen one.
  std::optional<Fault> take(FileOp op);
  // Runs call unless this call of op is the chosen one, which fails with the fault's error
  // instead, or for a short transfer runs shortCall.
  template <typename Call, typename ShortCall>
  auto faultOr(FileOp op, Call call, ShortCall shortCall);

  std::optional<Fault> fault_;
  std::array<int, kFileOpCount> calls_{};
  bool hit_ = false;
};

}  // namespace zentrax::test
