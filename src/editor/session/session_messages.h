// Everything the editor tells the user, in one place: the fixed texts by outcome, and the
// messages made from what an action found (conflicts, a failed write, an undo).
#pragma once

#include <string>
#include <vector>

#include "editor/session/editor_dialogs.h"
#include "editor/session/editor_session.h"
#include "io/locked_file.h"
#include "io/rom_stats.h"

namespace zentrax::editor {

inline constexpr const char* kOpenDialogTitle = "set path to Zentrax Nes rom file";
inline constexpr const char* kRomFilter = "rom file (*.nes)";
inline constexpr const char* kSavePatchTitle = "save patch as";
inline constexpr const char* kExportTitle = "export stats";
inline constexpr const char* kImportTitle = "import stats";

// The messages whose text is fixed (or takes one value), one row each in session_messages.cpp.
enum class Note {
  noPath,               // patch or undo with no non-empty file at the path
  notLoaded,            // patch or save patch while no recognised file is loaded
  nothingToShare,       // export while no recognised file is loaded
  nothingToImportInto,  // import while no recognised file is loaded
  fileChanged,          // the path names another file than the one loaded
  nothingToUndo,        // undo with every point undone
  noChangeToSave,       // save patch with no pending edit
  patchTooWide,         // an IPS patch cannot reach the tables
  documentEmpty,        // import of an empty file
  documentTooLarge,     // import of a file over the document limit that is no patch
  cantReadDocument,     // import of a file that cannot be read
  cantReadRom,          // save patch or import of a patch: the ROM cannot be read
};
inline constexpr std::size_t kNoteCount = static_cast<std::size_t>(Note::cantReadRom) + 1;
Message noteMessage(Note note);

// Message for a load that ended with this status; an empty title for ok. notRecognised is the
// identification failing.
Message loadMessage(const FileResult& result);
// Message for a patch that ended with this result, success included.
Message patchMessage(const FileResult& result);
// An in-place write (a patch or an undo) that failed: the file put back as it was, or each stat
// it now holds and how to put them back; a restore point that could not be recorded says where
// points go.
Message failedWriteMessage(const WriteOutcome& outcome);
// After a successful in-place write whose restore point could not be marked complete: what that
// means for undo. An empty title when the point is fine.
Message incompletePointMessage(const WriteOutcome& outcome);
// When the file's first point carried over the previous version's history and some of its lines
// could not be read; empty otherwise.
Message previousHistoryMessage(const WriteOutcome& outcome);
// An output file (what: "patch file", "stats file") that could not be written: what stopped it.
Message outputFailedMessage(const std::string& what, const FileResult& result);
// Edited stats changed on disk too; at most kMaxListedStats of them are named.
Message conflictMessage(const std::vector<Conflict>& conflicts);
// An undo refused over stats changed since the point; the command to force it, quoted for the
// shell.
Message undoConflictMessage(const UndoResult& undo, const std::string& shownPath,
                            CommandShell shell);
Message undoneMessage(const UndoResult& undo);
// An undo refused over a damaged restore-point journal: each damaged record, where and why.
Message damagedHistoryMessage(const UndoResult& undo);
// An undo refused because the file is not the one the point was made on; the command to force
// it, quoted for the shell.
Message differentFileMessage(const UndoResult& undo, const std::string& shownPath,
                             CommandShell shell);

// Lines of a list of stats cut to kMaxListedStats, then "and N more".
void appendListed(std::vector<std::string>& lines, const std::vector<std::string>& items);
// A user's text as the panel and the messages quote it: at most kMaxQuotedChars characters,
// then "…".
std::string quotedPrefix(const std::string& text);
// Text made valid UTF-8 for showing: each byte that is not part of a UTF-8 character becomes
// U+FFFD.
std::string shownText(const std::string& bytes);
// The system's words for why the operation of a failed result failed; empty when it names none.
std::string reasonOf(const FileResult& result);

}  // namespace zentrax::editor
