// The editor's entry: one window, then Qt's event loop until the window is closed.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "editor/qt/editor_window.h"
#include "editor/qt/widget_dialogs.h"
#include "editor/session/editor_command_line.h"

namespace {

using zentrax::editor::EditorOption;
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

std::optional<EditorOption> optionNamed(std::string_view arg) {
  for (const auto& option : zentrax::editor::kEditorOptions) {
    if (arg == option.shortName || arg == option.longName) return option.option;
  }
  return std::nullopt;
}

void printHelp() {
  using namespace zentrax::editor;
  std::printf("Usage: %s [OPTION] [%s]\n%s\n\nOptions:\n", kEditorProgram, kEditorFileArgument,
              kEditorDescription);
  for (const auto& option : kEditorOptions) {
    const std::string names = std::string(option.shortName) + ", " + option.longName;
    std::printf("  %-16s%s\n", names.c_str(), option.description);
  }
  std::printf("\nArguments:\n  %-16s%s\n\nExit status:", kEditorFileArgument, kEditorFileHelp);
  for (std::size_t i = 0; i < kEditorExitStatuses.size(); ++i) {
    std::printf("%s %d %s", i == 0 ? "" : ",", kEditorExitStatuses[i].status,
                kEditorExitStatuses[i].meaning);
  }
  std::printf(".\n");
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

// The argument Qt read as the file, as the bytes the command line gave, made absolute: a name
// that is not UTF-8 survives.
std::string commandLineFile(int argc, char** argv, const QString& file) {
  std::string bytes = QFile::encodeName(file).toStdString();
  for (int i = argc - 1; i > 0; --i) {
    if (QFile::decodeName(argv[i]) == file) {
      bytes = argv[i];
      break;
    }
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(bytes, error);
  return error ? bytes : absolute.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered before Qt starts, so they work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    const std::optional<EditorOption> option = optionNamed(argv[i]);
    if (!option) continue;
    switch (*option) {
      case EditorOption::help:
        printHelp();
        return 0;
      case EditorOption::version:
        std::printf("%s %s\n", kEditorProgram, ZENTRAX_VERSION);
        return 0;
    }
  }
  if (const std::string missing = missingDisplay(argc, argv); !missing.empty()) {
    std::fprintf(stderr, "%s: no display to show the window on (%s); try --help\n", kEditorProgram,
                 missing.c_str());
    return 1;
  }

  defaultHandler = qInstallMessageHandler(endOnFatal);
  QApplication app(argc, argv);
  zentrax::editor::keepSettingsOutOfTheUsersConfiguration();

  // Qt has taken its own options (-platform, -style) out of the arguments by now.
  QStringList files;
  bool optionsEnd = false;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (!optionsEnd && arg == QStringLiteral("--")) {
      optionsEnd = true;
    } else if (!optionsEnd && arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
      std::fprintf(stderr, "%s: unknown option %s (see --help)\n", kEditorProgram, qPrintable(arg));
      return 2;
    } else {
      files.append(arg);
    }
  }
  if (files.size() > 1) {
    std::fprintf(stderr, "%s: give at most one %s\n", kEditorProgram,
                 zentrax::editor::kEditorFileArgument);
    return 2;
  }

  zentrax::editor::WidgetDialogs dialogs;
  zentrax::editor::EditorWindow window(dialogs, zentrax::systemFileIo());
  dialogs.setParentWindow(&window);
  window.show();
  if (!files.isEmpty()) {
    // Once the loop runs, so that the load's messages stand over the shown window. The path field
    // shows the full path, as the dialog would give it.
    const std::string path = commandLineFile(argc, argv, files.front());
    QTimer::singleShot(0, &window, [&window, path] { window.loadFile(path); });
  }
  app.exec();
  // Closing the window is the only way out, and it asks nothing.
  return 0;
}
