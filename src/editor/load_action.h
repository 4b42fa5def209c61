// "view": pick a file, read it whole, identify it and fill the value fields.
#pragma once

#include <QString>

#include "editor/editor_context.h"

namespace zentrax::editor {

// Shows the open dialog and loads the chosen file.
void runLoadAction(const EditorContext& context);

// Loads the file at path as "view" does once the dialog has chosen it: the path field names it,
// the file is read and identified, and the value fields show its stats. Also what a file given
// on the command line or dropped on the window goes through.
void loadRomFile(const EditorContext& context, const QString& path);

// Sets every value field from the held image, decoded with the current layout, and notes those
// values as the loaded ones; nothing when no image is held.
void fillValueFields(EditorState& state, EditorView& view);

// The folder the dialog starts in when the path field is empty: the program's own, with its
// trailing "/".
QString programFolder();

}  // namespace zentrax::editor
