// The command line: which commands there are, their options, and how each reaches its function.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/shell_files.h"
#include "cli/status_text.h"
#include "cli/text_output.h"
#include "cli/zentrax_stats.h"
#include "io/environment.h"
#include "io/restore_points.h"

namespace zentrax {
namespace {

void addPatchOptions(CLI::App& command, PatchOptions& patch) {
  // An empty name must not fall back to changing ROM in place: the user asked for ROM untouched.
  auto named = [](const std::string& path) {
    // A CLI11 check passes on an empty returned string and fails with any other string as its
    // message, so only an explicitly empty name like --ips '' is refused.
    return path.empty() ? std::string("the patch file name is empty") : std::string();
  };
  command
      .add_option(
          "--ips", patch.ips,
          "leave ROM untouched; write an IPS patch that makes the edit (- for standard output)")
      ->type_name("PATCH")
      ->check(named);
  command
      .add_option(
          "--bps", patch.bps,
          "leave ROM untouched; write a BPS patch that makes the edit (- for standard output)")
      ->type_name("PATCH")
      ->check(named);
  command
      .add_option(
          "--ups", patch.ups,
          "leave ROM untouched; write a UPS patch that makes the edit (- for standard output)")
      ->type_name("PATCH")
      ->check(named);
}

// The footer of history and undo, built from the state folder text and the same kMaxRestorePoints
// that docOf uses for its files entry.
std::string restorePointHelp() {
  return std::string(
             "set, import and undo record a restore point before they change a file: its "
             "values before and after, in ") +
         std::string(stateFolderHelp()) + ", the newest " + std::to_string(kMaxRestorePoints) +
         " per file (under any of its names: hard links and symlinks share one history).";
}

// The options of every command, filled in by the parse.
struct Options {
  ShowOptions show;
  SetOptions set;
  ExportOptions exportStats;
  ImportOptions import;
  DiffOptions diff;
  InfoOptions info;
  HistoryOptions history;
  UndoCommandOptions undo;
};

// The files each command reads, which its standard output must not be.
std::vector<std::string> inputsOf(const ShowOptions& o) {
  // Each overload is chosen by the options type in the callback of addCommands; an unset optional
  // path, such as changedFrom, stays empty and refuseOutputIntoInput skips it.
  return {o.rom};
}
std::vector<std::string> inputsOf(const SetOptions& o) {
  return {o.rom};
}
std::vector<std::string> inputsOf(const ExportOptions& o) {
  return {o.rom, o.changedFrom};
}
std::vector<std::string> inputsOf(const ImportOptions& o) {
  return {o.rom, o.document};
}
std::vector<std::string> inputsOf(const DiffOptions& o) {
  return {o.first, o.second};
}
std::vector<std::string> inputsOf(const InfoOptions& o) {
  return {o.rom};
}
std::vector<std::string> inputsOf(const HistoryOptions& o) {
  return {o.rom};
}
std::vector<std::string> inputsOf(const UndoCommandOptions& o) {
  return {o.rom};
}

// Shared by set, import and undo, so all three describe quiet alike.
void addQuietFlag(CLI::App& command, bool& quiet) {
  command.add_flag("-q,--quiet", quiet,
                   "print nothing on success; warnings and errors still go to standard error");
}

void addRestorePointFlag(CLI::App& command, bool& noRestorePoint) {
  command.add_flag("--no-restore-point", noRestorePoint,
                   "record no restore point (for scripts that keep their own copies); the write "
                   "cannot be undone");
}

// Adds the commands; the one that is given sets status when the parse has succeeded.
void addCommands(CLI::App& app, Options& options, Console& console, int& status) {
  // The callback captures status, console and the command's options by reference, so all three
  // must outlive app, as the locals of runCommand and zentraxStatsDoc do. CLI11 runs it only for
  // the subcommand that the parse reached.
  auto command = [&](const char* name, const char* description, auto run, auto& commandOptions) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->callback([&status, &console, &commandOptions, run] {
      // The check comes first: when standard output is one of the command's input files, the
      // command itself never runs and the refusal becomes the status.
      status = console.refuseOutputIntoInput(inputsOf(commandOptions));
      if (status == kExitOk) status = run(commandOptions, console);
    });
    return sub;
  };

  CLI::App* show =
      command("show", "print the 60 stats, grouped like the editor's grid", runShow, options.show);
  show->add_option("ROM", options.show.rom, "the .nes file; - reads it from standard input")
      ->required();
  show->add_flag("--json", options.show.json,
                 "print one flat JSON object, stat name to integer, instead");

