#include <sstream>
#include <string>
#include <vector>

#include "cli/zentrax_stats.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"

namespace zentrax::fuzz {
namespace {

// Every file operation fails as if permission were denied: the fuzzer drives the argument
// handling and the error paths behind it, and never touches a file, whatever paths it makes up.
class DeniedFileIo final : public FileIo {
 public:
  OpenResult openFile(const std::string&, Access) override { return deny<OpenResult>(); }
  InfoResult info(FileHandle) override { return deny<InfoResult>(); }
  TransferResult readAt(FileHandle, std::uint64_t, std::span<std::uint8_t>) override {
    return deny<TransferResult>();
  }
  TransferResult writeAt(FileHandle, std::uint64_t, std::span<const std::uint8_t>) override {
    return deny<TransferResult>();
  }
  TransferResult write(FileHandle, std::span<const std::uint8_t>) override {
    return deny<TransferResult>();
  }
  IoResult flush(FileHandle) override { return deny<IoResult>(); }
  IoResult close(FileHandle) override { return deny<IoResult>(); }
  InfoResult pathInfo(const std::string&, bool) override { return deny<InfoResult>(); }
  std::string absolutePath(const std::string& path, bool) override { return path; }
  OpenResult createTemporary(const std::string&, NewFilePermissions) override {
    return deny<OpenResult>();
  }
  IoResult keepPermissions(FileHandle, const FileInfo&) override { return deny<IoResult>(); }
  IoResult moveIntoPlace(const std::string&, const std::string&) override {
    return deny<IoResult>();
  }
  IoResult remove(const std::string&) override { return deny<IoResult>(); }
  OpenResult openWriteThrough(const std::string&) override { return deny<OpenResult>(); }
  FileHandle standardOutput() override { return {}; }
  FileHandle standardInput() override { return {}; }
  JournalOpenResult openJournal(const std::string&, JournalAccess) override {
    return deny<JournalOpenResult>();
  }
  ListResult listFolder(const std::string&) override { return deny<ListResult>(); }
  IoResult createFolder(const std::string&) override { return deny<IoResult>(); }
  IoResult flushFolder(const std::string&) override { return deny<IoResult>(); }
  std::string stateFolder() override { return "/nonexistent/zentrax"; }
  UtcTime utcNow() override { return {}; }
  IoResult failure(IoError error) override { return {error, "denied"}; }

 private:
  template <typename Result>
  static Result deny() {
    Result result;
    result.error = IoError::accessDenied;
    result.message = "Permission denied";
    return result;
  }
};

}  // namespace

int cliArgs(const std::uint8_t* data, std::size_t size) {
  // Arguments are separated by NUL bytes, as in a process's argument block.
  constexpr std::size_t kMaxArgs = 16;
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= kMaxArgs; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 0) args.clear();

  DeniedFileIo io;
  // "-" reads standard input in several commands: an empty one, never the fuzzer's own.
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const int status = runZentraxStats(args, in, out, err, io);
  FUZZ_CHECK(status >= 0 && status <= 255);
  // A failure the user is not told about is no better than a silent success.
  if (status != 0) {
    FUZZ_CHECK(!err.str().empty());
  }
  return 0;
}

}  // namespace zentrax::fuzz
