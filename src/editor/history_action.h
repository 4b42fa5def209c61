// This file's restore points: the lines the window lists, and "undo last patch".
#pragma once

#include <QStringList>
#include <vector>

#include "editor/editor_context.h"
#include "io/restore_points.h"

namespace zentrax::editor {

// Reverts the newest restore point of the file in the path field not yet undone, whichever
// program recorded it, as zentrax-stats undo does without --force: a stat changed since the
// point refuses the whole undo. After an undo the fields show the file's values, as after a load.
void runUndoAction(const EditorContext& context);

// The points, newest first, as the window lists them: a heading per point, then one line per
// stat, "name: before -> after".
QStringList historyLines(const std::vector<RestorePoint>& newestFirst);

}  // namespace zentrax::editor
