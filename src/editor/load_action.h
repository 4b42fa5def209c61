// "view": pick a file, read it whole, identify it and fill the value fields.
#pragma once

#include <QString>

#include "editor/editor_context.h"

namespace zentrax::editor {

void runLoadAction(const EditorContext& context);

// Sets every value field from the held image, decoded with the current layout; nothing when no
// image is held.
void fillValueFields(const EditorState& state, EditorView& view);

// The folder the dialog starts in when the path field is empty: the program's own, with its
// trailing "/".
QString programFolder();

}  // namespace zentrax::editor
