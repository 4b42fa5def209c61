#include "io/environment.h"

#include <cstdlib>
#include <filesystem>

namespace zentrax {

FileIdentity inputIdentity(const std::string& input, FileIo& io) {
  const InfoResult found = input == "-" ? io.info(io.standardInput()) : io.pathInfo(input, true);
  if (!found.ok() || found.info.type != FileType::regular) return {};
  return found.info.identity;
}

bool standardOutputIs(const std::string& input, FileIo& io) {
  const InfoResult output = io.info(io.standardOutput());
  if (!output.ok() || output.info.type != FileType::regular) return false;
  const FileIdentity file = inputIdentity(input, io);
  return file.known() && file == output.info.identity;
}

const char* stateFolderHelp() {
#ifdef _WIN32
  return "%LOCALAPPDATA%\\zentrax\\";
#else
  return "$XDG_STATE_HOME/zentrax/ (~/.local/state/zentrax/ when unset)";
#endif
}

// Windows' is in windows/windows_file_io.cpp, beside the state folder it describes.
#ifndef _WIN32
namespace {

// The variable's value, quoted, and what is wrong with it; empty when it is an absolute path.
// An unset or empty variable counts as not set.
std::string problemWith(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::string(name) + " is not set";
  if (value[0] == '/') return {};
  return std::string(name) + " (\"" + value + "\") is not an absolute path";
}

}  // namespace

std::string describeStateFolder() {
  const std::string state = problemWith("XDG_STATE_HOME");
  const std::string home = problemWith("HOME");
  std::filesystem::path folder;
  if (state.empty()) {
    folder = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "zentrax";
  } else if (home.empty()) {
    folder = std::filesystem::path(std::getenv("HOME")) / ".local" / "state" / "zentrax";
  }
  if (folder.empty()) {
    if (state.ends_with("is not set") && home.ends_with("is not set")) {
      return "neither XDG_STATE_HOME nor HOME is set";
    }
    return state + " and " + home;
  }
  std::string text = "restore points go to " + folder.string();
  // Unset is the ordinary case; a value that is ignored is worth a word.
  if (!state.empty() && !state.ends_with("is not set")) text += "; " + state + ", so it is ignored";
  return text;
}
#endif

}  // namespace zentrax
