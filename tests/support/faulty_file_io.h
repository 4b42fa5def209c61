// A SystemCalls that passes every call to the system, except one chosen call that it fails.
#pragma once

#include <array>
#include <optional>

#include "io/system_calls.h"

namespace zentrax::test {

enum class FileOp {
  open,
  lock,
  fstat,
  stat,
  lstat,
  pread,
  pwrite,
  write,
  fsync,
  fchmod,
  close,
  rename,
  unlink,
  mkdir
};
inline constexpr int kFileOpCount = 14;
inline constexpr const char* kFileOpNames[kFileOpCount] = {
    "open",  "lock",  "fstat",  "stat",  "lstat",  "pread",  "pwrite",
    "write", "fsync", "fchmod", "close", "rename", "unlink", "mkdir"};
inline const char* fileOpName(FileOp op) {
  return kFileOpNames[static_cast<int>(op)];
}

struct Fault {
  FileOp op;
  int nth = 1;                 // which call of that operation fails, counting from 1
  int error = 0;               // the errno it fails with
  bool shortTransfer = false;  // for pread/pwrite/write: move half the bytes instead of failing
};

class FaultyFileIo final : public ForwardingSystemCalls {
 public:
  FaultyFileIo() = default;
  explicit FaultyFileIo(Fault fault) : fault_(fault) {}

  int calls(FileOp op) const { return calls_[static_cast<int>(op)]; }
  bool faultHit() const { return hit_; }

  int open(const char* path, int flags, mode_t mode = 0) override;
  int flock(int fd, int operation) override;
  int fstat(int fd, struct ::stat* info) override;
  int stat(const char* path, struct ::stat* info) override;
  int lstat(const char* path, struct ::stat* info) override;
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override;
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
  ssize_t write(int fd, const void* buffer, std::size_t count) override;
  int fsync(int fd) override;
  int fchmod(int fd, mode_t mode) override;
  int close(int fd) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int mkdir(const char* path, mode_t mode) override;

 private:
  // The fault for this call, if it is the chosen one.
  std::optional<Fault> take(FileOp op);
  // Runs call unless this call of op is the chosen one, which fails with its errno instead, or
  // for a short transfer runs shortCall.
  template <typename Call, typename ShortCall>
  auto faultOr(FileOp op, Call call, ShortCall shortCall);

  std::optional<Fault> fault_;
  std::array<int, kFileOpCount> calls_{};
  bool hit_ = false;
};

}  // namespace zentrax::test