  CLI::App* set =
      command("set", "change stats in the file in place, or write the change as a patch", runSet,
              options.set);
  set->add_option("ROM", options.set.rom,
                  "the .nes file; it must exist and is never created; with --ips, --bps or --ups, "
                  "- reads it from standard input")
      ->required();
  // Its value name "STAT=VALUE" is also what optionDoc matches to give the option the stat kind.
  set->add_option("STAT=VALUE", options.set.assignments,
                  "a stat and its new value: decimal, $hex, 0xhex or %binary, with an optional "
                  "sign and nothing else")
      ->required();
  addPatchOptions(*set, options.set.patch);
  addRestorePointFlag(*set, options.set.noRestorePoint);
  addQuietFlag(*set, options.set.quiet);
  set->footer(statNameHelp());

  CLI::App* exportCommand =
      command("export", "write the stats as a JSON document (\"zentrax-stats/1\") or as CSV",
              runExport, options.exportStats);
  exportCommand
      ->add_option("ROM", options.exportStats.rom, "the .nes file; - reads it from standard input")
      ->required();
  exportCommand
      ->add_option("-o,--output", options.exportStats.output,
                   "write to FILE instead of standard output (- for standard output)")
      ->type_name("FILE");
  // IsMember adds "{json,csv}" to the option's type name, and optionDoc splits that back into the
  // choices.
  exportCommand
      ->add_option("--format", options.exportStats.format,
                   "json (the default): the document import reads; csv: a header row stat,value "
                   "and one row per stat, for spreadsheets")
      ->check(CLI::IsMember({"json", "csv"}));
  // Left empty, it exports every stat; given, only the stats that differ from BASE.
  exportCommand
      ->add_option("--changed-from", options.exportStats.changedFrom,
                   "write only the stats whose values differ from those of BASE, an image (- "
                   "reads it from standard input)")
      ->type_name("BASE");

  CLI::App* importCommand = command(
      "import", "apply a JSON or CSV document as export writes it (any of the stats), like set",
      runImport, options.import);
  importCommand
      ->add_option("ROM", options.import.rom,
                   "the .nes file; it must exist and is never created; with --ips, --bps or --ups, "
                   "- reads it from standard input")
      ->required();
  importCommand
      ->add_option("FILE", options.import.document,
                   "the document: CSV when its name ends in .csv, JSON for .json, else by its "
                   "content (JSON starts with {); - reads it from standard input")
      ->required();
  addPatchOptions(*importCommand, options.import.patch);
  addRestorePointFlag(*importCommand, options.import.noRestorePoint);
  addQuietFlag(*importCommand, options.import.quiet);
  importCommand->footer(statNameHelp());

  CLI::App* diff =
      command("diff", "list the stats that differ between two images, or that a patch to A changes",
              runDiff, options.diff);
  diff->add_option("A", options.diff.first, "the first .nes file; - reads it from standard input")
      ->required();
  diff->add_option(
          "B", options.diff.second,
          "the second .nes file, or an IPS, BPS or UPS patch, which is applied to A in memory; "
          "then a last line counts and names the bytes it changes that no stat holds (- reads "
          "it from standard input)")
      ->required();

  CLI::App* info =
      command("info",
              "tell what a file is: the kind of dump, its header, whether it is recognised, "
              "its CRC32, MD5 and SHA-1",
              runInfo, options.info);
  info->add_option("ROM", options.info.rom, "any file; - reads it from standard input")->required();
  info->add_flag("--json", options.info.json, "print one JSON object instead");

  CLI::App* history = command("history", "list the restore points of a file, newest first",
                              runHistory, options.history);
  history->add_option("ROM", options.history.rom, "the .nes file")->required();
  history->footer(restorePointHelp());

