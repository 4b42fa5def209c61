// The commands of zentrax-stats, one function each, on options the command line has filled in.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/locked_file.h"
#include "io/rom_image.h"
#include "io/rom_stats.h"
#include "stats/stat_layout.h"

namespace zentrax {

inline constexpr const char* kProgram = "zentrax-stats";
// The project's version, from the build.
inline constexpr const char* kVersion = ZENTRAX_VERSION;

// Where a command writes and reads: results to out, failures and warnings as lines on err.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  FileIo& io;
  // Set once the command has changed the ROM, so that a later failure can say so.
  bool romChanged = false;
  // out is the process's standard output, which may be one of the files a command reads.
  bool outIsStandardOutput = false;

  // Says what is wrong with the command line; returns kExitUsage.
  int usage(const std::string& message);
  // Says what became of path; returns the result's exit status.
  int fail(const std::string& path, const FileResult& result);
  // Says what became of an output the command writes (a patch, a document); returns
  // kExitOutputFailed whatever the status, so that it is never taken for a missing input.
  int failOutput(const std::string& path, const FileResult& result);
  void warn(const std::string& message);
  // Refuses to run a command whose standard output is one of the files it reads, as cat does:
  // "show ROM >> ROM" would write into ROM. kExitOk, or kExitOutputFailed after saying so.
  int refuseOutputIntoInput(const std::vector<std::string>& inputs);
};

// The name that stands for standard input or output.
inline constexpr const char* kStandardStream = "-";

// The largest image read from standard input or a pipe: no cartridge image comes near it.
inline constexpr std::uint64_t kMaxStreamedImageSize = 16 * 1024 * 1024;

// How a path is named in messages: "standard input" for "-".
std::string inputName(const std::string& path);

// Reads an image and its stats: a file under its lock, standard input for "-", or a pipe or FIFO.
FileResult readImage(const std::string& path, RomImage& image, RomStats& stats, Console& console);

// Reads a whole input: a file, standard input for "-", or a pipe or FIFO the path names (as
// "<(command)" gives one), at most limit bytes; a larger one is tooLarge, an empty one empty.
FileResult readInput(const std::string& path, std::vector<std::uint8_t>& bytes, Console& console,
                     std::uint64_t limit);

// --ips, --bps and --ups of set and import: at most one of them names the patch to write.
struct PatchOptions {
  std::string ips;
  std::string bps;
  std::string ups;
};

struct ShowOptions {
  std::string rom;
  bool json = false;
};

struct SetOptions {
  std::string rom;
  std::vector<std::string> assignments;  // STAT=VALUE
  PatchOptions patch;
  bool noRestorePoint = false;
  bool quiet = false;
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
  bool quiet = false;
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
  bool quiet = false;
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
