// The commands of zentrax-stats, one function each, on options the command line has filled in.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/locked_file.h"
#include "stats/stat_layout.h"

namespace zentrax {

inline constexpr const char* kProgram = "zentrax-stats";

// Where a command writes and reads: results to out, failures and warnings as lines on err.
struct Console {
  std::ostream& out;
  std::ostream& err;
  FileIo& io;

  // Says what is wrong with the command line; returns kExitUsage.
  int usage(const std::string& message);
  // Says what became of path; returns the result's exit status.
  int fail(const std::string& path, const FileResult& result);
  void warn(const std::string& message);
};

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
};

struct ExportOptions {
  std::string rom;
  std::string output;           // empty for standard output
  std::string format = "json";  // "json" or "csv"
  std::string changedFrom;      // a base image: only the stats that differ from it, when given
};

struct ImportOptions {
  std::string rom;
  std::string document;
  PatchOptions patch;
};

struct InfoOptions {
  std::string rom;
  bool json = false;
};

struct DiffOptions {
  std::string first;
  std::string second;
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

}  // namespace zentrax
