// What the tool says, and with which exit status it ends, for each outcome of a file operation.
#pragma once

#include <string>

#include "io/locked_file.h"

namespace zentrax {

// Exit statuses of zentrax-stats. diff keeps the convention of diff(1) instead: 0 equal,
// 1 different, 2 for any trouble. What each means for the user is in status_text.cpp, next to
// the messages, and the help's footer is made from there.
enum ExitCode : int {
  kExitOk = 0,
  kExitDiffer = 1,         // diff only: the images' stats differ
  kExitUsage = 2,          // unknown command or stat, bad argument, rejected import document
  kExitUnreadable = 3,     // the file is missing, not a file, not readable or not openable
  kExitBusy = 4,           // another process holds the file's lock
  kExitNotRecognised = 5,  // not the known revision, or too short to hold every table
  kExitWriteFailed = 6,    // a write, the flush to disk or the close failed
  kExitOutputFailed = 7,   // a patch, an exported document or standard output could not be written
  kExitConflict = 8,  // undo: stats changed since the restore point, or the file is another one
                      // than the point was made on; nothing was written
  // the journal holds records that cannot be read, or a file of it was refused (not a regular
  // file of the user's own, other names, too large, its point numbers used up)
  kExitDamagedHistory = 9,
};

// The user's message for a result, followed by the system's reason where it adds one.
std::string describe(const FileResult& result);
int exitCodeFor(FileStatus status);
// The message for a status, without the system's reason.
const char* messageFor(FileStatus status);
// False for a value outside the FileStatus enum.
bool hasMessage(FileStatus status);

// The help's lines on exit statuses, each ending in a newline except the last.
std::string exitStatusHelp();

}  // namespace zentrax
