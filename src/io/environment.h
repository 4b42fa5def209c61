// What the process was started with and the tools must judge before they write: where standard
// output goes, and where restore points go by the environment.
#pragma once

#include <string>

#include "io/file_io.h"

namespace zentrax {

// The file an input names, by its identity: standard input for "-", else the file at the path,
// links followed (/dev/stdin and /dev/fd/N reach the file the descriptor has open). Unknown when
// it is no regular file (a terminal, a pipe): nothing can be written into such an input.
FileIdentity inputIdentity(const std::string& input, FileIo& io);

// Whether standard output is the input: the same regular file, by its identity, as
// "tool FILE >> FILE" or "tool - < FILE >> FILE" makes it. Writing there would write into a file
// the command reads.
bool standardOutputIs(const std::string& input, FileIo& io);

// Where restore points go by XDG_STATE_HOME and HOME, and what is wrong with either when it is
// set but not an absolute path: "restore points go to /home/u/.local/state/zentrax;
// XDG_STATE_HOME ("state") is ignored: not an absolute path", or "XDG_STATE_HOME ("state") is
// not an absolute path and HOME is not set".
std::string describeStateFolder();

// Where restore points go, as the help says it: "$XDG_STATE_HOME/zentrax/ (~/.local/state/zentrax/
// when unset)", "%LOCALAPPDATA%\\zentrax\\".
const char* stateFolderHelp();

}  // namespace zentrax
