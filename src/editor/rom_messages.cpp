/*
 * Turns the outcome of a load, a patch or an output write into the title and text the editor
 * shows. Load and patch messages come from one table, which rowFor indexes by the numeric value of
 * the status. A row's patchReason decides whether the system's reason is added to the patch text,
 * and where. failedWriteMessage builds on these for in-place writes: it names the failed step, or
 * lists the values the file now holds and how to get the old ones back. Refusals and output-file
 * failures have wordings of their own.
 */
#include "editor/rom_messages.h"

#include <QStringList>
#include <array>
#include <cstring>

#include "stats/stat_layout.h"

namespace zentrax::editor {
namespace {

// Wordings shared by several rows; most load failures show kCantRead whatever the actual status.
constexpr const char* kLoadTitle = "Error!";
constexpr const char* kCantRead = "Cant read file";
constexpr const char* kCantOpen = "cant open rom file. file is bussy or not exists";
constexpr const char* kNotTheRom =
    "the file on disk is no longer the Zentrax rom that was loaded; nothing was written";
constexpr const char* kNoMemory = "Programm cant allocate free memory";

// Where patchMessage places result.reason; none drops it even when the result carries one.
enum class Reason {
  none,
  inParentheses,
  // The fixed text stays whole; the reason follows on a line of its own.
  onNextLine,
};

// One status's load and patch wording side by side; the empty load strings of the ok row give
// loadMessage an empty title for success.
struct MessageRow {
  FileStatus status;
  const char* loadTitle;
  const char* loadText;
  const char* patchTitle;
  const char* patchText;
  Reason patchReason;  // where the system's reason goes in the patch's text
};

// One row per status: the load's messages are the fixed ones the user knows; the patch names the
// system's reason where the file may have been left half written.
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

// rowFor does no search, so the row at each position must belong to the status with that value;
// this check is evaluated while compiling.
static_assert(oneRowPerStatusInOrder(kMessages));

// Indexes by the enum's value: the row at position i must be the row of status i.
const MessageRow& rowFor(FileStatus status) {
  return kMessages[static_cast<std::size_t>(status)];
}

QString reasonOf(const FileResult& result) {
  return QString::fromStdString(result.reason);
}

// What went wrong in a write that the rollback may have put right.
QString failedStep(const FileResult& result) {
  // Any status not named below, such as restorePointFailed or readFailed, reads as "writing the
  // rom file failed".
  QString step;
  switch (result.status) {
    case FileStatus::flushFailed:
      step = QStringLiteral("the patched bytes could not be saved to disk");
      break;
    case FileStatus::closeFailed:
      step = QStringLiteral("closing the rom file failed");
      break;
    // Returns at once, so a replaced file's message never carries the system's reason.
    case FileStatus::replacedWhileWriting:
      return QStringLiteral(
          "the rom file was replaced while it was patched; the change went into the replaced "
          "copy");
    default:
      step = QStringLiteral("writing the rom file failed");
      break;
  }
  // For example, writeFailed with reason "No space left on device" gives "writing the rom file
  // failed (No space left on device)"; an empty reason adds nothing.
  if (!result.reason.empty()) step += QStringLiteral(" (%1)").arg(reasonOf(result));
  return step;
}

}  // namespace

QString restorePointFolderNote() {
  const std::filesystem::path folder = RestorePointStore::fromEnvironment().folder();
  // An empty folder is reported as neither variable being set, rather than as an empty path.
  if (folder.empty()) return QStringLiteral("neither XDG_STATE_HOME nor HOME is set");
  return QStringLiteral("restore points go to %1").arg(QString::fromStdString(folder.string()));
}

EditorMessage failedWriteMessage(const WriteOutcome& outcome) {
  const QString title = QStringLiteral("error");
  // Rollback is checked first, so a write that was put back never lists stat values, even if
  // nowHolding has entries.
  if (outcome.rolledBack) {
    return {title,
            failedStep(outcome.result) + QStringLiteral("; the file was put back as it was")};
  }
  if (outcome.result.status == FileStatus::restorePointFailed) {
    // The patch row for restorePointFailed puts the reason in parentheses; the folder note then
    // follows on its own line.
    return {title, patchMessage(outcome.result).text + u'\n' + restorePointFolderNote()};
  }
  // With nothing reported as held, the plain patch message for the status is shown.
  if (outcome.nowHolding.empty()) return patchMessage(outcome.result);
  const bool replaced = outcome.result.status == FileStatus::replacedWhileWriting;
  QStringList lines{failedStep(outcome.result) + QStringLiteral("; the ") +
                    (replaced ? QStringLiteral("replaced copy") : QStringLiteral("file")) +
                    QStringLiteral(" now holds:")};
  // Each stat gets one indented line, for example "  <stat name>: 200".
  for (const auto& [stat, value] : outcome.nowHolding) {
    lines << QStringLiteral("  %1: %2").arg(QString::fromStdString(statName(stat))).arg(value);
  }
  // The undo hint is left out for a replaced copy, where the write went into another file.
  if (!replaced) {
    // A restore point of 0 means none was recorded, so the user is told to restore by hand.
    lines << (outcome.restorePoint != 0
                  ? QStringLiteral("\"undo last patch\" (or zentrax-stats undo) puts back the "
                                   "values from before (restore point %1)")
                        .arg(outcome.restorePoint)
                  : QStringLiteral("no restore point was recorded; put the values back by hand"));
  }
  return {title, lines.join(u'\n')};
}

EditorMessage incompletePointMessage(const WriteOutcome& outcome) {
  // An empty message means there is nothing to tell: either no point was recorded or it was marked
  // complete.
  if (outcome.restorePoint == 0 || outcome.pointComplete) return {};
  return {QStringLiteral("attention"),
          QStringLiteral("restore point %1 could not be marked complete; the list shows it as "
                         "interrupted, and \"undo last patch\" still reverts it")
              .arg(outcome.restorePoint)};
}

EditorMessage outputFailedMessage(const QString& what, const FileResult& result) {
  QString why;
  // The named statuses stop the write before any byte is written, so their text ends with "nothing
  // was written"; every other status uses the default wording, which makes no such claim.
  switch (result.status) {
    case FileStatus::sameAsInput:
      why = QStringLiteral("the chosen file is the rom file itself");
      break;
    case FileStatus::accessDenied:
      why = QStringLiteral("the chosen file is write-protected or its folder may not be written");
      break;
    case FileStatus::notAFile:
      why = QStringLiteral("the chosen name is a folder");
      break;
    case FileStatus::openFailed:
      // noReader gets its own FIFO wording; any other open failure shows the system's reason in
      // parentheses.
      why = result.error == IoError::noReader
                ? QStringLiteral("no program reads from this FIFO")
                : QStringLiteral("it could not be opened (%1)").arg(reasonOf(result));
      break;
    default:
      // A failure part way: a replaced file keeps its old content, a device may have taken some.
      return {QStringLiteral("error"),
              QStringLiteral("cant write the %1: %2")
                  .arg(what, !result.reason.empty() ? reasonOf(result)
                                                    : QStringLiteral("it could not be written"))};
  }
  return {QStringLiteral("error"),
          QStringLiteral("cant write the %1: %2; nothing was written").arg(what, why)};
}

EditorMessage loadMessage(const FileResult& result) {
  // The system's reason is never shown for a load: every failure of one kind reads the same.
  const MessageRow& row = rowFor(result.status);
  return {QString::fromUtf8(row.loadTitle), QString::fromUtf8(row.loadText)};
}

EditorMessage patchMessage(const FileResult& result) {
  const MessageRow& row = rowFor(result.status);
  // For example, status missing with reason "No such file or directory" gives kCantOpen, a line
  // break, then that reason.
  QString text = QString::fromUtf8(row.patchText);
  if (!result.reason.empty()) {
    const QString reason = reasonOf(result);
    // Exactly one of the two conditions can hold; a row with Reason::none leaves the text as it
    // is.
    if (row.patchReason == Reason::inParentheses) text += QStringLiteral(" (%1)").arg(reason);
    if (row.patchReason == Reason::onNextLine) text += u'\n' + reason;
  }
  return {QString::fromUtf8(row.patchTitle), text};
}

EditorMessage noPathMessage() {
  // Shown when a patch is refused before the file is touched.
  return {QStringLiteral("error"),
          QStringLiteral("you didnt set path to rom file, or file size of rom is 0bytes")};
}

EditorMessage notLoadedMessage() {
  return {QStringLiteral("error"),
          QStringLiteral("the file in the path field was not loaded as a Zentrax rom; "
                         "load it with view first, nothing was written")};
}

}  // namespace zentrax::editor
