/*
 * Formats the restore-point list the window shows and runs the undo button. Undo asks
 * undoRestorePoint to undo a restore point of the file the path field names, then turns each
 * outcome into a message box. Only a successful undo reloads the file, which resets the fields and
 * edits and refreshes the history. A failed write refreshes only the history, and every other
 * refusal leaves the window as it was.
 */
#include "editor/history_action.h"

#include <QFile>

#include "editor/controls.h"
#include "editor/load_action.h"
#include "editor/patch_action.h"
#include "editor/rom_messages.h"
#include "io/rom_stats.h"

namespace zentrax::editor {
namespace {

QString nameOf(int stat) {
  return QString::fromStdString(statName(stat));
}

// "2026-12-12T13:37:39Z" reads as "2026-12-12 13:37:39 UTC".
QString timeOf(const std::string& iso) {
  QString time = QString::fromStdString(iso);
  // Only the exact 20-character form, with 'T' at index 10 and a trailing 'Z', is rewritten; any
  // other text is shown as it came.
  if (time.size() == 20 && time[10] == u'T' && time.endsWith(u'Z')) {
    time[10] = u' ';
    time.chop(1);
    time += QStringLiteral(" UTC");
  }
  return time;
}

// One line per conflicting stat, listing every value it could have held joined by "or", then the
// command that forces the undo anyway.
EditorMessage conflictMessage(const UndoResult& undo, const QString& path) {
  QStringList lines{QStringLiteral("the file changed since restore point %1; nothing was written:")
                        .arg(undo.undonePoint)};
  for (const StatConflict& conflict : undo.conflicts) {
    QStringList expected;
    for (std::uint32_t value : conflict.expected) expected << QString::number(value);
    // The two-string arg fills %1 and %2 in one pass, so a stat name that contains a marker is not
    // substituted again; the number then fills %3.
    lines << QStringLiteral("  %1: expected %2, found %3")
                 .arg(nameOf(conflict.stat), expected.join(QStringLiteral(" or ")))
                 .arg(conflict.found);
  }
  lines << QStringLiteral("zentrax-stats undo \"%1\" --force writes the values from before anyway")
               .arg(path);
  return {QStringLiteral("error"), lines.join(u'\n')};
}

EditorMessage damagedMessage(const UndoResult& undo) {
  QStringList lines{QStringLiteral("the restore-point journal is damaged; nothing was written:")};
  for (const JournalDamage& d : undo.damage) {
    // Each damage entry becomes one line: file, line number, then reason.
    lines << QStringLiteral("  %1:%2: %3")
                 .arg(QString::fromStdString(d.file))
                 .arg(d.line)
                 .arg(QString::fromStdString(d.reason));
  }
  return {QStringLiteral("error"), lines.join(u'\n')};
}

EditorMessage differentFileMessage(const UndoResult& undo, const QString& path) {
  // A recorded replaced journal means the file at this path is not the one the points were made
  // on; the message then names that journal.
  if (!undo.replacedJournal.empty()) {
    return {QStringLiteral("error"),
            QStringLiteral("the restore points of %1 were made on another file (the file at this "
                           "path was replaced since; their journal is %2); nothing was written\n"
                           "zentrax-stats undo \"%1\" --force undoes restore point %3 of that "
                           "file onto this one anyway")
                .arg(path, QString::fromStdString(undo.replacedJournal))
                .arg(undo.undonePoint)};
  }
  return {QStringLiteral("error"),
          QStringLiteral("%1 is not the file restore point %2 was made on; nothing was written\n"
                         "zentrax-stats undo \"%1\" --force writes the values from before anyway")
              .arg(path)
              .arg(undo.undonePoint)};
}

EditorMessage undoneMessage(const UndoResult& undo) {
  QStringList lines{QStringLiteral("undid restore point %1").arg(undo.undonePoint)};
  // Lists every stat the undo wrote, each with its value before and after.
  for (const StatChange& change : undo.write.changes) {
    lines << QStringLiteral("  %1: %2 -> %3")
                 .arg(nameOf(change.stat))
                 .arg(change.before)
                 .arg(change.after);
  }
  return {QStringLiteral("attention"), lines.join(u'\n')};
}

void show(EditorDialogs& dialogs, const EditorMessage& message) {
  dialogs.message(message.title, message.text);
}

}  // namespace

// For each point, in the order given, builds a heading with number, time, program and kind. It
// adds the point an undo reversed, any state other than complete, and any later point that undid
// it. The point's stat changes follow.
QStringList historyLines(const std::vector<RestorePoint>& newestFirst) {
  QStringList lines;
  for (const RestorePoint& point : newestFirst) {
    QString heading = QStringLiteral("%1  %2  %3  %4")
                          .arg(point.number)
                          .arg(timeOf(point.time), QString::fromStdString(point.program),
                               QString::fromUtf8(pointKindName(point.kind)));
    if (point.kind == PointKind::undo) heading += QStringLiteral(" of %1").arg(point.undoes);
    if (point.state != PointState::complete) {
      heading += QStringLiteral("  (%1)").arg(QString::fromUtf8(pointStateName(point.state)));
    }
    // undoneBy searches the whole list passed in; 0 means no point in that list undid this one.
    if (const int by = undoneBy(newestFirst, point.number); by != 0) {
      heading += QStringLiteral("  (undone by %1)").arg(by);
    }
    lines << heading;
    // A point of all 60 stats would fill the panel: its first few, and how many more
    // (zentrax-stats history lists them all).
    constexpr std::size_t kShownChanges = 6;
    // Seven or fewer changes are all shown. More than seven show six plus a count, so the count
    // line never stands for a single stat: 7 changes show 7 lines, while 8 show 6 and "and 2 more
    // stats".
    const std::size_t shown =
        point.changes.size() <= kShownChanges + 1 ? point.changes.size() : kShownChanges;
    for (std::size_t i = 0; i < shown; ++i) {
      const StatChange& change = point.changes[i];
      lines << QStringLiteral("    %1: %2 -> %3")
                   .arg(nameOf(change.stat))
                   .arg(change.before)
                   .arg(change.after);
    }
    if (shown < point.changes.size()) {
      lines << QStringLiteral("    and %1 more stats").arg(point.changes.size() - shown);
    }
  }
  return lines;
}

void runUndoAction(const EditorContext& context) {
  const QString path = context.view.text(kPathField);
  // When namesNonEmptyFile refuses the path, the no-path message shows and nothing is undone.
  if (!namesNonEmptyFile(path, context.io)) {
    show(context.dialogs, noPathMessage());
    return;
  }
  UndoOptions options;
  // The program name undoRestorePoint is given; history headings show each point's program.
  options.program = kEditorProgram;
  const UndoResult undo =
      undoRestorePoint(QFile::encodeName(path).toStdString(), options, context.io);
  switch (undo.status) {
    case UndoResult::Status::nothingToUndo:
      show(context.dialogs, {QStringLiteral("attention"), QStringLiteral("nothing to undo")});
      return;
    case UndoResult::Status::conflict:
      show(context.dialogs, conflictMessage(undo, path));
      return;
    case UndoResult::Status::damaged:
      show(context.dialogs, damagedMessage(undo));
      return;
    case UndoResult::Status::differentFile:
      show(context.dialogs, differentFileMessage(undo, path));
      return;
    case UndoResult::Status::failed:
      // The history is redrawn before the modal message, so it is already current while the box is
      // open.
      context.view.historyChanged();
      show(context.dialogs, failedWriteMessage(undo.write));
      return;
    case UndoResult::Status::undone:
      break;
  }
  // The fields show what the file now holds, and the edits made on top of it are gone, as after
  // a load; the load refreshes the history too.
  loadRomFile(context, path);
  // Shown after the reload, so the box opens over fields that already hold the undone values.
  show(context.dialogs, undoneMessage(undo));
  // A second box follows only when incompletePointMessage returns a title; an empty title means
  // there is nothing to add.
  if (const EditorMessage note = incompletePointMessage(undo.write); !note.title.isEmpty()) {
    show(context.dialogs, note);
  }
}

}  // namespace zentrax::editor
