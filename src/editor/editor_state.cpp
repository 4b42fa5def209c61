#include "editor/editor_state.h"

#include <QFile>

namespace zentrax::editor {

RomKey EditorState::romKeyFor(const QString& path) const {
  return romKey(QFile::encodeName(path).toStdString());
}

}  // namespace zentrax::editor
