#include "faulty_file_io.h"

#include <cerrno>

namespace zentrax::test {

std::optional<Fault> FaultyFileIo::take(FileOp op) {
  const int n = ++calls_[static_cast<int>(op)];
  if (!fault_ || fault_->op != op || fault_->nth != n) return std::nullopt;
  hit_ = true;
  return fault_;
}

template <typename Call, typename ShortCall>
auto FaultyFileIo::faultOr(FileOp op, Call call, ShortCall shortCall) {
  const std::optional<Fault> fault = take(op);
  if (!fault) return call();
  if (fault->shortTransfer) return shortCall();
  errno = fault->error;
  return decltype(call())(-1);
}

namespace {
// For calls that move no bytes, a short transfer is the plain call.
template <typename Call>
Call same(Call call) {
  return call;
}
}  // namespace

int FaultyFileIo::open(const char* path, int flags, mode_t mode) {
  auto call = [&] { return ForwardingSystemCalls::open(path, flags, mode); };
  return faultOr(FileOp::open, call, same(call));
}

int FaultyFileIo::flock(int fd, int operation) {
  auto call = [&] { return ForwardingSystemCalls::flock(fd, operation); };
  return faultOr(FileOp::lock, call, same(call));
}

int FaultyFileIo::fstat(int fd, struct ::stat* info) {
  auto call = [&] { return ForwardingSystemCalls::fstat(fd, info); };
  return faultOr(FileOp::fstat, call, same(call));
}

int FaultyFileIo::stat(const char* path, struct ::stat* info) {
  auto call = [&] { return ForwardingSystemCalls::stat(path, info); };
  return faultOr(FileOp::stat, call, same(call));
}

int FaultyFileIo::lstat(const char* path, struct ::stat* info) {
  auto call = [&] { return ForwardingSystemCalls::lstat(path, info); };
  return faultOr(FileOp::lstat, call, same(call));
}

ssize_t FaultyFileIo::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return faultOr(
      FileOp::pread, [&] { return ForwardingSystemCalls::pread(fd, buffer, count, offset); },
      [&] {
        return ForwardingSystemCalls::pread(fd, buffer, count > 1 ? count / 2 : count, offset);
      });
}

ssize_t FaultyFileIo::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  return faultOr(
      FileOp::pwrite, [&] { return ForwardingSystemCalls::pwrite(fd, buffer, count, offset); },
      [&] {
        return ForwardingSystemCalls::pwrite(fd, buffer, count > 1 ? count / 2 : count, offset);
      });
}

ssize_t FaultyFileIo::write(int fd, const void* buffer, std::size_t count) {
  return faultOr(
      FileOp::write, [&] { return ForwardingSystemCalls::write(fd, buffer, count); },
      [&] { return ForwardingSystemCalls::write(fd, buffer, count > 1 ? count / 2 : count); });
}

int FaultyFileIo::fsync(int fd) {
  auto call = [&] { return ForwardingSystemCalls::fsync(fd); };
  return faultOr(FileOp::fsync, call, same(call));
}

int FaultyFileIo::fchmod(int fd, mode_t mode) {
  auto call = [&] { return ForwardingSystemCalls::fchmod(fd, mode); };
  return faultOr(FileOp::fchmod, call, same(call));
}

int FaultyFileIo::close(int fd) {
  // The descriptor is released either way, as Linux does; only the report differs.
  const int result = ForwardingSystemCalls::close(fd);
  auto reported = [&] { return result; };
  return faultOr(FileOp::close, reported, reported);
}

int FaultyFileIo::rename(const char* from, const char* to) {
  auto call = [&] { return ForwardingSystemCalls::rename(from, to); };
  return faultOr(FileOp::rename, call, same(call));
}

int FaultyFileIo::unlink(const char* path) {
  auto call = [&] { return ForwardingSystemCalls::unlink(path); };
  return faultOr(FileOp::unlink, call, same(call));
}

int FaultyFileIo::mkdir(const char* path, mode_t mode) {
  auto call = [&] { return ForwardingSystemCalls::mkdir(path, mode); };
  return faultOr(FileOp::mkdir, call, same(call));
}

}  // namespace zentrax::test
