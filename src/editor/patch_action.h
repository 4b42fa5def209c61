// "patch rom": write the edited values of the fields into the loaded file, in place.
#pragma once

#include <QString>

#include "editor/editor_context.h"
#include "stats/stat_layout.h"

namespace zentrax::editor {

// The program restore points name for the editor's writes.
inline constexpr const char* kEditorProgram = "zentrax-editor";

// Writes only the stats whose field value, cut to its slot, differs from the loaded value. Under
// the file's lock it reads the stats again first: a stat another program changed since the load
// keeps its value on disk unless it was edited too, and then, unless the field asks for what the
// disk now holds, nothing at all is written and the conflicts are named.
void runPatchAction(const EditorContext& context);

// A path that names a regular file holding at least one byte.
bool namesNonEmptyFile(const QString& path, FileIo& io);

// The fields' texts read as field values, in kStats order.
StatValues fieldValues(const EditorView& view);
// The fields' values, each cut to its slot.
StatValues cutFieldValues(const EditorView& view);
// The stats whose cut field value differs from the loaded one.
StatSelection editedStats(const StatValues& loaded, const StatValues& fields);

}  // namespace zentrax::editor
