#include "editor/window_icon.h"

// The resources live in a static library: the linker keeps them only when they are named.
static void initEditorResources() {
  Q_INIT_RESOURCE(editor);
}

namespace zentrax::editor {

QIcon programIcon() {
  static const bool resources = [] {
    initEditorResources();
    return true;
  }();
  (void)resources;
  return QIcon(QStringLiteral(":/zentrax/zentrax-editor.png"));
}

}  // namespace zentrax::editor
