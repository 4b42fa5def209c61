/*
 * Implements zentrax-stats. runZentraxStats checks the first word against the command list, builds
 * a CLI11 parser with five subcommands, parses, and passes the parsed values to one method of
 * Tool. Tool does all its printing and file access through the streams and FileIo it was given;
 * each method returns an ExitCode and reports errors on err as "zentrax-stats: ...". set and
 * import share store, which either rewrites the ROM in place under its lock or, with --ips or
 * --bps, leaves the ROM alone and writes a patch. export and patch output refuse a path that is
 * the ROM itself.
 */
#include "cli/zentrax_stats.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "cli/status_text.h"
#include "document/stats_document.h"
#include "io/locked_file.h"
#include "io/replace_file.h"
#include "io/rom_stats.h"
#include "patch/stats_patch.h"
#include "stats/field_text.h"
#include "stats/stat_layout.h"

namespace zentrax {
namespace {

constexpr const char* kProgram = "zentrax-stats";
// Used only to reject an unknown first word before CLI11 runs, so the message can list the
// commands.
constexpr std::string_view kCommands[] = {"show", "set", "export", "import", "diff"};

enum class PatchKind { none, ips, bps };

// kind none means editing the ROM in place; otherwise path names the patch file to write.
struct PatchTarget {
  PatchKind kind = PatchKind::none;
  std::string path;
};

// Holds references to the streams and the FileIo, so the caller must keep them alive for as long
// as the Tool is used.
class Tool {
 public:
  Tool(std::ostream& out, std::ostream& err, FileIo& io) : out_(out), err_(err), io_(io) {}

  int show(const std::string& rom, bool json);
  int set(const std::string& rom, const std::vector<std::string>& assignments,
          const PatchTarget& patch);
  int exportStats(const std::string& rom, const std::string& output);
  int importStats(const std::string& rom, const std::string& document, const PatchTarget& patch);
  int diff(const std::string& a, const std::string& b);

  // Returns kExitUsage, so a caller can return it directly.
  int usage(const std::string& message) {
    err_ << kProgram << ": " << message << "\n";
    return kExitUsage;
  }

 private:
  // Prints the path and describe's message; the exit code comes from the status table.
  int fail(const std::string& path, const FileResult& result) {
    err_ << kProgram << ": " << path << ": " << describe(result) << "\n";
    return exitCodeFor(result.status);
  }
  void warn(const std::string& message) { err_ << kProgram << ": warning: " << message << "\n"; }

  FileResult readRomStats(const std::string& rom, StatValues& values);
  // Stores the selected values, in place or as a patch. Prints old -> new for every selected
  // stat, or only for those that change.
  int store(const std::string& rom, const StatValues& wanted, const StatSelection& selection,
            const PatchTarget& patch, bool onlyChanged);
  // Leaves in note what became of the patch, for after the list of changes.
  int writePatch(const std::string& rom, const StatValues& wanted, const StatSelection& selection,
                 const PatchTarget& patch, StatValues& old, std::string& note);
  void printChanges(const StatValues& old, const StatValues& wanted, const StatSelection& selection,
                    bool onlyChanged);
  // True, after saying so, when writing output would replace the ROM itself.
  bool wouldReplace(const std::string& rom, const std::string& output);

