// "patch rom": write the values of the fields into the loaded file, in place.
#pragma once

#include "editor/editor_context.h"
#include "stats/stat_layout.h"

namespace zentrax::editor {

void runPatchAction(const EditorContext& context);

// The fields' texts read as field values, in kStats order.
StatValues fieldValues(const EditorView& view);

}  // namespace zentrax::editor
