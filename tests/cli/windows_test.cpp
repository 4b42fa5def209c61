// Windows' own cases, on the real zentrax-stats.exe started as another program starts it: share
// modes as the lock, names beyond ASCII and beyond 260 characters, the local application data
// folder, standard output byte for byte, and devices as outputs.
#include <windows.h>
// windows.h first: the others need its types.
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "io/file_io.h"
#include "io/windows/wide_text.h"
#include "io/windows/windows_file_io.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::TempDir;

std::string utf8Of(const std::filesystem::path& path) {
  return utf8FromWide(path.native());
}

// A path as the test's own file operations take it: absolute, with the \\?\ prefix, so that no
// length limit applies on any Windows.
std::filesystem::path native(const std::string& utf8) {
  return std::filesystem::path(systemPath(utf8));
}

// A file in a folder, by a name given in UTF-8 with / or \ between its parts.
std::string inFolder(const std::filesystem::path& folder, std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return utf8Of(folder) + "\\" + name;
}

// The tool beside the tests: build-windows/bin/zentrax-stats.exe, the tests being in
// build-windows/tests.
std::filesystem::path toolPath() {
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return std::filesystem::path(self).parent_path().parent_path() / "bin" / "zentrax-stats.exe";
}

// One argument as the program's start-up code splits the command line again.
std::wstring quoted(const std::wstring& arg) {
  std::wstring q = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are escaped, and so is the quote.
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');  // before the closing quote
  q += L'"';
  return q;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

HANDLE inheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs zentrax-stats.exe with args (UTF-8) in dir, standard output and error to files of dir.
// A standard output other than that file may be given.
Outcome runExe(const TempDir& dir, const std::vector<std::string>& args, HANDLE output = nullptr) {
  std::wstring line = quoted(toolPath().native());
  for (const std::string& arg : args) line += L' ' + quoted(wideFromUtf8(arg));
  const HANDLE in = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = output != nullptr
                         ? output
                         : inheritableFile(dir.file("stdout"), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = inheritableFile(dir.file("stderr"), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  Outcome outcome;
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.path().c_str(),
                       &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    outcome.status = static_cast<int>(status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "cannot start " << utf8Of(toolPath()) << ": " << ::GetLastError();
  }
  ::CloseHandle(in);
  if (output == nullptr) ::CloseHandle(out);
  ::CloseHandle(err);
  if (output == nullptr) outcome.out = slurp(dir.file("stdout"));
  outcome.err = slurp(dir.file("stderr"));
  return outcome;
}

std::string knownLocalAppData() {
  wchar_t* known = nullptr;
  std::string folder;
  if (SUCCEEDED(
          ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &known))) {
    folder = utf8FromWide(known);
  }
  ::CoTaskMemFree(known);
  return folder;
}

// A ROM in a folder of its own, under a name given in UTF-8.
class WindowsTool : public ::testing::Test {
 protected:
  std::string putRom(const std::string& name) {
    const std::string path = inFolder(dir_.path(), name);
    EXPECT_TRUE(systemFileIo().createFolder(path.substr(0, path.rfind('\\'))).ok());
    test::writeFile(native(path), rom_);
    return path;
  }

  TempDir dir_;
  const RomImage rom_ = test::makeRom();
};

TEST_F(WindowsTool, GivesTheOutputsOfTheToolInProcessByteForByte) {
  const std::string rom = putRom("game.nes");
  const std::string base = putRom("base.nes");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"show", rom},
           {"show", rom, "--json"},
           {"export", rom},
           {"export", rom, "--format", "csv"},
           {"info", rom},
           {"info", rom, "--json"},
           {"diff", rom, base},
           {"history", rom},
           {"set", rom, "base_top_speed=300"},
           {"diff", base, rom},
           {"export", rom, "--changed-from", base},
           {"set", rom, "motor_accel.red=1500", "--bps", "-"},
           {"set", rom, "motor_accel.red=1500", "--ips", "-"},
           {"undo", rom},
           {"undo", rom},
           {"set", rom, "no_such_stat=1"},
           {"show", utf8Of(dir_.path() / "missing.nes")},
       }) {
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    SCOPED_TRACE(shown);
    // The same command on a copy in the same state, in-process.
    const std::string copy = utf8Of(dir_.path() / "copy.nes");
    test::writeFile(native(copy), test::readFile(native(rom)));
    const Outcome exe = runExe(dir_, args);
    std::vector<std::string> inProcess = args;
    for (std::string& arg : inProcess) {
      if (arg == rom) arg = copy;
    }
    const test::RunResult tool = test::runTool(inProcess);
    EXPECT_EQ(exe.status, tool.status) << exe.err;
    if (args[0] == "show" || args[0] == "export" || args[0] == "set" || args[0] == "diff") {
      EXPECT_EQ(exe.out, tool.out);
    }
    EXPECT_EQ(exe.out.find('\r'), std::string::npos);
    EXPECT_EQ(exe.err.find('\r'), std::string::npos);
  }
}

