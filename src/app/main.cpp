// The editor's entry: one window, then Qt's event loop until the window is closed.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor/editor_window.h"
#include "editor/widget_dialogs.h"

namespace {

QtMessageHandler defaultHandler = nullptr;

// Without a display Qt cannot make the window: it reports a fatal error and aborts. Say why in one
// line and end with status 1 instead; a core dump helps nobody, and status 0 would report the
// failure as success.
void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (defaultHandler != nullptr) defaultHandler(type, context, message);
    return;
  }
  std::fprintf(stderr, "zentrax-editor: %s\n", qPrintable(message.trimmed()));
  std::_Exit(1);
}

// The argument Qt read as file, as the bytes the command line gave, made absolute.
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
  defaultHandler = qInstallMessageHandler(endOnFatal);
  QApplication app(argc, argv);
  zentrax::editor::keepSettingsOutOfTheUsersConfiguration();

  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Edit the car stats of a Zentrax .nes image."));
  options.addHelpOption();
  options.addPositionalArgument(
      QStringLiteral("FILE"), QStringLiteral("The .nes file to load at start, as \"view\" would."),
      QStringLiteral("[FILE]"));
  options.process(app);
  const QStringList files = options.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "zentrax-editor: give at most one FILE\n");
    return 2;
  }

  zentrax::editor::WidgetDialogs dialogs;
  zentrax::editor::EditorWindow window(dialogs);
  dialogs.setParentWindow(&window);
  window.show();
  if (!files.isEmpty()) {
    // Once the loop runs, so that the load's messages stand over the shown window. The path field
    // shows the full path, as the dialog would give it; the name is taken as the system spells
    // it, so that one that is not UTF-8 loads too.
    const std::string path = commandLineFile(argc, argv, files.front());
    QTimer::singleShot(0, &window, [&window, path] { window.loadFile(path); });
  }
  app.exec();
  // Closing the window is the only way out, and it asks nothing.
  return 0;
}
