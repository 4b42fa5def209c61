#include "cli/commands.h"

#include <filesystem>
#include <optional>

#include "cli/status_text.h"
#include "cli/text_output.h"
#include "document/stats_csv.h"
#include "document/stats_document.h"
#include "io/replace_file.h"
#include "io/rom_stats.h"
#include "patch/stats_patch.h"
#include "stats/dump.h"
#include "stats/field_text.h"
#include "stats/stat_layout.h"

namespace zentrax {

int Console::usage(const std::string& message) {
  err << kProgram << ": " << message << "\n";
  return kExitUsage;
}

int Console::fail(const std::string& path, const FileResult& result) {
  err << kProgram << ": " << path << ": " << describe(result) << "\n";
  return exitCodeFor(result.status);
}

void Console::warn(const std::string& message) {
  err << kProgram << ": warning: " << message << "\n";
}

void noteShift(const std::string& path, const StatLayout& layout, Console& console) {
  const std::string shift = describeShift(layout);
  if (!shift.empty()) console.err << kProgram << ": " << path << ": recognised" << shift << "\n";
}

namespace {

struct PatchTarget {
  PatchFormat format;
  std::string path;
};

// The patch to write instead of editing in place, if any; kExitOk, or the usage error.
int patchTarget(const PatchOptions& options, Console& console, std::optional<PatchTarget>& target) {
  if (!options.ips.empty() && !options.bps.empty()) {
    return console.usage("--ips and --bps cannot be used together");
  }
  if (!options.ips.empty()) target = PatchTarget{PatchFormat::ips, options.ips};
  if (!options.bps.empty()) target = PatchTarget{PatchFormat::bps, options.bps};
  return kExitOk;
}

// True, after saying so, when writing output would replace the ROM itself.
bool wouldReplace(const std::string& rom, const std::string& output, Console& console) {
  std::error_code ec;
  if (!std::filesystem::equivalent(rom, output, ec)) return false;
  console.usage(output + ": is the ROM itself; it must not be overwritten");
  return true;
}

void printChanges(const StatValues& old, const StatValues& wanted, const StatSelection& selection,
                  bool onlyChanged, std::ostream& out) {
  for (int i = 0; i < kStatCount; ++i) {
    if (!selection[i] || (onlyChanged && old[i] == wanted[i])) continue;
    out << statName(i) << ": " << old[i] << " -> " << wanted[i] << "\n";
  }
}

// Writes the patch that stores the selected values, leaving the ROM as it is. Prints the
// changes, then what became of the patch.
int storeAsPatch(const std::string& rom, const StatValues& wanted, const StatSelection& selection,
                 const PatchTarget& patch, bool onlyChanged, Console& console) {
  RomImage image;
  if (FileResult r = readWholeFile(rom, image, console.io); !r.ok()) return console.fail(rom, r);
  const std::optional<StatLayout> layout = identify(image);
  if (!layout) return console.fail(rom, {FileStatus::notRecognised, 0});
  const Patch made = makeStatsPatch(image, *layout, wanted, selection, patch.format);
  if (made.status == PatchStatus::sizeMismatch) return console.fail(rom, {FileStatus::tooShort, 0});
  if (made.status == PatchStatus::offsetTooLarge) {
    return console.usage(rom +
                         ": a change lies past offset 0xFFFFFF, which IPS cannot reach; use --bps");
  }
  std::string note;
  if (made.status == PatchStatus::noChange) {
    note = "no byte changes; " + patch.path + " not written\n";
  } else {
    if (FileResult r = replaceFile(patch.path, made.bytes, console.io); !r.ok()) {
      return console.fail(patch.path, r);
    }
    note = "wrote " + std::string(patch.format == PatchFormat::ips ? "IPS" : "BPS") + " patch " +
           patch.path + " (" + std::to_string(made.bytes.size()) + " bytes); " + rom +
           " left unchanged\n";
  }
  noteShift(rom, *layout, console);
  printChanges(decode(image, *layout), wanted, selection, onlyChanged, console.out);
  console.out << note;
  return kExitOk;
}

// Stores the selected values, in place or as a patch. Prints old -> new for every selected
// stat, or only for those that change.
int store(const std::string& rom, const StatValues& wanted, const StatSelection& selection,
          const std::optional<PatchTarget>& patch, bool onlyChanged, Console& console) {
  if (patch) return storeAsPatch(rom, wanted, selection, *patch, onlyChanged, console);
  // The lock is held from reading the old values to the close, so no other program's write can
  // come in between.
  StatValues old{};
  StatLayout layout;
  const FileResult written = writeRomStats(
      rom,
      [&](const RomStats& onDisk) {
        old = onDisk.values;
        layout = onDisk.layout;
        return StatsWrite{wanted, selection};
      },
      console.io);
  if (!written.ok()) return console.fail(rom, written);
  noteShift(rom, layout, console);
  printChanges(old, wanted, selection, onlyChanged, console.out);
  return kExitOk;
}

// The document as JSON or CSV: by its name, else by its content when the name says nothing.
ImportedStats parseDocument(const std::string& name, std::string_view text) {
  return documentFormatOf(name, text) == DocumentFormat::csv ? parseStatsCsv(text)
                                                             : parseStatsDocument(text);
}

StatSelection differing(const StatValues& base, const StatValues& values) {
  StatSelection selection;
  for (int i = 0; i < kStatCount; ++i) selection[i] = base[i] != values[i];
  return selection;
}

}  // namespace

int runShow(const ShowOptions& options, Console& console) {
  RomStats stats;
  if (FileResult r = readRomStats(options.rom, stats, console.io); !r.ok()) {
    return console.fail(options.rom, r);
  }
  console.out << (options.json ? statsJson(stats.values) : statTable(stats.values));
  return kExitOk;
}

int runSet(const SetOptions& options, Console& console) {
  std::optional<PatchTarget> patch;
  if (int status = patchTarget(options.patch, console, patch); status != kExitOk) return status;
  // Every argument is checked before the file is opened, so a typo writes nothing.
  StatValues wanted{};
  StatSelection selection;
  std::vector<std::string> cuts;
  for (const std::string& assignment : options.assignments) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      return console.usage("bad argument \"" + assignment + "\": expected NAME=VALUE");
    }
    const std::string name = assignment.substr(0, equals);
    const std::optional<int> found = findStat(name);
    if (!found) {
      return console.usage("unknown stat \"" + name + "\" (see: " + kProgram + " set --help)");
    }
    const int i = *found;
    if (selection[i]) return console.usage("stat " + name + " is given twice");
    const std::int64_t value = FieldText::parse(std::string_view(assignment).substr(equals + 1));
    const std::uint32_t cut = cutToSlot(value, i);
    if (cut != value) {
      cuts.push_back(name + ": " + std::to_string(value) + " does not fit 0.." +
                     std::to_string(slotMax(i)) + "; " + std::to_string(cut) + " is written");
    }
    wanted[i] = cut;
    selection.set(static_cast<std::size_t>(i));
  }
  if (patch && wouldReplace(options.rom, patch->path, console)) return kExitUsage;
  for (const std::string& cut : cuts) console.warn(cut);
  return store(options.rom, wanted, selection, patch, false, console);
}

