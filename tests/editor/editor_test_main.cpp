// GoogleTest's main with the QApplication that every widget test needs.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

#include "editor/qt/widget_dialogs.h"

int main(int argc, char** argv) {
  // Run headless also when started by hand rather than through CTest.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the editor's main does, before any dialog is made.
  zentrax::editor::keepSettingsOutOfTheUsersConfiguration();
  // QApplication takes the locale from the environment; the tests spell the system's reasons
  // (strerror) in English.
  std::setlocale(LC_MESSAGES, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
