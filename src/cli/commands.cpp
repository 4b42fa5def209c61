#include "cli/commands.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <span>
#include <utility>

#include "cli/help_text.h"
#include "cli/status_text.h"
#include "cli/text_output.h"
#include "document/stats_csv.h"
#include "document/stats_document.h"
#include "io/environment.h"
#include "io/replace_file.h"
#include "io/rom_image.h"
#include "io/rom_stats.h"
#include "io/write_report.h"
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

int Console::failOutput(const std::string& path, const FileResult& result) {
  if (result.status == FileStatus::openFailed && result.error == IoError::noReader) {
    // What open() says of a FIFO with no reader tells the user nothing.
    err << kProgram << ": " << path << ": no program reads from this FIFO; nothing was written\n";
  } else {
    fail(path, result);
  }
  return kExitOutputFailed;
}

int Console::refuseOutputIntoInput(const std::vector<std::string>& inputs) {
  if (!outIsStandardOutput) return kExitOk;
  for (const std::string& input : inputs) {
    if (input.empty() || !standardOutputIs(input, io)) continue;
    err << kProgram << ": standard output is " << inputName(input)
        << ", which the command reads; nothing was done\n";
    return kExitOutputFailed;
  }
  return kExitOk;
}

void Console::warn(const std::string& message) {
  err << kProgram << ": warning: " << message << "\n";
}

