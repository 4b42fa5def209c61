// What the editor keeps from one action to the next, for the life of the program.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "editor/pending_edits.h"
#include "io/restore_points.h"
#include "stats/stat_layout.h"

namespace zentrax::editor {

struct EditorState {
  // The content of the last file that loaded; none before the first and after a failed
  // allocation.
  std::optional<RomImage> image;
  // Zero until a recognised image has been identified.
  StatLayout layout;
  // The path whose last load read a recognised image. A patch goes only to this file: any other
  // file's tables are not where the layout says.
  QString recognisedPath;
  // The values that file held when it was loaded or last patched: a patch writes only the stats
  // whose fields differ from them. None while the fields show no recognised image.
  std::optional<StatValues> loaded;
  // Stats the last patch refused to write because another program changed them too.
  std::vector<Conflict> conflicts;

  // The history key of the file a path names: the file last patched by that path, else the one
  // it names now. A history follows the file, so a path re-pointed since gets the history of
  // the file it names then.
  RomKey romKeyFor(const QString& path) const;
  // The file a patch through path wrote, as it found it open.
  void noteWritten(const QString& path, std::uint64_t device, std::uint64_t inode);
  // A load: the path is looked up again.
  void forgetWritten() { written_.reset(); }

 private:
  QString writtenPath_;
  std::optional<RomKey> written_;
};

}  // namespace zentrax::editor