  std::ostream& out_;
  std::ostream& err_;
  FileIo& io_;
};

FileResult Tool::readRomStats(const std::string& rom, StatValues& values) {
  RomStats stats;
  const FileResult result = zentrax::readRomStats(rom, stats, io_);
  // values is assigned only on success, so on failure it keeps whatever the caller put there.
  if (result.ok()) values = stats.values;
  return result;
}

bool Tool::wouldReplace(const std::string& rom, const std::string& output) {
  std::error_code ec;
  // When a path does not exist yet, such as a new output file, equivalent sets ec and returns
  // false, so that path counts as not being the ROM.
  if (!std::filesystem::equivalent(rom, output, ec)) return false;
  usage(output + ": is the ROM itself; it must not be overwritten");
  return true;
}

// The table follows the editor's grid: one row per car stat over the seven motors, the two tire
// rows over the five tires.
std::string statTable(const StatValues& values) {
  constexpr int kLabelWidth = 18;
  constexpr int kColumnWidth = 9;
  std::ostringstream out;
  // Builds the grid group by group; car c's row in a per-car group starts at offset c *
  // kMotorCount, so the third car (c = 2) over seven motors starts at 14.
  auto label = [&](std::string_view text) {
    out << std::left << std::setw(kLabelWidth) << text << std::right;
  };
  auto row = [&](std::string_view text, StatGroup group, int first, int count) {
    label(text);
    for (int i = 0; i < count; ++i) {
      // firstStatOf(group) plus the offset within the group gives the flat index into values.
      out << std::setw(kColumnWidth) << values[firstStatOf(group) + first + i];
    }
    out << "\n";
  };
  label("base top speed:");
  out << std::setw(kColumnWidth) << values[firstStatOf(StatGroup::baseTopSpeed)] << "\n\n";

  label("Motor:");
  for (std::string_view motor : kMotorNames) out << std::setw(kColumnWidth) << motor;
  out << "\n";
  row("acceleration:", StatGroup::motorAccel, 0, kMotorCount);
  for (int car = 0; car < kCarCount; ++car) {
    row("car" + std::to_string(car + 1) + " top speed:", StatGroup::topSpeed, car * kMotorCount,
        kMotorCount);
  }
  for (int car = 0; car < kCarCount; ++car) {
    row("AI car" + std::to_string(car + 1) + " accel:", StatGroup::aiAccel, car * kMotorCount,
        kMotorCount);
  }
  out << "\n";
  label("Tires:");
  for (std::string_view tire : kTireNames) out << std::setw(kColumnWidth) << tire;
  out << "\n";
  row("normal:", StatGroup::tiresNormal, 0, kTireCount);
  row("yellow AI rare:", StatGroup::tiresYellowAiRare, 0, kTireCount);
  return out.str();
}

int Tool::show(const std::string& rom, bool json) {
  StatValues values{};
  if (FileResult r = readRomStats(rom, values); !r.ok()) return fail(rom, r);
  out_ << (json ? statsJson(values) : statTable(values));
  return kExitOk;
}

int Tool::set(const std::string& rom, const std::vector<std::string>& assignments,
              const PatchTarget& patch) {
  // Every argument is checked before the file is opened, so a typo writes nothing.
  StatValues wanted{};
  StatSelection selection;
  std::vector<std::string> cuts;
  for (const std::string& assignment : assignments) {
    // The split is at the first '='; everything after it is passed to FieldText::parse.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      return usage("bad argument \"" + assignment + "\": expected NAME=VALUE");
    }
    const std::string name = assignment.substr(0, equals);
    const std::optional<int> found = findStat(name);
    if (!found) return usage("unknown stat \"" + name + "\" (see: " + kProgram + " set --help)");
    const int i = *found;
    // selection doubles as a duplicate check: a stat named twice is refused before any file is
    // touched.
    if (selection[i]) return usage("stat " + name + " is given twice");
    // The value is parsed as 64-bit, so a value too large for its slot still reaches cutToSlot and
    // can be reported.
    const std::int64_t value = FieldText::parse(std::string_view(assignment).substr(equals + 1));
    const std::uint32_t cut = cutToSlot(value, i);
    // When the value does not fit, the cut value is what gets written, and a warning naming the
    // slot's range is queued for later.
    if (cut != value) {
      cuts.push_back(name + ": " + std::to_string(value) + " does not fit 0.." +
                     std::to_string(slotMax(i)) + "; " + std::to_string(cut) + " is written");
    }
    wanted[i] = cut;
    selection.set(static_cast<std::size_t>(i));
  }
  // The patch target is checked only after every assignment has parsed, and warnings are printed
  // only once the command is going ahead.
  if (patch.kind != PatchKind::none && wouldReplace(rom, patch.path)) return kExitUsage;
  for (const std::string& cut : cuts) warn(cut);
  // onlyChanged is false here, so set lists every stat it was given; import passes true instead.
  return store(rom, wanted, selection, patch, false);
}

int Tool::store(const std::string& rom, const StatValues& wanted, const StatSelection& selection,
                const PatchTarget& patch, bool onlyChanged) {
  StatValues old{};
  // With a patch target, the ROM is only read: writePatch fills old from the image, and its note
  // is printed after the list of changes.
  if (patch.kind != PatchKind::none) {
    std::string note;
    const int status = writePatch(rom, wanted, selection, patch, old, note);
    if (status != kExitOk) return status;
    printChanges(old, wanted, selection, onlyChanged);
    out_ << note;
    return kExitOk;
  }
  // The lock is held from reading the old values to the close, so no other program's write can
  // come in between.
  const FileResult written = writeRomStats(
      rom,
      [&](const RomStats& onDisk) {
        // Called with the on-disk values while the lock is held; it records them in old for
        // printChanges and returns what to write.
        old = onDisk.values;
        return StatsWrite{wanted, selection};
      },
      io_);
  // On failure nothing is listed, and the exit code comes from the status.
  if (!written.ok()) return fail(rom, written);
  printChanges(old, wanted, selection, onlyChanged);
  return kExitOk;
}

int Tool::writePatch(const std::string& rom, const StatValues& wanted,
                     const StatSelection& selection, const PatchTarget& patch, StatValues& old,
                     std::string& note) {
  RomImage image;
  // Reads the whole image rather than just the stats, because the patch is made against its bytes.
  if (FileResult r = readWholeFile(rom, image, io_); !r.ok()) return fail(rom, r);
  const std::optional<StatLayout> layout = identify(image);
  // An image that identify cannot place is reported as notRecognised, which gives exit 5.
  if (!layout) return fail(rom, {FileStatus::notRecognised, 0});
  old = decode(image, *layout);
  const PatchFormat format = patch.kind == PatchKind::ips ? PatchFormat::ips : PatchFormat::bps;
  const Patch made = makeStatsPatch(image, *layout, wanted, selection, format);
  if (made.status == PatchStatus::sizeMismatch) return fail(rom, {FileStatus::tooShort, 0});
  if (made.status == PatchStatus::offsetTooLarge) {
    // IPS stores each offset in three bytes, so 0xFFFFFF is the last offset it can address. This
    // case is a usage error, exit 2.
    return usage(rom + ": a change lies past offset 0xFFFFFF, which IPS cannot reach; use --bps");
  }
  const std::vector<std::uint8_t>& bytes = made.bytes;
  const bool noChange = made.status == PatchStatus::noChange;
  // When no byte changes, no patch file is created and the command still succeeds; the changes
  // list is printed, followed by this note.
  if (noChange) {
    note = "no byte changes; " + patch.path + " not written\n";
    return kExitOk;
  }
  if (FileResult r = replaceFile(patch.path, bytes, io_); !r.ok()) return fail(patch.path, r);
  note = std::string("wrote ") + (patch.kind == PatchKind::ips ? "IPS" : "BPS") + " patch " +
         patch.path + " (" + std::to_string(bytes.size()) + " bytes); " + rom + " left unchanged\n";
  return kExitOk;
}

void Tool::printChanges(const StatValues& old, const StatValues& wanted,
                        const StatSelection& selection, bool onlyChanged) {
  for (int i = 0; i < kStatCount; ++i) {
    // With onlyChanged set, a stat whose old value equals the wanted one is skipped; otherwise
    // every selected stat is printed.
    if (!selection[i] || (onlyChanged && old[i] == wanted[i])) continue;
    out_ << statName(i) << ": " << old[i] << " -> " << wanted[i] << "\n";
  }
}

int Tool::exportStats(const std::string& rom, const std::string& output) {
  // The check comes before reading, so an export aimed at the ROM neither reads nor writes. An
  // empty output means standard output and is not checked.
  if (!output.empty() && wouldReplace(rom, output)) return kExitUsage;
  StatValues values{};
  if (FileResult r = readRomStats(rom, values); !r.ok()) return fail(rom, r);
  const std::string document = statsDocument(values);
  if (output.empty()) {
    out_ << document;
    return kExitOk;
  }
  // Views the document's characters as bytes for replaceFile.
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
  if (FileResult r = replaceFile(output, bytes, io_); !r.ok()) return fail(output, r);
  return kExitOk;
}

int Tool::importStats(const std::string& rom, const std::string& document,
                      const PatchTarget& patch) {
  if (patch.kind != PatchKind::none && wouldReplace(rom, patch.path)) return kExitUsage;
  RomImage text;
  // The JSON document is read into a byte buffer, then viewed as text for the parser.
  if (FileResult r = readWholeFile(document, text, io_); !r.ok()) return fail(document, r);
  const ImportedStats imported =
      parseStatsDocument(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  // A rejected document is a usage error, exit 2, and the ROM is never opened.
  if (!imported.ok) return usage(document + ": " + imported.error + "; nothing written");
  return store(rom, imported.values, imported.selection, patch, true);
}

int Tool::diff(const std::string& a, const std::string& b) {
  // Any trouble is 2, as with diff(1), so that 1 always means "they differ".
  StatValues first{};
  StatValues second{};
  for (const auto& [path, values] : {std::pair(&a, &first), std::pair(&b, &second)}) {
    // Reads A, then B. The first failure stops the command: its message is printed, but 2 is
    // returned instead of the status's own exit code.
    if (FileResult r = readRomStats(*path, *values); !r.ok()) {
      fail(*path, r);
      return kExitUsage;
    }
  }
  int status = kExitOk;
  // Lists only the stats that differ, in index order, in the same "old -> new" form that set uses,
  // with A's value on the left.
  for (int i = 0; i < kStatCount; ++i) {
    if (first[i] == second[i]) continue;
    out_ << statName(i) << ": " << first[i] << " -> " << second[i] << "\n";
    status = kExitDiffer;
  }
  return status;
}

// The stat name list shown under the help of set and import.
constexpr const char* kStatNameHelp =
    "Stat names:\n"
    "  base_top_speed\n"
    "  motor_accel.M                    M: standart red black silver gold hyper mega\n"
    "  tires.normal.T                   T: standart skinny nobblies dynafit scoopers\n"
    "  tires.yellow_ai_rare.T\n"
    "  top_speed.carJ.M                 J: 1 2 3\n"
    "  ai_accel.carJ.M\n"
    "'zentrax-stats show ROM --json' lists them all with their values.";

void addPatchOptions(CLI::App& command, std::string& ips, std::string& bps) {
  // An empty name must not fall back to changing ROM in place: the user asked for ROM untouched.
  auto named = [](const std::string& path) {
    // A CLI11 check returns an error message, or an empty string to accept the value.
    return path.empty() ? std::string("the patch file name is empty") : std::string();
  };
  command.add_option("--ips", ips, "leave ROM untouched; write an IPS patch that makes the edit")
      ->type_name("PATCH")
      ->check(named);
  command.add_option("--bps", bps, "leave ROM untouched; write a BPS patch that makes the edit")
      ->type_name("PATCH")
      ->check(named);
}

PatchTarget patchTarget(const std::string& ips, const std::string& bps) {
  // --ips is tried first, but giving both options is refused before this is called.
  if (!ips.empty()) return {PatchKind::ips, ips};
  if (!bps.empty()) return {PatchKind::bps, bps};
  return {};
}

}  // namespace

int runZentraxStats(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                    FileIo& io) {
  Tool tool(out, err, io);
  if (args.empty()) {
    return tool.usage("no command given; the commands are show, set, export, import and diff");
  }
  // A first word starting with '-', such as --help, goes on to CLI11; only a bare word is checked
  // against kCommands.
  if (!args[0].starts_with("-") &&
      std::find(std::begin(kCommands), std::end(kCommands), args[0]) == std::end(kCommands)) {
    return tool.usage("unknown command \"" + args[0] +
                      "\"; the commands are show, set, export, import and diff");
  }

  CLI::App app("Shows and edits the car stats inside a Zentrax cartridge image (.nes).", kProgram);
  // Exactly one subcommand must be given.
  app.require_subcommand(1);
  app.footer(
      "Run 'zentrax-stats COMMAND --help' for the details of a command.\n"
      "Exit status: 0 done, 2 bad usage or rejected document, 3 file missing or unreadable,\n"
      "4 file busy, 5 not a recognised image or too short, 6 write failed;\n"
      "diff: 0 equal, 1 different, 2 trouble.");

  // The subcommands share these variables; only one subcommand is parsed, so for example show's
  // ROM and diff's A both land in rom.
  std::string rom;
  std::string second;
  std::string ips;
  std::string bps;
  std::string output;
  std::vector<std::string> assignments;
  bool json = false;

  CLI::App* show = app.add_subcommand("show", "Print the 60 stats, grouped like the editor's grid");
  show->add_option("ROM", rom, "the .nes file")->required();
  show->add_flag("--json", json, "print one flat JSON object, stat name to integer, instead");

  CLI::App* set = app.add_subcommand(
      "set", "Change stats in the file in place, or write the change as a patch");
  set->add_option("ROM", rom, "the .nes file; it must exist and is never created")->required();
  set->add_option("NAME=VALUE", assignments,
                  "stat and new value: decimal, $hex or %binary, as in the editor's fields")
      ->required();
  addPatchOptions(*set, ips, bps);
  set->footer(kStatNameHelp);

  CLI::App* exportCommand =
      app.add_subcommand("export", "Write the stats as a JSON document (\"zentrax-stats/1\")");
  exportCommand->add_option("ROM", rom, "the .nes file")->required();
  exportCommand->add_option("-o,--output", output, "write to FILE instead of standard output")
      ->type_name("FILE");

  CLI::App* importCommand = app.add_subcommand(
      "import", "Apply a JSON document as export writes it (any of the stats), like set");
  importCommand->add_option("ROM", rom, "the .nes file; it must exist and is never created")
      ->required();
  importCommand->add_option("FILE", second, "the JSON document")->required();
  addPatchOptions(*importCommand, ips, bps);
  importCommand->footer(kStatNameHelp);

  CLI::App* diff = app.add_subcommand("diff", "List the stats that differ between two images");
  diff->add_option("A", rom, "the first .nes file")->required();
  diff->add_option("B", second, "the second .nes file")->required();

  try {
    std::reverse(args.begin(), args.end());  // CLI11 takes its arguments last first
    app.parse(args);
  } catch (const CLI::CallForHelp& e) {
    // Help requests print the help and return app.exit's code.
    return app.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    // Any other parse error becomes exit 2, with CLI11's message.
    return tool.usage(std::string(e.what()) + " (see --help)");
  }

  // Checked after parsing, because CLI11 accepts both options together.
  if (!ips.empty() && !bps.empty()) return tool.usage("--ips and --bps cannot be used together");
  if (show->parsed()) return tool.show(rom, json);
  if (set->parsed()) return tool.set(rom, assignments, patchTarget(ips, bps));
  if (exportCommand->parsed()) return tool.exportStats(rom, output);
  if (importCommand->parsed()) return tool.importStats(rom, second, patchTarget(ips, bps));
  if (diff->parsed()) return tool.diff(rom, second);
  // Reached only when no subcommand reports itself as parsed.
  return tool.usage("no command given (see --help)");
}

}  // namespace zentrax