  CLI::App* undo = command(
      "undo",
      "put back the values from before the newest write not yet undone; again to go further",
      runUndo, options.undo);
  undo->add_option("ROM", options.undo.rom, "the .nes file")->required();
  undo->add_flag("--force", options.undo.force,
                 "write the values from before even over stats that changed since");
  addQuietFlag(*undo, options.undo.quiet);
  undo->footer(restorePointHelp());
}

// One example of each command, as a user types it.
struct Example {
  const char* command;
  const char* line;
};
// examplesOf picks a command's lines from here by name, and docOf lists all of them in order.
constexpr Example kExamples[] = {
    {"show", "zentrax-stats show game.nes"},
    {"set", "zentrax-stats set hack.nes motor_accel.red=1500 base_top_speed='$C8'"},
    {"export", "zentrax-stats export hack.nes --changed-from orig.nes -o tuning.json"},
    {"import", "zentrax-stats import original.nes tuning.json --bps hack.bps"},
    {"diff", "zentrax-stats diff original.nes hack.ups"},
    {"info", "zentrax-stats info game.nes --json"},
    {"history", "zentrax-stats history game.nes"},
    {"undo", "zentrax-stats undo game.nes"},
};

// A linear scan, so a command without an entry gets an empty list and a command with several
// entries gets them all.
std::vector<std::string> examplesOf(const std::string& command) {
  std::vector<std::string> lines;
  for (const Example& example : kExamples) {
    if (command == example.command) lines.emplace_back(example.line);
  }
  return lines;
}

// "show, set, export, import and diff", from the commands the app has.
std::string commandList(CLI::App& app) {
  // An empty filter returns every subcommand, in the order in which addCommands added them.
  const std::vector<CLI::App*> commands = app.get_subcommands({});
  std::string list;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // The last name is joined by " and ", the others by ", ": three commands give "show, set and
    // export", and a single command gives its name alone.
    if (i > 0) list += i + 1 == commands.size() ? " and " : ", ";
    list += commands[i]->get_name();
  }
  return list;
}

bool isCommand(CLI::App& app, const std::string& name) {
  const std::vector<CLI::App*> commands = app.get_subcommands({});
  return std::any_of(commands.begin(), commands.end(),
                     [&](const CLI::App* command) { return command->get_name() == name; });
}

// The whole command line: the tool's own options and every command.
void defineCommandLine(CLI::App& app, Options& options, Console& console, int& status) {
  // Exactly one command is required, so a line with none, or with two, fails the parse.
  app.require_subcommand(1);
  // Set before the commands are added, which take it over.
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string(kProgram) + " " + kVersion,
                       "print the version and exit");
  addCommands(app, options, console, status);
  // Set after the commands are added, so that they do not take it over.
  app.footer(
      "Run 'zentrax-stats COMMAND --help' for a command's arguments, options and an example.");
}

constexpr const char* kToolDescription =
    "Shows and edits the car stats inside a Zentrax cartridge image (.nes).";

// A positional option's value is its own name, such as ROM. A dashed option lists its short names,
// then its long ones, and takes its type name as value only when it expects an item, so flags get
// none. Example: --format gives the names ["--format"] and the type "TEXT:{json,csv}", which then
// becomes the choices json and csv and the value FORMAT.
OptionDoc optionDoc(const CLI::Option& option) {
  OptionDoc doc;
  doc.positional = !option.nonpositional();
  if (doc.positional) {
    doc.value = option.get_name(true, false);
  } else {
    for (const std::string& name : option.get_snames()) doc.names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) doc.names.push_back("--" + name);
    if (option.get_items_expected_max() > 0) doc.value = option.get_type_name();
  }
  doc.repeats = option.get_items_expected_max() > 1;
  doc.required = option.get_required();
  doc.description = option.get_description();
  // A check's choices come as "TEXT:{json,csv}"; they are the value's words.
  const std::size_t open = doc.value.find('{');
  const std::size_t close = doc.value.rfind('}');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    std::string words = doc.value.substr(open + 1, close - open - 1);
    std::size_t start = 0;
    // Using <= takes the word after the last comma too: with "json,csv", comma 4 gives "json",
    // then the missing comma is clamped to 8 and gives "csv", and start 9 ends the loop.
    while (start <= words.size()) {
      const std::size_t comma = std::min(words.find(',', start), words.size());
      doc.choices.push_back(words.substr(start, comma - start));
      start = comma + 1;
    }
    // The value is then named after its option: --format FORMAT.
    doc.value.clear();
    // The long names come last, so back() is the long name when the option has one; a positional
    // with choices has no names and is called WORD.
    for (const char c : doc.names.empty() ? std::string("word") : doc.names.back()) {
      if (c != '-') doc.value += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  // A flag keeps no value and so keeps the kind that OptionDoc starts with.
  if (doc.value == "STAT=VALUE") {
    doc.kind = ValueKind::stat;
  } else if (!doc.choices.empty()) {
    doc.kind = ValueKind::choice;
  } else if (!doc.value.empty()) {
    doc.kind = ValueKind::file;
  }
  return doc;
}

std::vector<OptionDoc> optionDocs(const CLI::App& app) {
  std::vector<OptionDoc> docs;
  for (const CLI::Option* option : app.get_options()) docs.push_back(optionDoc(*option));
  return docs;
}