TEST_F(WindowsTool, AnotherProgramHoldingTheRomMakesItBusy) {
  const std::string rom = putRom("game.nes");
  struct Case {
    const char* name;
    DWORD share;  // of the other program's open, which reads
    int showStatus;
    int setStatus;
  };
  for (const Case& c : {
           Case{"sharing nothing", 0, 4, 4},
           Case{"sharing reading: readers come in, writers do not", FILE_SHARE_READ, 0, 4},
           Case{"sharing reading and writing: still no writer, who shares nothing",
                FILE_SHARE_READ | FILE_SHARE_WRITE, 0, 4},
       }) {
    SCOPED_TRACE(c.name);
    const HANDLE other = ::CreateFileW(native(rom).c_str(), GENERIC_READ, c.share, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const Outcome show = runExe(dir_, {"show", rom});
    EXPECT_EQ(show.status, c.showStatus) << show.err;
    const Outcome set = runExe(dir_, {"set", rom, "base_top_speed=7"});
    EXPECT_EQ(set.status, c.setStatus);
    EXPECT_NE(set.err.find("busy"), std::string::npos) << set.err;
    ::CloseHandle(other);
    EXPECT_TRUE(test::sameBytes(rom_, test::readFile(native(rom))));
  }
  // Once the other program is gone, the write goes through.
  EXPECT_EQ(runExe(dir_, {"set", rom, "base_top_speed=7"}).status, 0);
  EXPECT_EQ(test::readFile(native(rom))[test::kBase], 7);
}

TEST_F(WindowsTool, TakesNamesBeyondAsciiAndBeyond260Characters) {
  std::string deep = "deep";
  while (deep.size() < 300) deep += "/a folder with a long name";
  struct Case {
    const char* name;
    std::string rom;
    std::string output;
  };
  for (const Case& c : {
           Case{"accents, a dash and CJK", "Zentrax – été ñ 日本.nes", "réglages ü.json"},
           Case{"a path over 260 characters", deep + "/game.nes", deep + "/stats.json"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string rom = putRom(c.rom);
    const std::string output = inFolder(dir_.path(), c.output);
    EXPECT_GT(rom.size(), std::string(c.rom).size());

    const Outcome show = runExe(dir_, {"show", rom, "--json"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out, test::runTool({"show", rom, "--json"}).out);
    const Outcome set = runExe(dir_, {"set", rom, "top_speed.car2.gold=$4D"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(test::readFile(native(rom))[test::kTop + 1 + 3 * 11], 0x4D);
    const Outcome exported = runExe(dir_, {"export", rom, "-o", output});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(slurp(native(output)).find("\"top_speed.car2.gold\": 77"), std::string::npos);
    const Outcome history = runExe(dir_, {"history", rom});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find("top_speed.car2.gold"), std::string::npos) << history.out;
    const Outcome undo = runExe(dir_, {"undo", rom});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(test::sameBytes(rom_, test::readFile(native(rom))));
    // A name the tool gives in a message comes back as it was given.
    const Outcome missing = runExe(dir_, {"show", rom + ".gone"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find(rom + ".gone"), std::string::npos) << missing.err;
  }
}

TEST_F(WindowsTool, KeepsRestorePointsInTheLocalApplicationDataFolder) {
  // The variable, as the environment gives it; the system's known folder without it.
  const std::filesystem::path local = dir_.path() / "Local";
  std::filesystem::create_directory(local);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str()));
  EXPECT_EQ(systemFileIo().stateFolder(), utf8Of(local / "zentrax"));
  const std::string rom = putRom("game.nes");
  const Outcome set = runExe(dir_, {"set", rom, "base_top_speed=9"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_FALSE(std::filesystem::is_empty(local / "zentrax"));
  EXPECT_NE(runExe(dir_, {"history", rom}).out.find("base_top_speed"), std::string::npos);

  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", L"relative\\folder"));
  EXPECT_EQ(systemFileIo().stateFolder(), knownLocalAppData() + "\\zentrax");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr));
  EXPECT_EQ(systemFileIo().stateFolder(), knownLocalAppData() + "\\zentrax");
  EXPECT_NE(knownLocalAppData(), "");
}

TEST_F(WindowsTool, KeepsRestorePointsUnderAProfileNameBeyondAscii) {
  // As under C:\Users\José: the folder is made under the name the user sees, and the journal's
  // label is the ROM's name as given. Set through the launcher, since Wine puts its own value in
  // place of the Unix variable.
  const std::filesystem::path local = dir_.path() / L"Users" / L"Jos\u00e9" / L"AppData" / L"Local";
  std::filesystem::create_directories(local);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str()));
  const std::string rom = putRom("\u00e9t\u00e9 \u65e5\u672c.nes");
  const Outcome history = runExe(dir_, {"history", rom});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.out, rom + ": no restore points\n");
  const Outcome set = runExe(dir_, {"set", rom, "base_top_speed=9"});
  EXPECT_EQ(set.status, 0) << set.err;
  ASSERT_TRUE(std::filesystem::is_directory(local / L"zentrax"));
  std::string journals;
  for (const auto& entry : std::filesystem::directory_iterator(local / L"zentrax")) {
    if (entry.path().extension() == L".journal") journals += slurp(entry.path());
  }
  // UTF-8, as every other label: the spaces escaped, the rest as given.
  std::string label = rom;
  for (std::size_t at = label.find(' '); at != std::string::npos; at = label.find(' ', at)) {
    label.replace(at, 1, "%20");
  }
  EXPECT_NE(journals.find(" rom=" + label + " base_top_speed="), std::string::npos) << journals;
  const Outcome listed = runExe(dir_, {"history", rom});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("base_top_speed"), std::string::npos) << listed.out;
  const Outcome undo = runExe(dir_, {"undo", rom});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(test::sameBytes(rom_, test::readFile(native(rom))));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr));
}

