// Linked into every test executable: before any test runs, the state and configuration folders
// point into a fresh temporary folder, removed at exit, so that no test touches the real home
// folder, however the test is started; and each test gets folders of its own in it, so that no
// test sees another's restore points, whether the tests run one per process or all in one.
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

int processId() {
#ifdef _WIN32
  return ::_getpid();
#else
  return ::getpid();
#endif
}

void setVariable(const char* name, const std::filesystem::path& value) {
#ifdef _WIN32
  ::SetEnvironmentVariableW(std::filesystem::path(name).c_str(), value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// A folder of a random name, created here and nowhere else.
std::filesystem::path makeFreshFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zentrax-home-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path;
  }
  std::abort();
}

void pointHomeAt(const std::filesystem::path& folder) {
  setVariable("XDG_STATE_HOME", folder / "state");
  setVariable("XDG_CONFIG_HOME", folder / "config");
#ifdef _WIN32
  // Windows keeps the state in the local application data folder.
  setVariable("LOCALAPPDATA", folder / "local");
#endif
}

// Before each test (and before its fixture is made, which may point elsewhere): folders of its
// own.
class FreshHomePerTest final : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshHomePerTest(std::filesystem::path base) : base_(std::move(base)) {}
  void OnTestStart(const ::testing::TestInfo&) override {
    pointHomeAt(base_ / ("test-" + std::to_string(++count_)));
  }

 private:
  std::filesystem::path base_;
  int count_ = 0;
};

class TestHome {
 public:
  TestHome() : path_(makeFreshFolder()) {
    pointHomeAt(path_);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest(path_));
  }
  ~TestHome() {
    // Forked children run destructors too; only the process that made the folder removes it.
    if (owner_ != processId()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

 private:
  std::filesystem::path path_;
  int owner_ = processId();
};

const TestHome testHome;

}  // namespace
