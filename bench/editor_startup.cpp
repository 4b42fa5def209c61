// The editor as its main() starts it, reporting when it is ready for the user.
#include <QApplication>

#include "editor/qt/dialogs.h"
#include "editor/qt/editor_window.h"
#include "startup_probe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zentrax::FileIo& io = zentrax::systemFileIo();
  zentrax::editor::WidgetDialogs dialogs(io);
  zentrax::editor::EditorWindow window(dialogs, io);
  dialogs.setParentWindow(&window);
  window.show();
  zentrax::bench::reportWhenIdle(window);
  return app.exec();
}
