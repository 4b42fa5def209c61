// The editor's entry: one window, then Qt's event loop until the window is closed.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "editor/qt/dialogs.h"
#include "editor/qt/editor_window.h"
#include "editor/session/editor_command_line.h"

namespace {

using zentrax::editor::kEditorProgram;

QtMessageHandler defaultHandler = nullptr;

// Qt reports a window it cannot make as a fatal error and aborts. Say why in one line, its first,
// and end with status 1 instead; a core dump helps nobody, and status 0 would report the failure
// as success.
void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (defaultHandler != nullptr) defaultHandler(type, context, message);
    return;
  }
  const QString firstLine = message.trimmed().section(QLatin1Char('\n'), 0, 0);
  std::fprintf(stderr, "%s: cannot open a window: %s\n", kEditorProgram, qPrintable(firstLine));
  std::_Exit(1);
}

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Why no window can be made here, before Qt tries: on X11 or Wayland without a server to talk
// to. Empty when a display is there, or the platform is one that needs none (offscreen).
std::string missingDisplay(int argc, char** argv) {
#if defined(__unix__) && !defined(__APPLE__)
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return {};  // Qt's own choice on the command line
  }
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const std::string_view platform = chosen == nullptr ? "" : chosen;
  const bool x11 = isSet("DISPLAY");
  const bool wayland = isSet("WAYLAND_DISPLAY");
  if (platform.empty() && !x11 && !wayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (platform.starts_with("xcb") && !x11) return "DISPLAY is not set";
  if (platform.starts_with("wayland") && !wayland) return "WAYLAND_DISPLAY is not set";
#else
  (void)argc;
  (void)argv;
#endif
  return {};
}

// The file named on the command line, made absolute: a name that is not UTF-8 survives.
std::string absoluteFile(const std::string& bytes) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(bytes, error);
  return error ? bytes : absolute.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  using zentrax::editor::EditorRequest;
  // The words after "--" are the editor's alone: Qt never sees them, so that a file named like
  // one of Qt's options (-reverse) loads when given after "--".
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto dash = std::find(args.begin(), args.end(), std::string("--"));
  // --help and --version are answered before Qt starts, so they work without a display.
  EditorRequest request = zentrax::editor::parseEditorArguments({args.begin(), dash});
  if (request.kind == EditorRequest::Kind::help) {
    std::fputs(zentrax::editor::editorHelp().c_str(), stdout);
    return 0;
  }
  if (request.kind == EditorRequest::Kind::version) {
    std::printf("%s %s\n", kEditorProgram, ZENTRAX_VERSION);
    return 0;
  }
  if (const std::string missing = missingDisplay(argc, argv); !missing.empty()) {
    std::fprintf(stderr, "%s: no display to show the window on (%s); try --help\n", kEditorProgram,
                 missing.c_str());
    return 1;
  }

  defaultHandler = qInstallMessageHandler(endOnFatal);
  // Qt takes its own options (-platform, -style) out of what comes before "--".
  static std::vector<char*> qtArgs;
  qtArgs.push_back(argv[0]);
  for (auto it = args.begin(); it != dash; ++it) qtArgs.push_back(it->data());
  qtArgs.push_back(nullptr);
  static int qtCount = static_cast<int>(qtArgs.size()) - 1;
  QApplication app(qtCount, qtArgs.data());
  zentrax::editor::keepSettingsOutOfTheUsersConfiguration();

  std::vector<std::string> left(qtArgs.begin() + 1, qtArgs.begin() + qtCount);
  left.insert(left.end(), dash, args.end());
  request = zentrax::editor::parseEditorArguments(left);
  if (request.kind == EditorRequest::Kind::usage) {
    std::fprintf(stderr, "%s: %s\n", kEditorProgram, request.problem.c_str());
    return 2;
  }

  zentrax::FileIo& io = zentrax::systemFileIo();
  zentrax::editor::WidgetDialogs dialogs(io);
  zentrax::editor::EditorWindow window(dialogs, io);
  dialogs.setParentWindow(&window);
  window.show();
  if (request.file) {
    // Once the loop runs, so that the load's messages stand over the shown window. The path field
    // shows the full path, as the dialog would give it.
    const std::string path = absoluteFile(*request.file);
    QTimer::singleShot(0, &window, [&window, path] { window.loadFile(path); });
  }
  app.exec();
  // Closing the window is the only way out, and it asks nothing.
  return 0;
}