int runExport(const ExportOptions& options, Console& console) {
  if (!options.output.empty() && wouldReplace(options.rom, options.output, console)) {
    return kExitUsage;
  }
  RomStats stats;
  if (FileResult r = readRomStats(options.rom, stats, console.io); !r.ok()) {
    return console.fail(options.rom, r);
  }
  StatSelection selection = kAllStats;
  if (!options.changedFrom.empty()) {
    RomStats base;
    if (FileResult r = readRomStats(options.changedFrom, base, console.io); !r.ok()) {
      return console.fail(options.changedFrom, r);
    }
    selection = differing(base.values, stats.values);
  }
  const std::string document = options.format == "csv" ? statsCsv(stats.values, selection)
                                                       : statsDocument(stats.values, selection);
  if (options.output.empty()) {
    console.out << document;
    return kExitOk;
  }
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
  if (FileResult r = replaceFile(options.output, bytes, console.io); !r.ok()) {
    return console.fail(options.output, r);
  }
  return kExitOk;
}

int runImport(const ImportOptions& options, Console& console) {
  std::optional<PatchTarget> patch;
  if (int status = patchTarget(options.patch, console, patch); status != kExitOk) return status;
  if (patch && wouldReplace(options.rom, patch->path, console)) return kExitUsage;
  RomImage text;
  if (FileResult r = readWholeFile(options.document, text, console.io); !r.ok()) {
    return console.fail(options.document, r);
  }
  const ImportedStats imported = parseDocument(
      options.document, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!imported.ok)
    return console.usage(options.document + ": " + imported.error + "; nothing written");
  return store(options.rom, imported.values, imported.selection, patch, true, console);
}

}  // namespace zentrax
