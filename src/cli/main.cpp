#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/zentrax_stats.h"
#include "io/posix/posix_file_io.h"

namespace {

// A standard stream the caller closed would otherwise be reused by the next open(): the ROM
// would then receive what the tool prints. /dev/null read-only takes its place, so that printing
// to a closed standard output fails, as it should.
void keepStandardStreamsTaken() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// Whether standard output is a pipe or socket whose reader has closed its end.
bool standardOutputReaderGone() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    return false;
  }
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  keepStandardStreamsTaken();
  // A closed pipe must not end the tool in the middle of changing a file: the write to standard
  // output fails instead, and the tool ends by SIGPIPE only once it is done, as "| head -1"
  // expects of every tool.
  std::signal(SIGPIPE, SIG_IGN);
  zentrax::removeTemporariesOnSignals();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = zentrax::runZentraxStats(std::move(args), std::cin, std::cout, std::cerr,
                                              zentrax::systemFileIo(), &standardOutputReaderGone);
  if (status == zentrax::kExitReaderGone) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
  return status;
}
