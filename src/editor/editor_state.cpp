#include "editor/editor_state.h"

#include <QFile>

namespace zentrax::editor {

const RomKey& EditorState::romKeyFor(const QString& path) {
  if (!key_ || keyPath_ != path) {
    key_ = romKey(QFile::encodeName(path).toStdString());
    keyPath_ = path;
  }
  return *key_;
}

}  // namespace zentrax::editor
