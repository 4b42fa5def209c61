// zentrax-stats on Windows: the arguments arrive as UTF-16 and are turned into UTF-8 here, the
// tool's output leaves through the standard handles byte for byte (no CRLF), and a console gets
// it as text in whatever code page it has.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/zentrax_stats.h"
#include "io/windows/wide_text.h"
#include "io/windows/windows_file_io.h"

namespace {

// A stream buffer on a standard handle, written through the file seam: bytes to a file or a
// pipe, text to a console (the seam's write does both).
class HandleBuffer final : public std::streambuf {
 public:
  explicit HandleBuffer(zentrax::FileHandle handle) : handle_(handle) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  ~HandleBuffer() override { sync(); }
  HandleBuffer(const HandleBuffer&) = delete;
  HandleBuffer& operator=(const HandleBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  // Writes out what is buffered; false when the handle takes it no more.
  bool drain() {
    const char* at = pbase();
    const char* const end = pptr();
    bool ok = true;
    while (at < end) {
      const zentrax::TransferResult written = zentrax::systemFileIo().write(
          handle_,
          std::span(reinterpret_cast<const std::uint8_t*>(at), static_cast<std::size_t>(end - at)));
      if (!written.ok() || written.bytes == 0) {
        ok = false;
        break;
      }
      at += written.bytes;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok;
  }

  zentrax::FileHandle handle_;
  char buffer_[8192];
};

zentrax::FileHandle standardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  return zentrax::FileHandle(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace

// The C runtime's entry point for wide arguments (-municode); it has no header of its own.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  // A document read from standard input (import ROM -) is taken byte for byte.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  zentrax::removeTemporariesOnInterrupt();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(zentrax::utf8FromWide(argv[i]));

  HandleBuffer outBuffer(zentrax::systemFileIo().standardOutput());
  HandleBuffer errBuffer(standardHandle(STD_ERROR_HANDLE));
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  // Errors and warnings show at once, as on an unbuffered standard error.
  err.setf(std::ios::unitbuf);
  const int status = zentrax::runZentraxStats(std::move(args), out, err, zentrax::systemFileIo());
  out.flush();
  return status;
}
