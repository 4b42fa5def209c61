/*
 * Turns each FileStatus into three things: the user's message, the exit status, and whether the
 * system's reason is added to the message. All of these come from one table, and textFor reads its
 * rows by the status's numeric value. A second table, ordered by exit code, gives each code's
 * meaning for the help. exitStatusHelp wraps those meanings into the help's lines, with diff's own
 * codes on a last line. Static asserts check both tables while the code is compiled.
 */
#include "cli/status_text.h"

#include <array>
#include <cstring>

namespace zentrax {
namespace {

// One row per outcome. describe adds result.reason to the message only when withReason is true.
struct StatusText {
  FileStatus status;
  const char* message;
  ExitCode exitCode;
  bool withReason;  // whether the system's reason tells the user more than the message does
};

constexpr std::array kStatusTexts{
    StatusText{FileStatus::ok, "done", kExitOk, false},
    StatusText{FileStatus::missing, "no such file", kExitUnreadable, false},
    StatusText{FileStatus::notAFile, "not a regular file", kExitUnreadable, false},
    StatusText{FileStatus::accessDenied, "access denied", kExitUnreadable, true},
    StatusText{FileStatus::busy, "the file is busy: another program is using it", kExitBusy, false},
    StatusText{FileStatus::openFailed, "cannot open the file", kExitUnreadable, true},
    StatusText{FileStatus::empty, "the file is empty", kExitUnreadable, false},
    StatusText{FileStatus::tooLarge, "the file is too large to be a cartridge image",
               kExitUnreadable, false},
    StatusText{FileStatus::outOfMemory, "not enough memory to read the file", kExitUnreadable,
               false},
    StatusText{FileStatus::readFailed, "cannot read the file", kExitUnreadable, true},
    StatusText{FileStatus::tooShort, "the file is too short to hold every stat table",
               kExitNotRecognised, false},
    StatusText{FileStatus::notRecognised, "not a recognised Zentrax image", kExitNotRecognised,
               false},
    StatusText{FileStatus::writeFailed, "write failed", kExitWriteFailed, true},
    StatusText{FileStatus::flushFailed, "cannot flush the written bytes to disk", kExitWriteFailed,
               true},
    StatusText{FileStatus::closeFailed, "closing the file failed", kExitWriteFailed, true},
    StatusText{FileStatus::restorePointFailed,
               "cannot record the restore point; nothing was written", kExitWriteFailed, true},
    StatusText{FileStatus::replacedWhileWriting,
               "the file was replaced while it was written; the change went into the replaced copy",
               kExitWriteFailed, false},
    StatusText{FileStatus::sameAsInput,
               "the output is the same file as an input; nothing was written", kExitOutputFailed,
               false},
};

// textFor finds a row by its position, so the table must hold the statuses in the enum's order.
// This assert is evaluated at compile time.
static_assert(oneRowPerStatusInOrder(kStatusTexts));

// Precondition: status must be one of the enum's values (see hasMessage). std::array's operator[]
// does not check the index.
const StatusText& textFor(FileStatus status) {
  return kStatusTexts[static_cast<std::size_t>(status)];
}

struct ExitCodeText {
  ExitCode code;
  const char* meaning;  // empty for a status only diff uses
};

// Indexed by exit code. kExitDiffer has an empty meaning, so the list skips it; diff's codes get
// their own line instead.
constexpr std::array kExitCodeTexts{
    ExitCodeText{kExitOk, "done"},
    ExitCodeText{kExitDiffer, ""},
    ExitCodeText{kExitUsage, "bad usage or rejected document"},
    ExitCodeText{kExitUnreadable, "file missing or unreadable"},
    ExitCodeText{kExitBusy, "file busy"},
    ExitCodeText{kExitNotRecognised, "not a recognised image or too short"},
    ExitCodeText{kExitWriteFailed, "write failed"},
    ExitCodeText{kExitOutputFailed, "output failed"},
    ExitCodeText{kExitConflict, "undo refused: the file changed since the restore point"},
    ExitCodeText{kExitDamagedHistory, "damaged or refused restore-point journal"},
};

// True when each row's code equals its position; for example, row 3 must hold kExitUnreadable,
// which is 3.
constexpr bool inCodeOrder() {
  for (std::size_t i = 0; i < kExitCodeTexts.size(); ++i) {
    if (static_cast<std::size_t>(kExitCodeTexts[i].code) != i) return false;
  }
  return true;
}
static_assert(inCodeOrder());
// Together with the order check, this means every code from 0 through kExitDamagedHistory has
// exactly one row.
static_assert(kExitCodeTexts.size() == kExitDamagedHistory + 1);

// Appends words to lines no wider than the help's text.
void appendWrapped(std::string& lines, std::string& line, const std::string& word) {
  constexpr std::size_t kWidth = 79;
  // A word goes onto a fresh line only when the current line is not empty. So a word longer than
  // 79 still stays whole on its own line, and no empty line is ever produced.
  if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
    lines += line + "\n";
    line.clear();
  }
  if (!line.empty()) line += ' ';
  line += word;
}

}  // namespace

std::string describe(const FileResult& result) {
  const StatusText& text = textFor(result.status);
  std::string message = text.message;
  // For example, accessDenied with the reason "Permission denied" gives "access denied: Permission
  // denied". Without withReason, or with an empty reason, only the bare message is returned.
  if (text.withReason && !result.reason.empty()) message += ": " + result.reason;
  return message;
}

const char* messageFor(FileStatus status) {
  return textFor(status).message;
}

int exitCodeFor(FileStatus status) {
  return textFor(status).exitCode;
}

bool hasMessage(FileStatus status) {
  // Compares the numeric value with the number of rows, so any value at or past the row count
  // gives false.
  return static_cast<std::size_t>(status) < kStatusTexts.size();
}

std::string exitStatusHelp() {
  std::string lines;
  std::string line = "Exit status:";
  std::string entry;
  // Each entry is held back until the next one is known. That way every entry but the last ends in
  // a comma, and the last ends in a semicolon.
  for (const ExitCodeText& code : kExitCodeTexts) {
    if (*code.meaning == '\0') continue;
    if (!entry.empty()) appendWrapped(lines, line, entry + ",");
    entry = std::to_string(code.code) + " " + code.meaning;
  }
  appendWrapped(lines, line, entry + ";");
  // Puts the last partial line into lines. The diff line is appended after it without a trailing
  // newline.
  lines += line + "\n";
  // Any trouble is 2 for diff, so that 1 always means "they differ".
  return lines + "diff: " + std::to_string(kExitOk) + " equal, " + std::to_string(kExitDiffer) +
         " different, " + std::to_string(kExitUsage) + " trouble.";
}

}  // namespace zentrax
