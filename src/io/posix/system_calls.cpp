/*
 * Each call passes straight to the libc function of the same name, with no EINTR retry here, and
 * systemCalls() hands out one shared instance of it. Under Emscripten, statx is built from fstat
 * or fstatat and reports only the inode.
 */
#include "io/posix/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace zentrax {
namespace {

class RealSystemCalls final : public SystemCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int fstat(int fd, struct ::stat* info) override { return ::fstat(fd, info); }
  int stat(const char* path, struct ::stat* info) override { return ::stat(path, info); }
  int lstat(const char* path, struct ::stat* info) override { return ::lstat(path, info); }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return ::pread(fd, buffer, count, offset);
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return ::pwrite(fd, buffer, count, offset);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int close(int fd) override { return ::close(fd); }
  int rename(const char* from, const char* to) override { return std::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
  int mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
  int statx(int dirfd, const char* path, int flags, unsigned mask, struct ::statx* info) override {
#ifdef __EMSCRIPTEN__
    (void)mask;
    struct ::stat status {};
    // An empty path with AT_EMPTY_PATH means the descriptor itself, so fstat is used; otherwise
    // fstatat gets only the AT_SYMLINK_NOFOLLOW bit of flags.
    const int done = (flags & AT_EMPTY_PATH) != 0 && *path == '\0'
                         ? ::fstat(dirfd, &status)
                         : ::fstatat(dirfd, path, &status, flags & AT_SYMLINK_NOFOLLOW);
    if (done != 0) return done;
    *info = {};
    // Since the struct was zeroed first, stx_mask stays 0, so callers never see STATX_BTIME and
    // treat the birth time as unknown.
    info->stx_ino = status.st_ino;
    return 0;
#else
    return ::statx(dirfd, path, flags, mask, info);
#endif
  }
  int fstatfs(int fd, struct ::statfs* info) override {
    return ::fstatfs(fd, info);
  }
  int statfs(const char* path, struct ::statfs* info) override {
    return ::statfs(path, info);
  }
};

}  // namespace

SystemCalls& systemCalls() {
  // A function-local static is built once, on first call, thread-safely, and every caller gets
  // this same object until program exit.
  static RealSystemCalls io;
  return io;
}

}  // namespace zentrax
