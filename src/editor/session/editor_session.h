// The editor without its window: the file it has loaded, the 60 field texts, what a patch would
// write and why, the conflicts, the restore points, and every action the window's buttons run.
//
// A window is a view of one EditorSession. It
//   - shows: the path field (pathText), the 60 value fields (field: text, tint, tooltip), the
//     pending-edits panel (pendingLines) and the restore-point list (historyLines), and keeps
//     the "patch rom" button disabled while patchRunning says so;
//   - forwards: each button's click to its action (load, patchRom, savePatch, exportStats,
//     importStats, undoLastPatch), a file given on the command line or dropped to loadFile, and
//     every change the user makes to a value field's text to setFieldText;
//   - asks: the file dialogs and the message boxes, through the EditorDialogs it gives the session.
// The session tells the view what to show afresh through SessionObserver::changed, before each
// message box of an action and when the action ends; a view that simply redraws everything
// from the session's getters on each call is correct. A view that sets a value field's text
// itself while redrawing must not forward that text back (or may: setFieldText ignores a text
// the session already holds).
//
// What a window needs besides this header: editor/controls.h (every control's id, kind, place,
// text, Tab order, accessible name and label; kStatSlots ties a value field to its stat, whose
// position in kStats is the `stat` argument below) and an EditorDialogs of its own. The
// controls' texts and the window's title are UTF-8; a spin field's range is 0..slotMax(stat),
// and its arrows step as stepFieldText says.
//
// One thread: every call runs to its end on the caller's thread; the dialogs are modal, and a
// view must not call an action from within EditorDialogs or SessionObserver callbacks.
//
// Plain C++ and the standard library only: the Qt window and the Win32 window share it. Texts are
// UTF-8; file names are FileName (see editor_dialogs.h). Nothing here throws: every outcome is
// an ActionStatus, and what the user is told goes through EditorDialogs::showMessage with the
// texts of session_messages.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/session/editor_command_line.h"  // kEditorProgram, the name restore points give the editor
#include "editor/session/editor_dialogs.h"
#include "io/file_io.h"
#include "io/restore_points.h"
#include "stats/stat_layout.h"

