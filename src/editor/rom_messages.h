// What the editor tells the user about each outcome of a load or a patch.
#pragma once

#include <QString>
#include <vector>

#include "io/locked_file.h"
#include "io/restore_points.h"
#include "io/rom_stats.h"

namespace zentrax::editor {

struct EditorMessage {
  QString title;
  QString text;
};

inline constexpr const char* kOpenDialogTitle = "set path to Zentrax Nes rom file";
inline constexpr const char* kRomFilter = "rom file (*.nes)";

// Message for a load that ended with this status; an empty title for ok. notRecognised is the
// identification failing.
EditorMessage loadMessage(const FileResult& result);
// Message for a patch that ended with this result, success included.
EditorMessage patchMessage(const FileResult& result);

// Messages for an in-place write (a patch or an undo) that failed: the file put back as it was,
// or each stat it now holds and how to put them back; a restore point that could not be recorded
// says where points go. The patch's own messages otherwise.
EditorMessage failedWriteMessage(const WriteOutcome& outcome);
// After a successful in-place write whose restore point could not be marked complete: what that
// means for undo. An empty title when the point is fine.
EditorMessage incompletePointMessage(const WriteOutcome& outcome);
// When the file's first point carried over the previous version's history and some of its lines
// could not be read; empty otherwise.
EditorMessage previousHistoryMessage(const WriteOutcome& outcome);
// The folder restore points go to, for the user who has to fix it.
QString restorePointFolderNote();

// Output files (a patch, a stats document) that could not be written: what stopped them.
EditorMessage outputFailedMessage(const QString& what, const FileResult& result);

// Patch refused before touching the file.
EditorMessage noPathMessage();
EditorMessage notLoadedMessage();

}  // namespace zentrax::editor
