// The editor's command line as one table: its main parses with it and prints its help from it,
// and the build makes the editor's man page and completions from it. Plain data, so that the
// build-time tool that reads it needs no Qt.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrax::editor {

inline constexpr const char* kEditorProgram = "zentrax-editor";
inline constexpr const char* kEditorDescription =
    "Shows and edits the car stats inside a Zentrax cartridge image (.nes) in a window.";
inline constexpr const char* kEditorFileArgument = "FILE";
inline constexpr const char* kEditorFileHelp = "the .nes file to load at start, as \"view\" would";

enum class EditorOption {
  help,     // print the help and exit
  version,  // print the version and exit
};

struct EditorOptionText {
  EditorOption option;
  const char* shortName;
  const char* longName;
  const char* description;
};

inline constexpr std::array kEditorOptions{
    EditorOptionText{EditorOption::help, "-h", "--help", "print this help and exit"},
    EditorOptionText{EditorOption::version, "-v", "--version", "print the version and exit"},
};
static_assert(kEditorOptions.size() == static_cast<std::size_t>(EditorOption::version) + 1);

struct EditorExitText {
  int status;
  const char* meaning;
};

inline constexpr std::array kEditorExitStatuses{
    EditorExitText{0, "the window was closed"},
    EditorExitText{1, "no window could be made, e.g. without a display"},
    EditorExitText{2, "bad usage: an unknown option or more than one FILE"},
};

// What a command line asks of the editor.
struct EditorRequest {
  enum class Kind {
    run,      // show the window, loading file at start when there is one
    help,     // print editorHelp() and exit 0
    version,  // print the version and exit 0
    usage,    // print "zentrax-editor: " + problem and exit 2
  };
  Kind kind = Kind::run;
  std::optional<std::string> file;
  std::string problem;
};

// Reads the arguments after the program's name, as both editors do. Before "--", the first of
// -h/--help and -v/--version answers at once, and any other word that starts with "-" (but "-"
// itself) is an unknown option; "--" ends the options, so that a file named "-reverse" is given
// as "-- -reverse". At most one FILE.
inline EditorRequest parseEditorArguments(const std::vector<std::string>& args) {
  EditorRequest request;
  std::vector<std::string> files;
  bool optionsEnded = false;
  std::string unknown;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    for (const EditorOptionText& option : kEditorOptions) {
      if (arg != option.shortName && arg != option.longName) continue;
      request.kind = option.option == EditorOption::help ? EditorRequest::Kind::help
                                                         : EditorRequest::Kind::version;
      return request;
    }
    if (unknown.empty()) unknown = arg;
  }
  if (!unknown.empty()) {
    request.kind = EditorRequest::Kind::usage;
    request.problem = "unknown option " + unknown + " (see --help)";
  } else if (files.size() > 1) {
    request.kind = EditorRequest::Kind::usage;
    request.problem = std::string("give at most one ") + kEditorFileArgument;
  } else if (!files.empty()) {
    request.file = files.front();
  }
  return request;
}

// The help, from the tables above; lines end in '\n'.
inline std::string editorHelp() {
  const auto padded = [](std::string text) {
    text.resize(std::max<std::size_t>(text.size(), 16), ' ');
    return text;
  };
  std::string help = std::string("Usage: ") + kEditorProgram + " [OPTION] [" + kEditorFileArgument +
                     "]\n" + kEditorDescription + "\n\nOptions:\n";
  for (const EditorOptionText& option : kEditorOptions) {
    help += "  " + padded(std::string(option.shortName) + ", " + option.longName) +
            option.description + "\n";
  }
  help += std::string("\nArguments:\n  ") + padded(kEditorFileArgument) + kEditorFileHelp +
          "\n\nExit status:";
  for (std::size_t i = 0; i < kEditorExitStatuses.size(); ++i) {
    help += std::string(i == 0 ? " " : ", ") + std::to_string(kEditorExitStatuses[i].status) + " " +
            kEditorExitStatuses[i].meaning;
  }
  return help + ".\n";
}

}  // namespace zentrax::editor