// The tool's command line as data, for its help, man page and completions.
ToolDoc docOf(const CLI::App& app) {
  ToolDoc doc;
  doc.name = kProgram;
  doc.description = kToolDescription;
  doc.options = optionDocs(app);
  doc.footer = app.get_footer();
  doc.statNames = statNameHelp();
  doc.exitStatus = exitStatusHelp();
  for (const CLI::App* command : app.get_subcommands({})) {
    doc.commands.push_back(CommandDoc{command->get_name(), command->get_description(),
                                      optionDocs(*command), command->get_footer(),
                                      examplesOf(command->get_name())});
  }
  for (const Example& example : kExamples) doc.examples.emplace_back(example.line);
  // Name and description pairs, flattened into one list.
  doc.environment = {"XDG_STATE_HOME",
                     "where restore points go: $XDG_STATE_HOME/zentrax/; when it is unset or not "
                     "an absolute path, ~/.local/state/zentrax/ (on Windows, "
                     "%LOCALAPPDATA%\\zentrax\\)",
                     "HOME", "the home folder, for the restore points' default folder"};
  // Only the default folder outside Windows is named here; the XDG_STATE_HOME entry above gives
  // the others.
  doc.files = {"~/.local/state/zentrax/", "the restore points: a journal per file, the newest " +
                                              std::to_string(kMaxRestorePoints) + " points each"};
  return doc;
}

// The names of the options a command (or, for none, the tool) takes, and of those that take a
// value.
struct OptionNames {
  // Every dashed name that the options in scope accept, short and long.
  std::vector<std::string> all;
  // The subset whose next word is their value, which refuseUnknownOptions skips over.
  std::vector<std::string> valued;
};

// Before a command, the tool's own options; after it, the command's, which include --help.
OptionNames optionNamesOf(const CLI::App& app, const CLI::App* command) {
  OptionNames names;
  // Positional options are skipped because they have no dashed names to match.
  for (const CLI::Option* option : (command != nullptr ? *command : app).get_options()) {
    if (!option->nonpositional()) continue;
    std::vector<std::string> own;
    for (const std::string& name : option->get_snames()) own.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) own.push_back("--" + name);
    names.all.insert(names.all.end(), own.begin(), own.end());
    if (option->get_items_expected_max() > 0) {
      names.valued.insert(names.valued.end(), own.begin(), own.end());
    }
  }
  return names;
}

bool contains(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// "; did you mean \"show\"?" for the nearest name, or nothing.
std::string didYouMean(const std::string& word, const std::vector<std::string>& names) {
  const std::optional<std::string> nearest = nearestName(word, names);
  return nearest ? "; did you mean \"" + *nearest + "\"?" : std::string();
}

// Names an option the tool does not know, before CLI11 would blame another argument for it.
// kExitOk when every option is known.
int refuseUnknownOptions(const std::vector<std::string>& args, CLI::App& app, Console& console) {
  const CLI::App* command = nullptr;
  OptionNames names = optionNamesOf(app, nullptr);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Words after "--" are never options, so they are left to CLI11.
    if (arg == "--") break;
    if (command == nullptr && !arg.starts_with("-")) {
      for (const CLI::App* candidate : app.get_subcommands({})) {
        if (candidate->get_name() == arg) command = candidate;
      }
      // From here on, the command's own options replace the tool's as the names that are accepted.
      if (command == nullptr) break;  // said as an unknown command
      names = optionNamesOf(app, command);
      continue;
    }
    // Positional words, and "-" for standard input, are not options.
    if (!arg.starts_with("-") || arg == "-") continue;
    // A long option is compared up to '=' ("--output=a.json" gives "--output"); a short one on its
    // first two characters ("-oa.json" gives "-o").
    const std::string name =
        arg.starts_with("--") ? arg.substr(0, arg.find('=')) : arg.substr(0, 2);
    if (!contains(names.all, name)) {
      const std::string where = command == nullptr ? "" : " for " + command->get_name();
      return console.usage("unknown option \"" + name + "\"" + where + didYouMean(name, names.all) +
                           " (see '" + kProgram +
                           (command == nullptr ? "" : " " + command->get_name()) + " --help')");
    }
    // The option's value is its next word, unless it is attached.
    if (contains(names.valued, name) && name.size() == arg.size()) ++i;
  }
  return kExitOk;
}

// The command the parse reached, if any.
const CLI::App* parsedCommand(const CLI::App& app) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->parsed()) return command;
  }
  return nullptr;
}