std::string inputName(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

namespace {

FileResult readStream(std::istream& in, std::vector<std::uint8_t>& bytes, std::uint64_t limit) {
  // One byte past the limit tells an input at the limit from a larger one without reading the
  // rest of a huge stream.
  std::vector<std::uint8_t> read;
  constexpr std::size_t kChunk = 64 * 1024;
  while (in && read.size() <= limit) {
    const std::size_t before = read.size();
    read.resize(before + kChunk);
    in.read(reinterpret_cast<char*>(read.data() + before), static_cast<std::streamsize>(kChunk));
    read.resize(before + static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return {FileStatus::readFailed};
  if (read.size() > limit) return {FileStatus::tooLarge};
  if (read.empty()) return {FileStatus::empty};
  bytes = std::move(read);
  return {};
}

// Whether path is a FIFO, or a pipe by a name such as /dev/fd/63 that "<(command)" gives. A path
// that is not there is left to the read, which names it; a look that fails otherwise is the
// input's failure.
FileResult isPipe(const std::string& path, FileIo& io, bool& pipe) {
  const InfoResult r = io.pathInfo(path, true);
  pipe = r.ok() && r.info.type == FileType::fifo;
  if (r.ok() || r.error == IoError::notFound) return {};
  return failedWith(FileStatus::openFailed, r);
}

}  // namespace

FileResult readInput(const std::string& path, std::vector<std::uint8_t>& bytes, Console& console,
                     std::uint64_t limit) {
  // A stream is read into memory as it comes, so it gets the smaller bound.
  const std::uint64_t streamLimit = std::min(limit, kMaxStreamedImageSize);
  if (path == kStandardStream) return readStream(console.in, bytes, streamLimit);
  bool pipe = false;
  if (FileResult r = isPipe(path, console.io, pipe); !r.ok()) return r;
  if (!pipe) return readWholeFile(path, bytes, console.io, limit);
  // A pipe has no size to check beforehand and cannot be locked: it is read as it comes, and
  // opened once only, as a second open would wait for a writer that has gone.
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return {FileStatus::openFailed};
  return readStream(stream, bytes, streamLimit);
}

FileResult readImage(const std::string& path, RomImage& image, RomStats& stats, Console& console) {
  // A file is read under its lock.
  bool pipe = path == kStandardStream;
  if (!pipe) {
    if (FileResult r = isPipe(path, console.io, pipe); !r.ok()) return r;
    if (!pipe) return readRomImage(path, image, stats, console.io);
  }
  if (FileResult r = readInput(path, image, console, kMaxImageSize); !r.ok()) return r;
  return statsOfImage(image, stats);
}

namespace {

int refuseStandardInputInPlace(const std::string& rom, Console& console) {
  if (rom != kStandardStream) return kExitOk;
  return console.usage(
      "ROM is -: cannot write in place into standard input; give the file, or write a patch "
      "with --ips, --bps or --ups");
}

}  // namespace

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
  const std::pair<const char*, PatchTarget> given[] = {
      {"--ips", {PatchFormat::ips, options.ips}},
      {"--bps", {PatchFormat::bps, options.bps}},
      {"--ups", {PatchFormat::ups, options.ups}},
  };
  const char* first = nullptr;
  for (const auto& [option, patch] : given) {
    if (patch.path.empty()) continue;
    if (first != nullptr) {
      return console.usage(std::string(first) + " and " + option + " cannot be used together");
    }
    first = option;
    target = patch;
  }
  return kExitOk;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes an output file, or standard output for "-"; kExitOk or the output's failure.
int writeOutput(const std::string& path, std::span<const std::uint8_t> bytes,
                const std::vector<std::string>& inputs, Console& console) {
  if (path == kStandardStream) {
    console.out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
    return kExitOk;
  }
  if (FileResult r = writeOutputFile(path, bytes, inputs, console.io); !r.ok()) {
    return console.failOutput(path, r);
  }
  return kExitOk;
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
                 const PatchTarget& patch, const std::vector<std::string>& inputs, bool onlyChanged,
                 bool quiet, Console& console) {
  RomImage image;
  RomStats stats;
  if (FileResult r = readImage(rom, image, stats, console); !r.ok()) {
    return console.fail(inputName(rom), r);
  }
  const Patch made = makeStatsPatch(image, stats.layout, wanted, selection, patch.format);
  if (made.status == PatchStatus::offsetTooLarge) {
    return console.usage(inputName(rom) +
                         ": a change lies past offset 0xFFFFFF, which IPS cannot reach; use --bps");
  }
  // A patch on standard output leaves the report to standard error.
  const bool toStandardOutput = patch.path == kStandardStream;
  const std::string target = toStandardOutput ? "standard output" : patch.path;
  std::string note;
  if (made.status == PatchStatus::noChange) {
    note = "no byte changes; " + target + " not written\n";
  } else {
    if (int status = writeOutput(patch.path, made.bytes, inputs, console); status != kExitOk) {
      return status;
    }
    note = "wrote " + std::string(patchFormatName(patch.format)) + " patch " +
           (toStandardOutput ? "to standard output" : patch.path) + " (" +
           std::to_string(made.bytes.size()) + " bytes); " + inputName(rom) + " left unchanged\n";
  }
  noteShift(inputName(rom), stats.layout, console);
  if (quiet) return kExitOk;
  std::ostream& report = toStandardOutput ? console.err : console.out;
  printChanges(stats.values, wanted, selection, onlyChanged, report);
  report << note;
  return kExitOk;
}

// The journal file or folder that failed, and why; empty when none is known.
std::string journalProblem(const JournalResult& journal) {
  if (journal.ok() || journal.path.empty()) return {};
  return journal.path + ": " +
         (journal.refusal != JournalRefusal::none
              ? std::string(journalRefusalText(journal.refusal)) + ", refused"
              : describe(journal.result));
}

// Says what a failed in-place write left behind: the file as it was, or which stats changed and
// how to put them back. Returns the exit status.
int reportFailedWrite(const std::string& rom, const WriteOutcome& outcome, Console& console,
                      int undoing = 0) {
  const FailedWriteReport report = failedWriteReport(outcome);
  switch (report.kind) {
    case FailedWriteReport::Kind::putBack:
      console.err << kProgram << ": " << rom << ": " << describe(outcome.result)
                  << "; the file was put back as it was\n";
      return exitCodeFor(outcome.result.status);
    case FailedWriteReport::Kind::noRestorePoint: {
      // Where the points go, or what is wrong with them, is the one thing the user can fix.
      const std::string problem = journalProblem(outcome.journal);
      console.err << kProgram << ": " << rom << ": "
                  << (problem.empty() ? describe(outcome.result)
                                      : messageFor(outcome.result.status))
                  << " (" << (problem.empty() ? report.folderNote : problem) << ")\n";
      // A journal refused for what it is, as one that cannot be read, whatever the command.
      return outcome.journal.refusal != JournalRefusal::none ? kExitDamagedHistory
                                                             : exitCodeFor(outcome.result.status);
    }
    case FailedWriteReport::Kind::unchanged:
      return console.fail(rom, outcome.result);
    case FailedWriteReport::Kind::changed:
      break;
  }
  const int status = console.fail(rom, outcome.result);
  console.romChanged = true;
  console.err << kProgram << ": " << (report.replacedCopy ? "the replaced copy" : rom)
              << " now holds:\n";
  for (const std::string& line : report.holding) console.err << "  " << line << "\n";
  if (report.replacedCopy) return status;
  if (undoing != 0) {
    // The undo's own point stays interrupted: the next undo finishes the same one.
    console.err << kProgram << ": '" << kProgram << " undo " << rom
                << "' finishes undoing restore point " << undoing << "\n";
  } else if (report.restorePoint != 0) {
    console.err << kProgram << ": '" << kProgram << " undo " << rom
                << "' puts back the values from before (restore point " << report.restorePoint
                << ")\n";
  } else {
    console.err << kProgram << ": no restore point was recorded; put the values back by hand\n";
  }
  return status;
}

// After a successful in-place write.
void reportWritten(const WriteOutcome& outcome, Console& console) {
  if (!outcome.changes.empty()) console.romChanged = true;
  if (outcome.unreadPrevious > 0) {
    console.warn(outcome.previousHistory + ": " + std::to_string(outcome.unreadPrevious) +
                 " lines of this history could not be read; the restore points holding them were "
                 "not carried over");
  }
  if (outcome.restorePoint != 0 && !outcome.pointComplete &&
      outcome.journal.result.status == FileStatus::flushFailed) {
    // The mark is in the journal, but may not be on the disk.
    console.warn("restore point " + std::to_string(outcome.restorePoint) +
                 " was marked complete, but the mark may not have reached the disk; history "
                 "lists it as complete, or after a crash as interrupted, and undo reverts it "
                 "either way (" +
                 journalProblem(outcome.journal) + ")");
  } else if (outcome.restorePoint != 0 && !outcome.pointComplete) {
    console.warn(
        "restore point " + std::to_string(outcome.restorePoint) +
        " could not be marked complete; history lists it as interrupted, and undo still "
        "reverts it" +
        (outcome.journal.path.empty() ? "" : " (" + journalProblem(outcome.journal) + ")"));
  }
}

struct Destination {
  std::optional<PatchTarget> patch;  // written instead of editing in place
  bool restorePoint = true;
  PointKind kind = PointKind::set;
  std::vector<std::string> inputs;  // the files the command reads, which no output may replace
  bool quiet = false;               // no line per stat, no note of the patch written
};

// Stores the selected values, in place or as a patch. Prints old -> new for every selected
// stat, or only for those that change.
int store(const std::string& rom, const StatValues& wanted, const StatSelection& selection,
          const Destination& to, bool onlyChanged, Console& console) {
  if (to.patch) {
    return storeAsPatch(rom, wanted, selection, *to.patch, to.inputs, onlyChanged, to.quiet,
                        console);
  }
  if (int status = refuseStandardInputInPlace(rom, console); status != kExitOk) return status;
  // The lock is held from reading the old values to the close, so no other program's write can
  // come in between.
  StatValues old{};
  StatLayout layout;
  WriteOptions options;
  options.program = kProgram;
  options.kind = to.kind;
  options.restorePoint = to.restorePoint;
  const WriteOutcome written = writeRomStats(
      rom,
      [&](const RomStats& onDisk) {
        old = onDisk.values;
        layout = onDisk.layout;
        return StatsWrite{wanted, selection};
      },
      options, console.io);
  if (!written.ok()) return reportFailedWrite(rom, written, console);
  noteShift(rom, layout, console);
  reportWritten(written, console);
  if (!to.quiet) printChanges(old, wanted, selection, onlyChanged, console.out);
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

namespace {

// The stats of a ROM: a file read in place under its lock, standard input for "-", or a pipe.
FileResult readStats(const std::string& path, RomStats& stats, Console& console) {
  RomImage image;
  return readImage(path, image, stats, console);
}

}  // namespace

int runShow(const ShowOptions& options, Console& console) {
  RomStats stats;
  if (FileResult r = readStats(options.rom, stats, console); !r.ok()) {
    return console.fail(inputName(options.rom), r);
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
      return console.usage("bad argument \"" + assignment + "\": expected STAT=VALUE");
    }
    const std::string name = assignment.substr(0, equals);
    const std::optional<int> found = findStat(name);
    if (!found) {
      std::vector<std::string> names;
      for (int i = 0; i < kStatCount; ++i) names.push_back(statName(i));
      const std::optional<std::string> nearest = nearestName(name, names);
      return console.usage("unknown stat \"" + name + "\"" +
                           (nearest ? "; did you mean \"" + *nearest + "\"?" : std::string()) +
                           " (see '" + kProgram + " set --help')");
    }
    const int i = *found;
    if (selection[i]) return console.usage("stat " + name + " is given twice");
    const std::string_view typed = std::string_view(assignment).substr(equals + 1);
    // A script's typo (an unset variable, "1,500", "12abc") must not write what a lenient
    // reading makes of it; the window's fields keep that reading, and the message tells it.
    const std::optional<std::string> text = FieldText::strictNumber(typed);
    if (!text) {
      const std::string reading = std::to_string(cutToSlot(FieldText::parse(typed), i));
      return console.usage(
          "bad value in \"" + assignment + "\": " +
          (typed.empty() ? std::string("the value is empty")
                         : "\"" + std::string(typed) + "\" is not a number") +
          " (decimal, $hex, 0xhex or %binary; the editor's field would read it as " + reading +
          "); nothing written");
    }
    const std::uint32_t cut = cutToSlot(FieldText::parse(*text), i);
    // Judged on the number as typed: the parse wraps past 64 bits, which may land inside the slot.
    if (!FieldText::fitsIn(*text, slotMax(i))) {
      cuts.push_back(name + ": \"" + std::string(typed) + "\" does not fit 0.." +
                     std::to_string(slotMax(i)) + "; " + std::to_string(cut) + " is written");
    }
    wanted[i] = cut;
    selection.set(static_cast<std::size_t>(i));
  }
  for (const std::string& cut : cuts) console.warn(cut);
  Destination to{patch, !options.noRestorePoint, PointKind::set, {options.rom}};
  to.quiet = options.quiet;
  return store(options.rom, wanted, selection, to, false, console);
}

int runExport(const ExportOptions& options, Console& console) {
  if (options.rom == kStandardStream && options.changedFrom == kStandardStream) {
    return console.usage("standard input can be read only once: give ROM or BASE as a file");
  }
  RomStats stats;
  if (FileResult r = readStats(options.rom, stats, console); !r.ok()) {
    return console.fail(inputName(options.rom), r);
  }
  StatSelection selection = kAllStats;
  if (!options.changedFrom.empty()) {
    RomStats base;
    if (FileResult r = readStats(options.changedFrom, base, console); !r.ok()) {
      return console.fail(inputName(options.changedFrom), r);
    }
    selection = differing(base.values, stats.values);
  }
  const std::string document = options.format == "csv" ? statsCsv(stats.values, selection)
                                                       : statsDocument(stats.values, selection);
  const std::string output = options.output.empty() ? kStandardStream : options.output;
  return writeOutput(output, bytesOf(document), {options.rom}, console);
}

namespace {

// Reads the import document, from a file, a pipe or standard input, within the document's size
// limit; kExitOk, or the failure's status after saying so.
std::string documentName(const std::string& path) {
  return inputName(path);
}

int readDocument(const std::string& path, std::string& text, Console& console) {
  RomImage bytes;
  const FileResult r = readInput(path, bytes, console, kMaxDocumentSize);
  if (r.status == FileStatus::tooLarge) {
    // The parser's own words for a document over the limit, wherever it comes from.
    return console.usage(documentName(path) + ": " +
                         parseStatsDocument(std::string(kMaxDocumentSize + 1, ' ')).error +
                         "; nothing written");
  }
  if (path == kStandardStream && r.status == FileStatus::empty) {
    return console.usage("standard input: the document is empty; nothing written");
  }
  if (path == kStandardStream && !r.ok()) {
    console.err << kProgram << ": standard input: cannot read the document\n";
    return kExitUnreadable;
  }
  if (!r.ok()) return console.fail(path, r);
  text.assign(bytes.begin(), bytes.end());
  return kExitOk;
}

}  // namespace

int runImport(const ImportOptions& options, Console& console) {
  std::optional<PatchTarget> patch;
  if (int status = patchTarget(options.patch, console, patch); status != kExitOk) return status;
  if (!patch) {
    if (int status = refuseStandardInputInPlace(options.rom, console); status != kExitOk) {
      return status;
    }
  }
  if (options.rom == kStandardStream && options.document == kStandardStream) {
    return console.usage("standard input can be read only once: give ROM or FILE as a file");
  }
  std::string text;
  if (int status = readDocument(options.document, text, console); status != kExitOk) {
    return status;
  }
  ImportedStats imported;
  try {
    imported = parseDocument(options.document, text);
  } catch (const std::exception& e) {
    // The parsers turn every fault of a document into an error of their own; whatever still
    // escapes them is a rejected document too, never a crash.
    imported.error = std::string("the document cannot be read: ") + e.what();
  }
  if (!imported.ok)
    return console.usage(documentName(options.document) + ": " + imported.error +
                         "; nothing written");
  Destination to{patch, !options.noRestorePoint, PointKind::import, {options.rom}};
  to.quiet = options.quiet;
  to.inputs.push_back(options.document);
  return store(options.rom, imported.values, imported.selection, to, true, console);
}

namespace {

void reportDamage(const std::vector<JournalDamage>& damage, Console& console) {
  for (const JournalDamage& d : damage) {
    console.err << kProgram << ": " << d.file << ":" << d.line << ": damaged record ("
                << printableText(d.reason) << "); it is not acted on\n";
  }
}

}  // namespace

int runHistory(const HistoryOptions& options, Console& console) {
  if (options.rom == kStandardStream) {
    return console.usage("ROM is -: standard input has no restore points; give the file");
  }
  JournalView journal;
  const RestorePointStore store = RestorePointStore::fromEnvironment(console.io);
  if (JournalResult r = store.read(romKey(options.rom, console.io), journal, console.io); !r.ok()) {
    console.err << kProgram << ": " << options.rom << ": cannot read the restore points ("
                << (r.path.empty() ? describeStateFolder() : journalProblem(r)) << ")\n";
    return r.refusal != JournalRefusal::none ? kExitDamagedHistory
                                             : exitCodeFor(FileStatus::readFailed);
  }
  const std::vector<RestorePoint> points(journal.oldestFirst.rbegin(), journal.oldestFirst.rend());
  if (points.empty() && journal.damage.empty()) {
    // A typo is no file rather than a file without history.
    if (console.io.pathInfo(options.rom, true).error == IoError::notFound) {
      return console.fail(options.rom, {FileStatus::missing});
    }
    console.out << options.rom << ": no restore points\n";
    return kExitOk;
  }
  for (const std::string& line : historyListing(points)) console.out << line << "\n";
  reportDamage(journal.damage, console);
  return journal.damage.empty() ? kExitOk : kExitDamagedHistory;
}

int runUndo(const UndoCommandOptions& options, Console& console) {
  if (int status = refuseStandardInputInPlace(options.rom, console); status != kExitOk) {
    return status;
  }
  UndoOptions undoOptions;
  undoOptions.program = kProgram;
  undoOptions.force = options.force;
  const UndoResult undo = undoRestorePoint(options.rom, undoOptions, console.io);
  switch (undo.status) {
    case UndoResult::Status::nothingToUndo:
      if (undo.alreadyHeld) {
        console.err << kProgram << ": " << options.rom
                    << ": holds the values from before restore point " << undo.undonePoint << " of "
                    << undo.replacedJournal << " already; nothing to undo\n";
        return kExitOk;
      }
      console.err << kProgram << ": " << options.rom << ": nothing to undo\n";
      return kExitOk;
    case UndoResult::Status::conflict: {
      console.err << kProgram << ": " << options.rom << ": changed since restore point "
                  << undo.undonePoint << "; nothing was written:\n";
      for (const StatConflict& conflict : undo.conflicts) {
        console.err << "  " << statName(conflict.stat) << ": expected ";
        for (std::size_t i = 0; i < conflict.expected.size(); ++i) {
          console.err << (i > 0 ? " or " : "") << conflict.expected[i];
        }
        console.err << ", found " << conflict.found << "\n";
      }
      console.err << kProgram << ": '" << kProgram << " undo " << options.rom
                  << " --force' writes the values from before anyway\n";
      return kExitConflict;
    }
    case UndoResult::Status::damaged:
      reportDamage(undo.damage, console);
      console.err << kProgram << ": " << options.rom << ": ";
      if (undo.undonePoint != 0) {
        console.err << "the history after restore point " << undo.undonePoint << " is damaged";
      } else {
        console.err << "the history is damaged";
      }
      console.err << "; nothing was written\n";
      return kExitDamagedHistory;
    case UndoResult::Status::differentFile:
      if (!undo.replacedJournal.empty()) {
        console.err << kProgram << ": " << options.rom << ": the restore points of " << options.rom
                    << " were made on another file (the file at this path was replaced since; "
                    << "their journal is " << undo.replacedJournal << "); nothing was written\n";
        console.err << kProgram << ": '" << kProgram << " undo " << options.rom
                    << " --force' undoes restore point " << undo.undonePoint
                    << " of that file onto this one anyway\n";
        return kExitConflict;
      }
      console.err << kProgram << ": " << options.rom << ": not the file restore point "
                  << undo.undonePoint << " was made on (" << undo.recorded.size << " bytes then, "
                  << undo.found.size << " now"
                  << (undo.recorded.size == undo.found.size
                          ? ", and the bytes around the stats differ"
                          : "")
                  << "); nothing was written\n";
      console.err << kProgram << ": '" << kProgram << " undo " << options.rom
                  << " --force' writes the values from before anyway\n";
      return kExitConflict;
    case UndoResult::Status::failed:
      return reportFailedWrite(options.rom, undo.write, console,
                               undo.replacedJournal.empty() ? undo.undonePoint : 0);
    case UndoResult::Status::undone:
      break;
  }
  reportWritten(undo.write, console);
  if (options.quiet) return kExitOk;
  for (const StatChange& change : undo.write.changes) {
    console.out << statName(change.stat) << ": " << change.before << " -> " << change.after << "\n";
  }
  console.out << "undid restore point " << undo.undonePoint;
  if (!undo.replacedJournal.empty()) console.out << " of " << undo.replacedJournal;
  if (undo.write.changes.empty()) console.out << " (the file held its values from before already)";
  console.out << "\n";
  if (undo.crossedFiles) {
    // --force said to; what it crossed is said all the same.
    console.warn("restore point " + std::to_string(undo.undonePoint) +
                 " was made on another file than " + options.rom +
                 "; its values from before were written into this one");
  }
  return kExitOk;
}

}  // namespace zentrax
