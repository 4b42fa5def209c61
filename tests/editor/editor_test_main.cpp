// GoogleTest's main with the QApplication that every widget test needs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>

#include "editor/qt/dialogs.h"

int main(int argc, char** argv) {
  // Run headless also when started by hand rather than through CTest.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen screen is smaller than the window; a desktop's, 1920 x 1080, holds it whole.
  QTemporaryDir configFolder;
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && configFolder.isValid()) {
    QFile config(configFolder.filePath("screen.json"));
    if (config.open(QIODevice::WriteOnly)) {
      config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,
                     "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      config.close();
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    }
  }
  QApplication app(argc, argv);
  // As the editor's main does, before any dialog is made.
  zentrax::editor::keepSettingsOutOfTheUsersConfiguration();
  // QApplication takes the locale from the environment; the tests spell the system's reasons
  // (strerror) in English.
  std::setlocale(LC_MESSAGES, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
