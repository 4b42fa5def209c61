// Fails each file operation a patch makes, one at a time, with each kind of fault, and checks what
// the user was told and what became of the file. It fails the operations of the file seam, so it
// runs against every implementation of it.
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "faulty_file_io.h"
#include "io/rom_stats.h"
#include "patch_subject.h"
#include "rom_fixture.h"

namespace zentrax::test {
namespace {

struct FaultKind {
  const char* name;
  IoError error;
  bool shortTransfer;
  // A harmful fault must be reported as a failure; any other must be absorbed (an interrupted
  // call retried, a short transfer continued) and the patch must succeed.
  bool harmful;
};

// An interrupted system call is no fault at the seam: its implementation retries it (see the
// POSIX implementation's own test).
constexpr FaultKind kFaultKinds[] = {
    {"an I/O error", IoError::io, false, true},
    {"a full disk", IoError::noSpace, false, true},
    {"a short transfer", IoError::none, true, false},
};

struct IdentityAndSize {
  FileIdentity identity;
  std::uint64_t size = 0;

  bool operator==(const IdentityAndSize&) const = default;
};

IdentityAndSize identityOf(const std::string& path) {
  const InfoResult status = systemFileIo().pathInfo(path, true);
  EXPECT_TRUE(status.ok()) << path << ": " << status.message;
  return {status.info.identity, status.info.size};
}

std::set<std::string> entriesOf(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Descriptors (handles on Windows) this process holds, where the system tells: a failed patch
// must not leave the ROM open (and locked).
int openDescriptors() {
#ifdef _WIN32
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
#endif
  std::error_code error;
  std::filesystem::directory_iterator entries("/proc/self/fd", error);
  if (error) return 0;
  return static_cast<int>(std::distance(entries, std::filesystem::directory_iterator{}));
}

// After a failed patch each byte holds either its old or its new content: the bytes the patch
// leaves alone did not change, and nothing else was written into the ones it changes.
::testing::AssertionResult onlyPatchedBytesChanged(const RomImage& original,
                                                   const RomImage& expected,
                                                   const RomImage& actual) {
  if (actual.size() != original.size()) {
    return ::testing::AssertionFailure()
           << "length " << original.size() << " before, " << actual.size() << " after";
  }
  std::ostringstream wrong;
  int shown = 0;
  for (std::size_t i = 0; i < actual.size() && shown < 64; ++i) {
    if (actual[i] == original[i] || actual[i] == expected[i]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "0x%06zX: was 0x%02X, patch writes 0x%02X, found 0x%02X\n", i,
                  original[i], expected[i], actual[i]);
    wrong << line;
    ++shown;
  }
  if (shown == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong.str();
}

// Points the restore points at a folder while it lives: the folder XDG_STATE_HOME names, on
// Windows LOCALAPPDATA.
class ScopedStateHome {
 public:
  explicit ScopedStateHome(const std::filesystem::path& folder) : previous_(get()) {
    set(folder.native());
  }
  ~ScopedStateHome() { set(previous_); }
  ScopedStateHome(const ScopedStateHome&) = delete;
  ScopedStateHome& operator=(const ScopedStateHome&) = delete;

 private:
#ifdef _WIN32
  static std::wstring get() {
    std::wstring value(32768, L'\0');
    value.resize(
        ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size())));
    return value;
  }
  static void set(const std::wstring& value) {
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", value.c_str());
  }
#else
  static std::string get() {
    const char* value = std::getenv("XDG_STATE_HOME");
    return value ? value : "";
  }
  static void set(const std::string& value) {
    ::setenv("XDG_STATE_HOME", value.c_str(), 1);
  }
#endif

  std::filesystem::path::string_type previous_;
};

// Copies what the folder from holds into the folder to, which exists. (MinGW's
// std::filesystem::copy refuses a target folder that exists.)
void copyInto(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
    const std::filesystem::path target = to / std::filesystem::relative(entry.path(), from);
    if (entry.is_directory()) {
      std::filesystem::create_directory(target);
    } else {
      std::filesystem::copy_file(entry.path(), target);
    }
  }
}

// A journal that holds a point already, so that the step appends to it (reading its last
// record) instead of starting it: a patch then undone leaves the file as it was.
void seedHistory(const std::string& path, const RomImage& original) {
  StatValues values = decode(original, kRecognisedLayout);
  const int stat = statIndex(StatGroup::aiAccel, 20);
  values[stat] ^= 0x55;
  StatSelection selection;
  selection.set(static_cast<std::size_t>(stat));
  WriteOptions options;
  options.program = "zentrax-stats";
  ASSERT_TRUE(patchRom(path, values, selection, options, systemFileIo()).ok());
  UndoOptions undo;
  undo.program = "zentrax-stats";
  ASSERT_EQ(undoRestorePoint(path, undo, systemFileIo()).status, UndoResult::Status::undone);
  ASSERT_TRUE(sameBytes(original, readFile(path)));
}

class FaultSweepTest : public ::testing::TestWithParam<PatchSubject> {};

TEST_P(FaultSweepTest, EveryFailedCallIsReportedAndLeavesTheFileWhole) {
  const PatchSubject& subject = GetParam();
  TempDir dir;
  const std::string path = dir.file("game.nes").string();
  const RomImage original = makeRom();
  const RomImage expected = subject.expected(original);
  ASSERT_FALSE(sameBytes(original, expected)) << "the subject's patch must change bytes";

  // The journal of a patch and its undo, made once; each step that wants it gets a copy (the
  // ROM keeps its inode, so the copy is its journal).
  const TempDir seeded;
  writeFile(path, original);
  {
    const ScopedStateHome home(seeded.path());
    seedHistory(path, original);
  }

  for (const bool withHistory : {false, true}) {
    // Every subject appends through the same journal code: the model alone sweeps it on a
    // journal that holds points already, the others on a fresh one.
    if (withHistory && subject.name != "patchRom") continue;
    SCOPED_TRACE(withHistory ? "journal holds points" : "no journal yet");
    for (int o = 0; o < kFileOpCount; ++o) {
      const auto op = static_cast<FileOp>(o);
      for (const FaultKind& kind : kFaultKinds) {
        if (kind.shortTransfer && !transfers(op)) continue;
        // Fail the first call, then the second, ... until a run makes fewer calls than that.
        for (int nth = 1;; ++nth) {
          std::ostringstream label;
          label << fileOpName(op) << " call " << nth << " fails with " << kind.name;
          SCOPED_TRACE(label.str());

          // A history of its own for each step: the calls a step makes do not depend on the
          // steps before it.
          const TempDir state;
          const ScopedStateHome home(state.path());
          writeFile(path, original);
          if (withHistory) {
            copyInto(seeded.path(), state.path());
          }
          const IdentityAndSize before = identityOf(path);
          const std::set<std::string> entries = entriesOf(dir.path());
          const int descriptors = openDescriptors();

          FaultyFileIo io({op, nth, kind.error, kind.shortTransfer});
          const bool reported = subject.patch(path, io);
          const bool faulted = io.faultHit();

          EXPECT_EQ(reported, !(faulted && kind.harmful));
          EXPECT_EQ(identityOf(path), before) << "the file was replaced or its length changed";
          EXPECT_EQ(entriesOf(dir.path()), entries) << "a file appeared or vanished";
          EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor was left open";
          const RomImage after = readFile(path);
          if (reported) {
            EXPECT_TRUE(sameBytes(expected, after));
          } else {
            EXPECT_TRUE(onlyPatchedBytesChanged(original, expected, after));
          }
          if (subject.stateKept) {
            EXPECT_TRUE(subject.stateKept());
          }
          if (!faulted) break;
        }
      }
    }
  }
}

std::vector<PatchSubject> subjects() {
  std::vector<PatchSubject> all = {modelPatchSubject()};
  all.push_back(cliSetSubject());
  all.push_back(sessionPatchSubject());
#ifdef ZENTRAX_SWEEP_EDITOR
  all.push_back(editorPatchSubject());
#endif
  return all;
}

INSTANTIATE_TEST_SUITE_P(Subjects, FaultSweepTest, ::testing::ValuesIn(subjects()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace zentrax::test
