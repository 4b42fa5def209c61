#include <fcntl.h>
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

}  // namespace

int main(int argc, char** argv) {
  keepStandardStreamsTaken();
  // A closed pipe must not end the tool after it changed a file: the write to standard output
  // fails instead, and that is reported.
  std::signal(SIGPIPE, SIG_IGN);
  zentrax::removeTemporariesOnSignals();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return zentrax::runZentraxStats(std::move(args), std::cout, std::cerr, zentrax::systemFileIo());
}
