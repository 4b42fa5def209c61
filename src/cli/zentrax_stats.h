// zentrax-stats: shows, edits, exports, imports and compares the car stats of a Zentrax image,
// and writes IPS, BPS or UPS patches instead of editing in place.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "io/file_io.h"

namespace zentrax {

// Runs the tool. args are the command-line arguments WITHOUT the program name (argv[1] onwards).
// Results go to out; every failure is one line on err, as are warnings. Every file, the ROM
// and the files written, is opened through io. Returns the exit status (ExitCode in
// status_text.h). A command whose results cannot be written to out fails with kExitOutputFailed.
int runZentraxStats(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                    FileIo& io);
// The same, with "import ROM -" reading its document from in instead of standard input.
int runZentraxStats(std::vector<std::string> args, std::istream& in, std::ostream& out,
                    std::ostream& err, FileIo& io);

// What the program returns when out could not be written because its reader has gone (a pipe
// into "head -1"); the entry point then ends as other tools do, by SIGPIPE.
inline constexpr int kExitReaderGone = 128 + 13;
// The same, told by outputReaderGone whether a failed out is a pipe nobody reads any more: that
// ends the tool quietly with kExitReaderGone instead of a message and kExitOutputFailed.
int runZentraxStats(std::vector<std::string> args, std::istream& in, std::ostream& out,
                    std::ostream& err, FileIo& io, bool (*outputReaderGone)());

}  // namespace zentrax
