// Linked into every test executable: before any test runs, the state and configuration folders
// point into a fresh temporary folder, removed at exit, so that no test touches the real home
// folder, however the test is started.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestHome {
 public:
  TestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrax-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    ::setenv("XDG_STATE_HOME", (path_ / "state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
  }
  ~TestHome() {
    // Forked children run destructors too; only the process that made the folder removes it.
    if (owner_ != ::getpid()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

 private:
  std::filesystem::path path_;
  pid_t owner_ = ::getpid();
};

const TestHome testHome;

}  // namespace
