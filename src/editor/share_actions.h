// Sharing an edit without patching the ROM: a patch file of the pending edits, and the fields'
// values as a stats document, written out or read in.
#pragma once

#include "editor/editor_context.h"

namespace zentrax::editor {

inline constexpr const char* kSavePatchTitle = "save patch as";
inline constexpr const char* kExportTitle = "export stats";
inline constexpr const char* kImportTitle = "import stats";

// Writes an IPS or BPS patch (by the chosen name's extension, BPS without one) that stores the
// pending edits into the file on disk; the ROM itself is left alone.
void runSavePatchAction(const EditorContext& context);
// Writes the fields' values as the stats document: CSV when the name ends in .csv, else JSON.
void runExportAction(const EditorContext& context);
// Fills the fields from a stats document, checked as strictly as the command line's import;
// nothing is written until "patch rom".
void runImportAction(const EditorContext& context);

}  // namespace zentrax::editor