namespace zentrax::editor {

// The largest file a load reads. The largest cartridge images are a few MiB; a larger file is
// no dump of the game and is refused unread, with the message of a block that cannot be had
// ("Programm cant allocate free memory"), in constant time and memory.
inline constexpr std::uint64_t kMaxRomFileSize = 16 * 1024 * 1024;

// Messages name at most this many stats, then "and N more"; the panel quotes at most this many
// characters of a field's text, then "…".
inline constexpr std::size_t kMaxListedStats = 20;
inline constexpr std::size_t kMaxQuotedChars = 24;
// The restore-point list shows this many stats of a point, then how many more.
inline constexpr std::size_t kShownChangesPerPoint = 6;

// What a session holds.
enum class SessionState {
  nothingLoaded,  // no load yet, or the last one failed: patch, save patch and export refuse
  unknown,        // the last load read a file that is not the recognised revision (or too short)
  loaded,         // a recognised file is loaded; the fields show its stats or edits of them
};

// How an action ended. Every action but setFieldText has shown its messages by the time it
// returns; the status is for the window (and tests), which need not show anything more.
enum class ActionStatus {
  done,           // the action did what it was asked
  cancelled,      // the user cancelled the file dialog; nothing changed
  noPath,         // refused: the path names no file with a byte in it; nothing written
  nothingLoaded,  // refused: no recognised file is loaded (none yet, failed, unknown)
  fileChanged,    // refused: the path now names another file than the one loaded; load again
  notRecognised,  // the file read is not the recognised revision (load: "Unknown ROM")
  conflict,       // refused: edited stats were changed on disk too; nothing written
  nothingToDo,    // no pending edit to save, or no restore point left to undo
  readFailed,     // a file could not be read (see the message for which and why)
  writeFailed,    // the ROM could not be (fully) written; the message says what it now holds
  outputRefused,  // the output file is the ROM, may not be written, or is not a file
  outputFailed,   // the output file could not be written; it is as it was
  badDocument,    // the document or patch to import is malformed or for another image
};

// How a value field is tinted.
enum class FieldMark {
  none,      // shows the loaded value, or nothing is loaded
  edited,    // a patch writes another value than the loaded one
  warning,   // what a patch writes is not what the text says (cut to the slot, text ignored,
             // no number)
  conflict,  // edited here while another program changed it on disk: no patch goes through
};

// What one value field shows.
struct FieldView {
  std::string text;  // UTF-8, as typed or as the session set it
  FieldMark mark = FieldMark::none;
  std::string toolTip;  // "ai_accel.car1.red, 0..65535", and what is written when it warns
                        // or the conflict when there is one
};

// How a patch reads one field's text for its stat (the rules of FieldText::read).
struct FieldReading {
  std::uint32_t writes = 0;  // the value written: the parsed number cut to the slot
  bool hasDigits = false;    // false: the text holds no number and 0 is written
  bool cut = false;          // the number lies outside the slot and is cut to it
  std::string ignored;       // the text after the number, which the parse does not read
  // The text does not say plainly what is written.
  bool warns() const { return !hasDigits || cut || !ignored.empty(); }
};
FieldReading readField(const std::string& text, int stat);

// A stat whose field would write another value than the file held when loaded.
struct PendingEdit {
  int stat = 0;  // position in kStats
  std::uint32_t loaded = 0;
  std::string text;
  FieldReading reading;
};

// A stat edited here while another program changed it on disk to a third value.
struct Conflict {
  int stat = 0;
  std::uint32_t loaded = 0;
  std::uint32_t onDisk = 0;
  std::uint32_t field = 0;
  bool operator==(const Conflict&) const = default;
};

// The panel's lines and the tooltips, texts quoted up to kMaxQuotedChars:
// "top_speed.car2.silver: file 12, field 300 -> writes 44 (does not fit 0..255)"
std::string describeEdit(const PendingEdit& edit);
// "top_speed.car2.silver: loaded 12, on disk 15, field 20"
std::string describeConflict(const Conflict& conflict);
// What the patch makes of the text, when it warns: "300 -> writes 44 (does not fit 0..255)".
std::string describeReading(const std::string& text, const FieldReading& reading, int stat);
// "ai_accel.car1.red, 0..65535", and on a second line what is written when the text warns.
std::string fieldToolTip(int stat, const std::string& text);

// Told when what a view shows has changed. Called before each message box an action shows and
// once more when it ends, so that the window never stands behind a message in a stale state.
class SessionObserver {
 public:
  // Which parts changed; a view may redraw all of them on every call.
  enum Part : unsigned {
    pathPart = 1,     // pathText
    fieldsPart = 2,   // any field's text (and so its tint and tooltip)
    pendingPart = 4,  // the tints, tooltips and pendingLines (also after a load or a patch)
    historyPart = 8,  // historyLines
  };
  virtual void changed(unsigned parts) = 0;
  // "patch rom" is writing, or showing the outcome of a write: the window disables the button
  // from the first call to the second (and, if the button had the focus, gives it back after).
  virtual void patchRunning(bool running) = 0;

 protected:
  ~SessionObserver() = default;
};

// The shell a command the messages suggest is quoted for: the one users of the system type into.
enum class CommandShell {
  posix,  // sh, bash, zsh: 'single quotes'
  cmd,    // Windows' cmd (and PowerShell for a path): "double quotes"
};

struct SessionOptions {
  // The folder the open dialog starts in while the path field is empty: the program's own, with
  // its trailing separator.
  FileName programFolder;
  // Where restore points go; the environment's folder ($XDG_STATE_HOME/zentrax) when not given.
  std::optional<RestorePointStore> store;
  // How the commands in messages are quoted; the Windows program says cmd.
  CommandShell shell = CommandShell::posix;
};

class EditorSession {
 public:
  // dialogs and io must outlive the session.
  EditorSession(EditorDialogs& dialogs, SessionOptions options, FileIo& io);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // The view to tell about changes; none at first. The session does not own it.
  void setObserver(SessionObserver* observer);

  // ---- Actions. Each runs to its end, showing its messages through the dialogs. ----