std::vector<std::string> commandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// Runs the command the arguments name.
int runCommand(std::vector<std::string> args, Console& console) {
  std::ostream& out = console.out;
  CLI::App app(kToolDescription, kProgram);
  Options options;
  // -1 means that no command callback has run; only a parsed command's callback replaces it.
  int status = -1;
  defineCommandLine(app, options, console, status);

  // Said before the parse, which would only report an unexpected argument.
  if (args.empty()) {
    return console.usage("no command given; the commands are " + commandList(app));
  }
  // Only a first word without a leading dash is checked here; after a tool option, an unknown word
  // is left to refuseUnknownOptions and the parse.
  if (!args[0].starts_with("-") && !isCommand(app, args[0])) {
    return console.usage("unknown command \"" + args[0] + "\"" +
                         (nearestName(args[0], commandNames(app))
                              ? didYouMean(args[0], commandNames(app)) + " The"
                              : "; the") +
                         " commands are " + commandList(app));
  }
  if (int refused = refuseUnknownOptions(args, app, console); refused != kExitOk) return refused;

  try {
    std::reverse(args.begin(), args.end());  // CLI11 takes its arguments last first
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // The help of the command that was reached, when one was; otherwise, as for "-h" before any
    // command, the tool's help.
    const ToolDoc doc = docOf(app);
    const CLI::App* command = parsedCommand(app);
    for (const CommandDoc& commandDoc : doc.commands) {
      if (command != nullptr && commandDoc.name == command->get_name()) {
        out << commandHelp(doc, commandDoc);
        return kExitOk;
      }
    }
    out << toolHelp(doc);
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    out << toolHelp(docOf(app));
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    const CLI::App* command = parsedCommand(app);
    const std::string name = command == nullptr ? "" : " " + command->get_name();
    // CLI11 starts its sentences with a capital, which is no name ("ROM is required" stays).
    std::string message = e.what();
    // Only the first letter is lowered, and only when the second is lower case; a one-character
    // message is left as it is.
    if (message.size() > 1 && std::islower(static_cast<unsigned char>(message[1]))) {
      message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    }
    return console.usage((command == nullptr ? "" : command->get_name() + ": ") + message +
                         " (see '" + kProgram + name + " --help')");
  }
  // The parse succeeded, yet no callback set a status.
  if (status < 0) return console.usage("no command given (see --help)");
  return status;
}

}  // namespace

// The command line is defined only to describe it: app is never parsed, so no callback runs and
// the empty input and the string output are never used.
ToolDoc zentraxStatsDoc() {
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out, out, systemFileIo()};
  CLI::App app(kToolDescription, kProgram);
  Options options;
  int status = -1;
  defineCommandLine(app, options, console, status);
  return docOf(app);
}

int runZentraxStats(std::vector<std::string> args, std::istream& in, std::ostream& out,
                    std::ostream& err, FileIo& io, bool (*outputReaderGone)()) {
  Console console{in, out, err, io};
  // Only the process's own cout counts as standard output; that enables the check that refuses to
  // write output into an input file.
  if (&out == &std::cout) {
    console.outIsStandardOutput = true;
  }
  const int status = runCommand(std::move(args), console);
  // Output that never arrived is a failure, even when the command itself succeeded.
  out.flush();
  if (!out.fail()) return status;
  // A reader that stopped reading ("| head -1") wanted no more; that is no failure to report.
  if (outputReaderGone != nullptr && outputReaderGone()) {
    // Success and "differ" become kExitReaderGone, so "| head -1" ends quietly; any other failure
    // keeps its own status, and nothing is printed.
    return status == kExitOk || status == kExitDiffer ? kExitReaderGone : status;
  }
  err << kProgram << ": cannot write to standard output"
      << (console.romChanged ? "; the change to the file was made" : "") << "\n";
  // A command that had already failed keeps its own status; otherwise the lost output turns
  // success into kExitOutputFailed.
  return status == kExitOk || status == kExitDiffer ? kExitOutputFailed : status;
}

int runZentraxStats(std::vector<std::string> args, std::istream& in, std::ostream& out,
                    std::ostream& err, FileIo& io) {
  // Without a way to tell that the reader has gone, a failed output is always reported as a write
  // failure.
  return runZentraxStats(std::move(args), in, out, err, io, nullptr);
}

int runZentraxStats(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                    FileIo& io) {
  // The same, reading standard input from the process's cin.
  return runZentraxStats(std::move(args), std::cin, out, err, io, nullptr);
}

}  // namespace zentrax
