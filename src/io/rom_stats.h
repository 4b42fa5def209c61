// The stats of a ROM file on disk: read, and written in place, each as one sequence under the
// file's lock. The editor's patch and zentrax-stats' set and import all write through here.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "io/file_io.h"
#include "io/locked_file.h"
#include "stats/stat_layout.h"

namespace zentrax {

struct RomStats {
  StatLayout layout;
  StatValues values{};
};

// Opens the file under a shared lock, checks its signature and reads its stats: a few hundred
// bytes around the tables, never the whole file.
FileResult readRomStats(const std::string& path, RomStats& stats, FileIo& io = systemFileIo());

// What to store: the selected values.
struct StatsWrite {
  StatValues values{};
  StatSelection selection;
};

// Given the stats as the locked file holds them, what to write; nothing to write the file as it
// is.
using WriteDecision = std::function<std::optional<StatsWrite>(const RomStats& onDisk)>;

// Opens the file for reading and writing under an exclusive lock (never creating it), checks its
// signature, reads its stats, asks decide what to write, writes one range per table, flushes
// and closes. ok only when all of that succeeded. The file is never lengthened: one too short
// for the tables is tooShort, with nothing written.
FileResult writeRomStats(const std::string& path, const WriteDecision& decide,
                         FileIo& io = systemFileIo());

// writeRomStats for fixed values.
FileResult patchRom(const std::string& path, const StatValues& values,
                    const StatSelection& selection = kAllStats, FileIo& io = systemFileIo());

}  // namespace zentrax