  // "view": asks for a file (starting at the path field's file) and loads it as loadFile does.
  ActionStatus load();
  // Loads path: the path field names it whatever happens next; the file is read whole (up to
  // kMaxRomFileSize), identified and decoded into the fields. A failed or unknown load leaves
  // nothing loaded. Also what a file given on the command line or dropped on the window runs.
  ActionStatus loadFile(const FileName& path);
  // "patch rom": writes the pending edits into the loaded file, in place, with a restore point.
  // Refused when nothing is loaded, when the path names no non-empty file, or when it names a
  // file other than the one loaded (by identity, not by name). Under the file's lock the stats
  // are read again: a stat another program changed keeps its new value unless it was edited
  // here too, to a third value; then nothing is written and the conflicts are listed.
  ActionStatus patchRom();
  // "save patch as…": asks for a name and writes an IPS (".ips"), UPS (".ups") or BPS patch of the
  // pending edits against the file on disk, with the merge and conflict rule of patchRom; the ROM
  // is left alone. Never writes over the ROM (by any name) nor a file the user may not write.
  ActionStatus savePatch();
  // "export stats…": asks for a name and writes the fields' values as a stats document (CSV for
  // ".csv", else JSON). Refused when nothing is loaded.
  ActionStatus exportStats();
  // "import stats…": asks for a stats document (JSON or CSV) or an IPS/BPS/UPS patch. A document's
  // values go into the fields; a patch is applied to the loaded file in memory and the fields
  // take the stats it would give, with a line in the panel saying how many bytes it changes
  // outside the stats (those are not applied). Nothing is written until "patch rom".
  ActionStatus importStats();
  // "undo last patch": reverts the newest restore point of the loaded file not yet undone,
  // whichever program recorded it, as zentrax-stats undo does without --force (a stat changed
  // since refuses it, and the message gives the command that forces it, quoted for a shell);
  // then the fields show the file as after a load. Refused like patchRom when the path names
  // no file, no recognised file is loaded, or another file is in its place.
  ActionStatus undoLastPatch();

  // The user changed a value field's text (typing, pasting, stepping). Updates the pending edits
  // and tells the observer (pendingPart only: the view already shows the text).
  void setFieldText(int stat, std::string text);

  // ---- What the window shows. ----

  SessionState state() const;
  // The path field's text: the last file a load was asked for, failed or not; empty at start.
  const FileName& path() const;
  // The same, for showing: UTF-8, with bytes that are not UTF-8 shown as U+FFFD.
  std::string pathText() const;
  // Value field of stat (position in kStats, which is also kStatSlots' order).
  FieldView field(int stat) const;
  const std::string& fieldText(int stat) const;
  // The pending-edits panel: conflicts, then edits ("name: file 12, field 300 -> writes 44
  // (does not fit 0..255)"), then the imported patch's note; texts quoted up to kMaxQuotedChars.
  std::vector<std::string> pendingLines() const;
  // The restore-point list of the path's file, newest first, as of the last action.
  std::vector<std::string> historyLines() const;

  // ---- What the session holds, for views and tests that look closer. ----

  // The stats the loaded file held at the load or after the last patch; none unless loaded.
  const std::optional<StatValues>& loadedValues() const;
  // The name the loaded file was loaded by; empty unless loaded.
  const FileName& loadedPath() const;
  // The layout of the last recognised image; zero before the first.
  const StatLayout& layout() const;
  // The content of the last file read (kept, as the window always has, across a failed open or
  // an empty file); none before the first and after a file too large.
  const std::optional<RomImage>& heldImage() const;
  // Every pending edit, in kStats order (none unless loaded).
  std::vector<PendingEdit> pendingEdits() const;
  // The conflicts of the last patch or save patch that refused; cleared when resolved.
  const std::vector<Conflict>& conflicts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where the open dialog starts for the path in the path field: the folder before its last
// separator (the root itself for a file in the root) and the name after it, or no folder and the
// whole path as the name when it holds no separator. The name is empty when it is not a usable
// file name (empty, "." or "..", control characters, a separator).
struct DialogStart {
  FileName folder;
  FileName name;
};
DialogStart dialogStart(const FileName& path);

// The text a value field shows after steps arrow steps (negative: down) from text: the text read
// as a field value, held to the stat's range, moved and held again; "abc" steps up to "1", "300"
// in a byte field down to "254".
std::string stepFieldText(const std::string& text, int stat, int steps);
// The same for a field whose range is 0..max.
std::string stepWithin(const std::string& text, std::uint32_t max, int steps);

// One word of a command as a shell takes it, bare when it needs no quotes: for a POSIX shell
// 'it'\''s' style; for cmd in double quotes, which no Windows file name holds.
std::string shellQuoted(const std::string& word, CommandShell shell = CommandShell::posix);

}  // namespace zentrax::editor
