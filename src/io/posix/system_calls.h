// The system calls the POSIX implementation of the file seam makes on files, behind an interface
// of their own so that its tests can fail (or interrupt) any of them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

#ifdef __EMSCRIPTEN__
// Emscripten's libc has no statx(2). Its in-memory files record no birth time: the call there
// gives the inode and says no more (stx_mask without STATX_BTIME), as a Linux file system that
// records none does.
struct statx_timestamp {
  long long tv_sec;
  unsigned tv_nsec;
};
struct statx {
  unsigned stx_mask;
  unsigned long long stx_ino;
  struct statx_timestamp stx_btime;
};
inline constexpr unsigned STATX_BTIME = 0x800;
#endif

namespace zentrax {

// Each call behaves as its POSIX namesake: on failure it returns -1 and sets errno.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // open(2) with a mode for O_CREAT.
  virtual int open(const char* path, int flags, mode_t mode = 0) = 0;
  // flock(2): LOCK_SH or LOCK_EX, with LOCK_NB.
  virtual int flock(int fd, int operation) = 0;
  virtual int fstat(int fd, struct ::stat* info) = 0;
  virtual int stat(const char* path, struct ::stat* info) = 0;
  virtual int lstat(const char* path, struct ::stat* info) = 0;
  virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) = 0;
  virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;
  // statx(2) and fstatfs(2): what identifies a file beside its inode.
  virtual int statx(int dirfd, const char* path, int flags, unsigned mask,
                    struct ::statx* info) = 0;
  virtual int fstatfs(int fd, struct ::statfs* info) = 0;
  virtual int statfs(const char* path, struct ::statfs* info) = 0;
};

// The real system calls.
SystemCalls& systemCalls();

// Passes every call on to another SystemCalls (the system's unless told otherwise): test doubles
// derive from it and override only the calls they watch or fail.
class ForwardingSystemCalls : public SystemCalls {
 public:
  explicit ForwardingSystemCalls(SystemCalls& next = systemCalls()) : next_(&next) {}
  void forwardTo(SystemCalls& next) { next_ = &next; }
  int open(const char* path, int flags, mode_t mode = 0) override {
    return next_->open(path, flags, mode);
  }
  int flock(int fd, int operation) override { return next_->flock(fd, operation); }
  int fstat(int fd, struct ::stat* info) override { return next_->fstat(fd, info); }
  int stat(const char* path, struct ::stat* info) override { return next_->stat(path, info); }
  int lstat(const char* path, struct ::stat* info) override { return next_->lstat(path, info); }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return next_->pread(fd, buffer, count, offset);
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return next_->pwrite(fd, buffer, count, offset);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return next_->write(fd, buffer, count);
  }
  int fsync(int fd) override { return next_->fsync(fd); }
  int fchmod(int fd, mode_t mode) override { return next_->fchmod(fd, mode); }
  int close(int fd) override { return next_->close(fd); }
  int rename(const char* from, const char* to) override { return next_->rename(from, to); }
  int unlink(const char* path) override { return next_->unlink(path); }
  int mkdir(const char* path, mode_t mode) override { return next_->mkdir(path, mode); }
  int statx(int dirfd, const char* path, int flags, unsigned mask, struct ::statx* info) override {
    return next_->statx(dirfd, path, flags, mask, info);
  }
  int fstatfs(int fd, struct ::statfs* info) override { return next_->fstatfs(fd, info); }
  int statfs(const char* path, struct ::statfs* info) override { return next_->statfs(path, info); }

 private:
  SystemCalls* next_;
};

// Repeats a call for as long as a signal interrupts it (-1 with EINTR).
template <typename Call>
auto retryInterrupted(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

}  // namespace zentrax
