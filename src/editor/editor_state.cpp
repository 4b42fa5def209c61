/*
 * Gives a path's restore-point history key, using the file identity the last patch through that
 * same path recorded, and otherwise a fresh lookup by name.
 */
#include "editor/editor_state.h"

#include <QFile>

namespace zentrax::editor {

RomKey EditorState::romKeyFor(const QString& path) const {
  if (written_ && writtenPath_ == path) return *written_;
  return romKey(QFile::encodeName(path).toStdString());
}

void EditorState::noteWritten(const QString& path, std::uint64_t device, std::uint64_t inode) {
  writtenPath_ = path;
  written_ = RomKey{{}, device, inode};
}

}  // namespace zentrax::editor