TEST_F(WindowsTool, WritesStandardOutputAndDevicesByteForByte) {
  const std::string rom = putRom("game.nes");
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the output is the last argument
  };
  for (const Case& c : {
           Case{"CSV, whose lines end in LF alone", {"export", rom, "--format", "csv", "-o"}},
           Case{"JSON", {"export", rom, "-o"}},
           Case{"a BPS patch, bytes 0x0A and 0x0D included",
                {"set", rom, "ai_accel.car1.red=2573", "--bps"}},
           Case{"an IPS patch", {"set", rom, "ai_accel.car1.red=2573", "--ips"}},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> toFile = c.args;
    toFile.push_back(utf8Of(dir_.path() / "file.out"));
    ASSERT_EQ(runExe(dir_, toFile).status, 0);
    const std::string expected = slurp(dir_.path() / "file.out");
    ASSERT_FALSE(expected.empty());

    std::vector<std::string> toStandardOutput = c.args;
    toStandardOutput.push_back("-");
    const Outcome piped = runExe(dir_, toStandardOutput);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, expected);

    for (const char* device : {"NUL", "nul"}) {
      std::vector<std::string> toDevice = c.args;
      toDevice.push_back(device);
      const Outcome nul = runExe(dir_, toDevice);
      EXPECT_EQ(nul.status, 0) << nul.err;
    }
    EXPECT_TRUE(test::sameBytes(rom_, test::readFile(native(rom))));
  }
  // No file named NUL appeared: the device was written.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_NE(entry.path().stem().native(), L"NUL");
    EXPECT_NE(entry.path().stem().native(), L"nul");
  }
}

TEST_F(WindowsTool, AStandardOutputThatCannotBeWrittenExitsSeven) {
  const std::string rom = putRom("game.nes");
  // A handle that cannot be written: a file opened for reading only.
  const std::filesystem::path readOnly = dir_.path() / "read-only";
  test::writeFile(readOnly, RomImage{1});
  const HANDLE unwritable = inheritableFile(readOnly, GENERIC_READ, OPEN_EXISTING);
  const Outcome show = runExe(dir_, {"show", rom}, unwritable);
  EXPECT_EQ(show.status, 7);
  EXPECT_EQ(show.err, "zentrax-stats: cannot write to standard output\n");

  // A pipe whose reader is gone: the change is made and the failure told.
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ASSERT_TRUE(::CreatePipe(&reader, &writer, &inherit, 0));
  ::CloseHandle(reader);
  const Outcome set = runExe(dir_, {"set", rom, "base_top_speed=3"}, writer);
  ::CloseHandle(writer);
  ::CloseHandle(unwritable);
  EXPECT_EQ(set.status, 7);
  EXPECT_EQ(set.err,
            "zentrax-stats: cannot write to standard output; the change to the file was made\n");
  EXPECT_EQ(test::readFile(native(rom))[test::kBase], 3);
}

}  // namespace
}  // namespace zentrax
