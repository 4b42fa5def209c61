/*
 * Turns the outcome of loads, patches, in-place writes, undos and refused actions into titled
 * messages for the user. Fixed texts live in two tables indexed by enum value: kMessages by
 * FileStatus and kNotes by Note. Both are checked at compile time, so a lookup is a plain array
 * index. Messages built from a result join their lines with newlines and cut long stat lists with
 * appendListed. File names and other outside bytes go through shownText so what is shown is valid
 * UTF-8. failedWriteMessage lets failedWriteReport pick the case and falls back to patchMessage
 * when the file is unchanged.
 */
#include "editor/session/session_messages.h"

#include <array>
#include <cstring>

#include "io/write_report.h"
#include "stats/stat_layout.h"

namespace zentrax::editor {
namespace {

// Texts shared by several rows below. The load column keeps the same wording for most failure
// kinds, while the patch column differs by status.
constexpr const char* kLoadTitle = "Error!";
constexpr const char* kCantRead = "Cant read file";
constexpr const char* kCantOpen = "cant open rom file. file is bussy or not exists";
constexpr const char* kNotTheRom =
    "the file on disk is no longer the Zentrax rom that was loaded; nothing was written";
constexpr const char* kNoMemory = "Programm cant allocate free memory";

// Where patchMessage puts the system's reason. none drops it even when the result carries one;
// inParentheses appends " (reason)" to the same line.
enum class Reason {
  none,
  inParentheses,
  // The fixed text stays whole; the reason follows on a line of its own.
  onNextLine,
};

// One row of kMessages, whose status must equal the row's position so that rowFor can index by
// status.
struct MessageRow {
  FileStatus status;
  const char* loadTitle;
  const char* loadText;
  const char* patchTitle;
  const char* patchText;
  Reason patchReason;  // where the system's reason goes in the patch's text
};

// One row per status: the load's messages are the fixed ones the user knows; the patch names the
// system's reason where the file may have been left half written. A file too large for any dump
// is refused unread with the message of a block that cannot be had: to the user it is the same
// thing, a file the editor will not hold.
constexpr std::array kMessages{
    MessageRow{FileStatus::ok, "", "", "attention", "rom patched", Reason::none},
    MessageRow{FileStatus::missing, kLoadTitle, kCantRead, "error", kCantOpen, Reason::onNextLine},
    MessageRow{FileStatus::notAFile, kLoadTitle, kCantRead, "error", kCantOpen, Reason::onNextLine},
    MessageRow{FileStatus::accessDenied, kLoadTitle, kCantRead, "error", kCantOpen,
               Reason::onNextLine},
    MessageRow{FileStatus::busy, kLoadTitle, kCantRead, "error", kCantOpen, Reason::onNextLine},
    MessageRow{FileStatus::openFailed, kLoadTitle, kCantRead, "error", kCantOpen,
               Reason::onNextLine},
    MessageRow{FileStatus::empty, kLoadTitle, "Rom file is empty (0 bytes)", "error", kNotTheRom,
               Reason::none},
    MessageRow{FileStatus::tooLarge, kLoadTitle, kNoMemory, "error", kNotTheRom, Reason::none},
    MessageRow{FileStatus::outOfMemory, kLoadTitle, kNoMemory, "error", kNoMemory, Reason::none},
    MessageRow{FileStatus::readFailed, kLoadTitle, kCantRead, "error",
               "reading the rom file failed; nothing was written", Reason::inParentheses},
    MessageRow{FileStatus::tooShort, kLoadTitle, "Rom file is too short for the stat tables",
               "error", "the rom file is too short to hold every stat table; nothing was written",
               Reason::none},
    MessageRow{FileStatus::notRecognised, kLoadTitle, "Unknown ROM", "error", kNotTheRom,
               Reason::none},
    MessageRow{FileStatus::writeFailed, kLoadTitle, kCantRead, "error",
               "writing the rom file failed; the file may be partly patched",
               Reason::inParentheses},
    MessageRow{FileStatus::flushFailed, kLoadTitle, kCantRead, "error",
               "the patched bytes could not be saved to disk; the file may be partly patched",
               Reason::inParentheses},
    MessageRow{FileStatus::closeFailed, kLoadTitle, kCantRead, "error",
               "closing the rom file failed; the file may be partly patched",
               Reason::inParentheses},
    MessageRow{FileStatus::restorePointFailed, kLoadTitle, kCantRead, "error",
               "the restore point could not be recorded; nothing was written",
               Reason::inParentheses},
    MessageRow{FileStatus::replacedWhileWriting, kLoadTitle, kCantRead, "error",
               "the rom file was replaced while it was patched; the change went into the "
               "replaced copy",
               Reason::none},
    MessageRow{FileStatus::sameAsInput, kLoadTitle, kCantRead, "error",
               "the output is the rom file itself; nothing was written", Reason::none},
};

// The compile-time check that rowFor's direct indexing relies on; adding or moving a FileStatus
// without its row here stops the build.
static_assert(oneRowPerStatusInOrder(kMessages));

// Precondition: status is a declared FileStatus, since its underlying value is used as the index.
const MessageRow& rowFor(FileStatus status) {
  return kMessages[static_cast<std::size_t>(status)];
}

struct NoteRow {
  Note note;
  const char* title;
  const char* text;
};

// One row per Note, in the enum's declaration order.
constexpr std::array kNotes{
    NoteRow{Note::noPath, "error", "you didnt set path to rom file, or file size of rom is 0bytes"},
    NoteRow{Note::notLoaded, "error",
            "the file in the path field was not loaded as a Zentrax rom; load it with view first, "
            "nothing was written"},
    NoteRow{Note::nothingToShare, "error",
            "no Zentrax rom is loaded, so there are no stats to export; load one with view first, "
            "nothing was written"},
    NoteRow{Note::nothingToImportInto, "error",
            "no Zentrax rom is loaded to take the imported stats; load one with view first"},
    NoteRow{Note::fileChanged, "error",
            "the file on disk is no longer the one loaded (it was moved, replaced or re-linked "
            "since); load it again with view, nothing was written"},
    NoteRow{Note::nothingToUndo, "attention", "nothing to undo"},
    NoteRow{Note::noChangeToSave, "attention",
            "no pending edit changes the rom file; no patch was saved"},
    NoteRow{Note::patchTooWide, "error",
            "an IPS patch cannot reach the stat tables of this file; save it as .bps, no patch "
            "was saved"},
    NoteRow{Note::documentEmpty, "error", "the file is empty"},
    NoteRow{Note::documentTooLarge, "error", "the file is too large for a stats document"},
    NoteRow{Note::cantReadDocument, "error", "cant read the stats file"},
    NoteRow{Note::cantReadRom, "error", "cant read the rom file; nothing was done"},
};
// The size check and the order loop below together make noteMessage's index land on the note's own
// row; a new Note without a row fails the build.
static_assert(kNotes.size() == kNoteCount);
static_assert([] {
  for (std::size_t i = 0; i < kNotes.size(); ++i) {
    if (static_cast<std::size_t>(kNotes[i].note) != i) return false;
  }
  return true;
}());

// Display name of a stat number as statName gives it, used for the per-stat lines of the undo
// messages.
std::string nameOf(int stat) {
  return statName(stat);
}

// What went wrong in a write that the rollback may have put right.
std::string failedStep(const FileResult& result) {
  std::string step;
  // Each failing step gets its own lead phrase, and any other status, writeFailed included, reads
  // as a failed write. replacedWhileWriting returns at once because its text is complete and takes
  // no reason.
  switch (result.status) {
    case FileStatus::flushFailed:
      step = "the patched bytes could not be saved to disk";
      break;
    case FileStatus::closeFailed:
      step = "closing the rom file failed";
      break;
    case FileStatus::replacedWhileWriting:
      return "the rom file was replaced while it was patched; the change went into the replaced "
             "copy";
    default:
      step = "writing the rom file failed";
      break;
  }
  // Appended only when the result carries system words, e.g. closeFailed with reason "X" gives
  // "closing the rom file failed (X)".
  if (!result.reason.empty()) step += " (" + reasonOf(result) + ")";
  return step;
}

// A newline is added only once text is non-empty, so {"a", "b"} gives "a\nb" with no trailing
// newline, and leading empty lines add nothing.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// Length of the UTF-8 character starting at bytes[at], 0 when none starts there.
std::size_t utf8Length(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t least = 0;
  // Only shortest-form encodings pass: lead bytes 80 to C1 and F5 to FF start no character, and
  // later checks reject what the lead ranges still let through.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  // A character cut off by the end of the string counts as none.
  if (at + length > bytes.size()) return 0;
  // Keeps the lead's payload bits: 0x7F >> 2 = 0x1F for a two-byte lead, 0x0F for three, 0x07 for
  // four.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF (F4 90 80 80
  // decodes to 0x110000) and UTF-16 surrogates (ED A0 80 decodes to 0xD800).
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

Message noteMessage(Note note) {
  const NoteRow& row = kNotes[static_cast<std::size_t>(note)];
  return {row.title, row.text};
}

// Every FileResult reason this file shows passes through here.
std::string reasonOf(const FileResult& result) {
  return result.reason;
}

// Walks character by character. A byte that starts no valid character becomes U+FFFD, and only
// that one byte is skipped, so "A\xFFB" gives "A", U+FFFD, "B" and a valid character right after a
// stray byte survives.
std::string shownText(const std::string& bytes) {
  std::string shown;
  // Only a lower bound: each replacement takes three bytes for one.
  shown.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8Length(bytes, at);
    if (length == 0) {
      shown += "\xEF\xBF\xBD";
      ++at;
    } else {
      shown.append(bytes, at, length);
      at += length;
    }
  }
  return shown;
}

// Counts characters, not bytes, on the repaired text, where utf8Length never returns 0, so the
// walk always advances. A text of exactly kMaxQuotedChars characters comes back whole; one
// character more is cut after kMaxQuotedChars and gets "…".
std::string quotedPrefix(const std::string& text) {
  const std::string shown = shownText(text);
  std::size_t at = 0;
  for (std::size_t chars = 0; at < shown.size(); ++chars) {
    if (chars == kMaxQuotedChars) return shown.substr(0, at) + "\u2026";
    at += utf8Length(shown, at);
  }
  return shown;
}

// At most kMaxListedStats items go in. Three items over the limit add "  and 3 more", and an empty
// list adds nothing.
void appendListed(std::vector<std::string>& lines, const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < items.size() && i < kMaxListedStats; ++i) lines.push_back(items[i]);
  if (items.size() > kMaxListedStats) {
    lines.push_back("  and " + std::to_string(items.size() - kMaxListedStats) + " more");
  }
}

// putBack, noRestorePoint and unchanged return at once; only changed falls through to list what
// the file now holds.
Message failedWriteMessage(const WriteOutcome& outcome) {
  const std::string title = "error";
  const FailedWriteReport report = failedWriteReport(outcome);
  switch (report.kind) {
    case FailedWriteReport::Kind::putBack:
      return {title, failedStep(outcome.result) + "; the file was put back as it was"};
    case FailedWriteReport::Kind::noRestorePoint:
      // The result's patch text, then the report's note on where restore points go, which may hold
      // any bytes and so is repaired for display.
      return {title, joined({patchMessage(outcome.result).text, shownText(report.folderNote)})};
    case FailedWriteReport::Kind::unchanged:
      return patchMessage(outcome.result);
    case FailedWriteReport::Kind::changed:
      break;
  }
  // Names the replaced copy instead of the file when the write went into a copy that took the
  // path's place.
  std::vector<std::string> lines{failedStep(outcome.result) + "; the " +
                                 (report.replacedCopy ? "replaced copy" : "file") + " now holds:"};
  std::vector<std::string> stats;
  for (const std::string& line : report.holding) stats.push_back("  " + line);
  appendListed(lines, stats);
  // Undo advice is given only for the path's own file; restorePoint 0 means none was recorded.
  if (!report.replacedCopy) {
    lines.push_back(report.restorePoint != 0
                        ? "\"undo last patch\" (or zentrax-stats undo) puts back the values from "
                          "before (restore point " +
                              std::to_string(report.restorePoint) + ")"
                        : "no restore point was recorded; put the values back by hand");
  }
  return {title, joined(lines)};
}

Message incompletePointMessage(const WriteOutcome& outcome) {
  // Nothing to say when no point was made (0) or it was marked complete.
  if (outcome.restorePoint == 0 || outcome.pointComplete) return {};
  if (outcome.journal.result.status == FileStatus::flushFailed) {
    // The mark is in the journal, but may not be on the disk.
    return {"attention", "restore point " + std::to_string(outcome.restorePoint) +
                             " was marked complete, but the mark may not have reached the disk; "
                             "the list shows it as complete, or after a crash as interrupted, "
                             "and \"undo last patch\" reverts it either way"};
  }
  // Reached for every other journal status: the mark itself could not be written.
  return {"attention", "restore point " + std::to_string(outcome.restorePoint) +
                           " could not be marked complete; the list shows it as interrupted, and "
                           "\"undo last patch\" still reverts it"};
}

Message previousHistoryMessage(const WriteOutcome& outcome) {
  // With 3 unread lines the text reads "3 lines of <history> could not be read; …", the history
  // text repaired by shownText.
  if (outcome.unreadPrevious == 0) return {};
  return {"attention", std::to_string(outcome.unreadPrevious) + " lines of " +
                           shownText(outcome.previousHistory) +
                           " could not be read; the restore points holding them were not carried "
                           "over"};
}

// The four listed statuses stop the write before any byte goes out and end in "nothing was
// written". Every other status is a part-way failure and states only the reason, or a generic
// phrase when there is none.
Message outputFailedMessage(const std::string& what, const FileResult& result) {
  std::string why;
  switch (result.status) {
    case FileStatus::sameAsInput:
      why = "the chosen file is the rom file itself";
      break;
    case FileStatus::accessDenied:
      why =
          "the chosen file is write-protected or belongs to another user, or its folder may not "
          "be written";
      break;
    case FileStatus::notAFile:
      why = "the chosen name is a folder";
      break;
    case FileStatus::openFailed:
      // IoError::noReader singles out a FIFO with no reader; any other open failure shows the
      // system reason in parentheses.
      why = result.error == IoError::noReader ? "no program reads from this FIFO"
                                              : "it could not be opened (" + reasonOf(result) + ")";
      break;
    default:
      // A failure part way: a replaced file keeps its old content, a device may have taken some.
      return {"error", "cant write the " + what + ": " +
                           (!result.reason.empty() ? reasonOf(result)
                                                   : std::string("it could not be written"))};
  }
  return {"error", "cant write the " + what + ": " + why + "; nothing was written"};
}

// For ok both title and text are the row's empty strings.
Message loadMessage(const FileResult& result) {
  const MessageRow& row = rowFor(result.status);
  return {row.loadTitle, row.loadText};
}

Message patchMessage(const FileResult& result) {
  const MessageRow& row = rowFor(result.status);
  std::string text = row.patchText;
  // Without a reason every row's text stands alone. With reason R, missing gives kCantOpen, a
  // newline, then R; readFailed gives "…nothing was written (R)"; a none row drops R.
  if (!result.reason.empty()) {
    const std::string reason = reasonOf(result);
    if (row.patchReason == Reason::inParentheses) text += " (" + reason + ")";
    if (row.patchReason == Reason::onNextLine) {
      text += '\n';
      text += reason;
    }
  }
  return {row.patchTitle, text};
}

Message conflictMessage(const std::vector<Conflict>& conflicts) {
  std::vector<std::string> lines{
      "another program changed these stats since the load, and they were edited here too; "
      "nothing was written:"};
  std::vector<std::string> stats;
  // describeConflict words each conflict; appendListed then cuts the list.
  for (const Conflict& conflict : conflicts) stats.push_back(describeConflict(conflict));
  appendListed(lines, stats);
  return {"error", joined(lines)};
}

Message undoConflictMessage(const UndoResult& undo, const std::string& shownPath,
                            CommandShell shell) {
  std::vector<std::string> lines{"the file changed since restore point " +
                                 std::to_string(undo.undonePoint) + "; nothing was written:"};
  std::vector<std::string> stats;
  for (const StatConflict& conflict : undo.conflicts) {
    std::string expected;
    // Accepted values are joined with " or ": expected {5, 7} and found 9 give "  <name>: expected
    // 5 or 7, found 9".
    for (std::uint32_t value : conflict.expected) {
      if (!expected.empty()) expected += " or ";
      expected += std::to_string(value);
    }
    stats.push_back("  " + nameOf(conflict.stat) + ": expected " + expected + ", found " +
                    std::to_string(conflict.found));
  }
  appendListed(lines, stats);
  // The path is quoted for the given shell so the command can be pasted as shown.
  lines.push_back("zentrax-stats undo " + shellQuoted(shownPath, shell) +
                  " --force writes the values from before anyway");
  return {"error", joined(lines)};
}

Message undoneMessage(const UndoResult& undo) {
  std::vector<std::string> lines{"undid restore point " + std::to_string(undo.undonePoint)};
  std::vector<std::string> stats;
  // Each changed stat as "before -> after", in the order the write reported them.
  for (const StatChange& change : undo.write.changes) {
    stats.push_back("  " + nameOf(change.stat) + ": " + std::to_string(change.before) + " -> " +
                    std::to_string(change.after));
  }
  appendListed(lines, stats);
  return {"attention", joined(lines)};
}

Message damagedHistoryMessage(const UndoResult& undo) {
  std::vector<std::string> lines{"the restore-point journal is damaged; nothing was written:"};
  std::vector<std::string> records;
  // Each damaged record as "file:line: reason"; the file name is repaired by shownText, the reason
  // is shown as it is.
  for (const JournalDamage& damage : undo.damage) {
    records.push_back("  " + shownText(damage.file) + ":" + std::to_string(damage.line) + ": " +
                      damage.reason);
  }
  appendListed(lines, records);
  return {"error", joined(lines)};
}

Message differentFileMessage(const UndoResult& undo, const std::string& shownPath,
                             CommandShell shell) {
  // A non-empty replacedJournal means the points belong to a file that used to be at this path;
  // the message names that journal and how to force the undo anyway.
  if (!undo.replacedJournal.empty()) {
    return {"error",
            joined({"the restore points of " + shownPath +
                        " were made on another file (the file at this path was replaced since; "
                        "their journal is " +
                        shownText(undo.replacedJournal) + "); nothing was written",
                    "zentrax-stats undo " + shellQuoted(shownPath, shell) +
                        " --force undoes restore point " + std::to_string(undo.undonePoint) +
                        " of that file onto this one anyway"})};
  }
  return {"error",
          joined({shownPath + " is not the file restore point " + std::to_string(undo.undonePoint) +
                      " was made on; nothing was written",
                  "zentrax-stats undo " + shellQuoted(shownPath, shell) +
                      " --force writes the values from before anyway"})};
}

}  // namespace zentrax::editor
