// The commands of zentrax-stats, one function each, on options the command line has filled in.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/locked_file.h"
#include "stats/stat_layout.h"

namespace zentrax {

inline constexpr const char* kProgram = "zentrax-stats";

// Where restore points go, as the help says it, and why there is no such folder.
#ifdef _WIN32
inline constexpr const char* kStateFolderHelp = "%LOCALAPPDATA%\\zentrax\\";
inline constexpr const char* kNoStateFolder =
    "LOCALAPPDATA is not set and Windows knows no local application data folder";
#else
inline constexpr const char* kStateFolderHelp =
    "$XDG_STATE_HOME/zentrax/ (~/.local/state/zentrax/ when unset)";
inline constexpr const char* kNoStateFolder = "neither XDG_STATE_HOME nor HOME is set";
#endif

// Where a command writes and reads: results to out, failures and warnings as lines on err.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  FileIo& io;
  // Set once the command has changed the ROM, so that a later failure can say so.
  bool romChanged = false;

  // Says what is wrong with the command line; returns kExitUsage.
  int usage(const std::string& message);
  // Says what became of path; returns the result's exit status.
  int fail(const std::string& path, const FileResult& result);
  // Says what became of an output the command writes (a patch, a document); returns
  // kExitOutputFailed whatever the status, so that it is never taken for a missing input.
  int failOutput(const std::string& path, const FileResult& result);
  void warn(const std::string& message);
};

// The name that stands for standard input or output.
inline constexpr const char* kStandardStream = "-";

// --ips and --bps of set and import: at most one of them names the patch to write.
struct PatchOptions {
  std::string ips;
  std::string bps;
};

struct ShowOptions {
  std::string rom;
  bool json = false;
};

struct SetOptions {
  std::string rom;
  std::vector<std::string> assignments;  // NAME=VALUE
  PatchOptions patch;
  bool noRestorePoint = false;
};

struct ExportOptions {
  std::string rom;
  std::string output;           // empty or "-" for standard output
  std::string format = "json";  // "json" or "csv"
  std::string changedFrom;      // a base image: only the stats that differ from it, when given
};

struct ImportOptions {
  std::string rom;
  std::string document;  // "-" for standard input
  PatchOptions patch;
  bool noRestorePoint = false;
};

struct InfoOptions {
  std::string rom;
  bool json = false;
};

struct DiffOptions {
  std::string first;
  std::string second;
};

struct HistoryOptions {
  std::string rom;
};

struct UndoCommandOptions {
  std::string rom;
  bool force = false;
};

int runShow(const ShowOptions& options, Console& console);
int runSet(const SetOptions& options, Console& console);
int runExport(const ExportOptions& options, Console& console);
int runImport(const ImportOptions& options, Console& console);
int runDiff(const DiffOptions& options, Console& console);
int runInfo(const InfoOptions& options, Console& console);

// "ROM: recognised (headerless: every offset 16 bytes earlier)" on err, for a dump whose tables
// do not lie at the iNES offsets; nothing otherwise.
void noteShift(const std::string& path, const StatLayout& layout, Console& console);
int runHistory(const HistoryOptions& options, Console& console);
int runUndo(const UndoCommandOptions& options, Console& console);

}  // namespace zentrax
