// The editor's command line as one table: its main parses with it and prints its help from it,
// and the build makes the editor's man page and completions from it. Plain data, so that the
// build-time tool that reads it needs no Qt.
#pragma once

#include <array>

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

}  // namespace zentrax::editor
