#include "cli/shell_files.h"

#include <sstream>

#include "cli/help_text.h"
#include "editor/session/editor_command_line.h"
#include "stats/stat_layout.h"

namespace zentrax {
namespace {

// Text for roff: a backslash and a dash are escaped, and a line may not start with a dot or an
// apostrophe, which roff would take for a request.
std::string roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
      // A lone "-" (standard input) stays on the line of the word after it.
      const bool lone = (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(') &&
                        i + 1 < text.size() && text[i + 1] == ' ';
      if (lone) {
        out += "\\~";
        ++i;
      }
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// Text is built by appending throughout: GCC 12 warns falsely about operator+ on strings here.

// The words of a list, each with suffix, separated by separator.
std::string words(const std::vector<std::string>& list, const std::string& suffix = "",
                  const std::string& separator = " ") {
  std::string text;
  for (const std::string& word : list) {
    if (!text.empty()) text += separator;
    text += word;
    text += suffix;
  }
  return text;
}

// "-o, --output FILE", or "ROM" for a positional argument.
std::string synopsisOf(const OptionDoc& option) {
  std::string text;
  if (option.positional) {
    text = option.value;
    if (option.repeats) text += "...";
    return text;
  }
  for (const std::string& name : option.names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  if (!option.choices.empty()) {
    text += ' ';
    text += words(option.choices, "", "|");
  } else if (!option.value.empty()) {
    text += ' ';
    text += option.value;
  }
  return text;
}

// The command's usage: "set ROM STAT=VALUE... [--ips|--bps|--ups PATCH] [-q]".
std::string usageOf(const CommandDoc& command) {
  return words(synopsisWords(command));
}

// The arguments first, then the options.
void optionsSection(std::ostream& out, const std::vector<OptionDoc>& options) {
  for (const bool positional : {true, false}) {
    for (const OptionDoc& option : options) {
      if (option.positional != positional) continue;
      out << ".TP\n.B " << roff(synopsisOf(option)) << "\n" << roff(option.description) << "\n";
    }
  }
}

// A list of terms from lines of the help: "  term    what it means" is an entry, any other line
// a paragraph. The term is set in bold and never broken.
void termList(std::ostream& out, const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  ")) {
      out << ".PP\n" << roff(line) << "\n";
      continue;
    }
    std::istringstream fields(line);
    std::string term;
    fields >> term;
    std::string rest;
    std::getline(fields, rest);
    rest.erase(0, rest.find_first_not_of(' '));
    out << ".TP\n.B " << roff(term) << "\n" << (rest.empty() ? "\\&" : roff(rest)) << "\n";
  }
}

// Lines kept as they are, such as a command line to type.
void preformatted(std::ostream& out, const std::vector<std::string>& lines) {
  out << ".PP\n.nf\n";
  for (const std::string& line : lines) out << roff(line) << "\n";
  out << ".fi\n";
}

// A paragraph of the help, filled to the reader's width.
void paragraph(std::ostream& out, const std::string& text) {
  std::string joined = text;
  for (char& c : joined) {
    if (c == '\n') c = ' ';
  }
  out << ".PP\n" << roff(joined) << "\n";
}

// The options' names that take a value, that are flags, and so on.
std::vector<std::string> namesOf(const std::vector<OptionDoc>& options, bool withValue) {
  std::vector<std::string> names;
  for (const OptionDoc& option : options) {
    if (option.positional || option.value.empty() != !withValue) continue;
    names.insert(names.end(), option.names.begin(), option.names.end());
  }
  return names;
}

// A text in single quotes for a shell.
std::string singleQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Text for zsh's _arguments: in an option's explanation the brackets are its syntax, in a
// message the colons.
std::string zshText(const std::string& text, std::string_view special) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Every command of the tool, or the tool itself as its one command when it has none.
std::vector<CommandDoc> commandsOf(const ToolDoc& tool) {
  if (!tool.commands.empty()) return tool.commands;
  return {CommandDoc{"", tool.description, tool.options, "", tool.examples}};
}

std::string functionName(const ToolDoc& tool) {
  std::string name = "_" + tool.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

}  // namespace

std::vector<std::string> statNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kStatCount; ++i) names.push_back(statName(i));
  return names;
}

ToolDoc zentraxEditorDoc() {
  using namespace editor;
  ToolDoc doc;
  doc.name = kEditorProgram;
  doc.description = kEditorDescription;
  for (const EditorOptionText& option : kEditorOptions) {
    OptionDoc entry;
    entry.names = {option.shortName, option.longName};
    entry.description = option.description;
    doc.options.push_back(entry);
  }
  OptionDoc file;
  file.positional = true;
  file.value = kEditorFileArgument;
  file.description = kEditorFileHelp;
  file.kind = ValueKind::file;
  doc.options.push_back(file);
  std::string exitStatus = "Exit status:";
  for (std::size_t i = 0; i < kEditorExitStatuses.size(); ++i) {
    exitStatus += (i == 0 ? " " : ", ") + std::to_string(kEditorExitStatuses[i].status) + " " +
                  kEditorExitStatuses[i].meaning;
  }
  doc.exitStatus = exitStatus + ".";
  doc.examples = {"zentrax-editor hack.nes &"};
  doc.environment = {"XDG_STATE_HOME",
                     "where restore points go: $XDG_STATE_HOME/zentrax/; when it is unset or not "
                     "an absolute path, ~/.local/state/zentrax/",
                     "HOME", "the home folder, for the restore points' default folder"};
  doc.files = {"~/.local/state/zentrax/",
               "the restore points \"undo last patch\" and zentrax-stats undo put back, shared "
               "with zentrax-stats"};
  return doc;
}

std::string manPage(const ToolDoc& tool, const std::string& version, const std::string& date,
                    const std::string& seeAlso) {
  std::ostringstream out;
  std::string title = tool.name;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  out << ".TH " << roff(title) << " 1 " << date << " \"zentrax " << version
      << "\" \"User Commands\"\n";
  // Stat names, options and commands are typed as they are printed: no word is hyphenated.
  out << ".nh\n.ad l\n";
  // The description as a man page's NAME line gives it: "shows and edits ...", no full stop.
  std::string summary = tool.description;
  if (!summary.empty()) {
    summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
    if (summary.back() == '.') summary.pop_back();
  }
  out << ".SH NAME\n" << roff(tool.name) << " \\- " << roff(summary) << "\n";
  out << ".SH SYNOPSIS\n";
  if (tool.commands.empty()) {
    out << ".B " << roff(tool.name) << "\n";
    for (const OptionDoc& option : tool.options) {
      out << "[" << roff(option.positional ? option.value : option.names.back()) << "]\n";
    }
  } else {
    for (const CommandDoc& command : tool.commands) {
      out << ".br\n.B " << roff(tool.name) << "\n" << roff(usageOf(command)) << "\n";
    }
    out << ".br\n.B " << roff(tool.name) << "\n[COMMAND] \\-\\-help | \\-\\-version\n";
  }
  out << ".SH DESCRIPTION\n";
  paragraph(out, tool.description);
  if (!tool.commands.empty()) {
    out << ".PP\nEach command's own help, " << roff(tool.name)
        << " COMMAND \\-\\-help, gives its arguments, options and an example; so does its "
           "section under COMMANDS below.\n";
  }
  out << ".SH OPTIONS\n";
  optionsSection(out, tool.options);
  if (!tool.commands.empty()) {
    out << ".SH COMMANDS\n";
    for (const CommandDoc& command : tool.commands) {
      out << ".SS " << roff(command.name) << "\n.B " << roff(tool.name) << "\n"
          << roff(usageOf(command)) << "\n.PP\n"
          << roff(command.description) << ".\n";
      optionsSection(out, command.options);
      // The stat names have a section of their own.
      if (!command.footer.empty() && command.footer != tool.statNames) {
        paragraph(out, command.footer);
      }
    }
  }
  if (!tool.statNames.empty()) {
    out << ".SH STAT NAMES\n";
    std::string list = tool.statNames;
    list.erase(0, list.find('\n') + 1);  // the help's title, which the section's heading is
    termList(out, list);
    std::string every;
    for (const std::string& name : statNames()) {
      if (!every.empty()) every += ", ";
      every += name;
    }
    out << ".PP\nEvery name, in the order of show \\-\\-json: " << roff(every) << ".\n";
  }
  if (!tool.environment.empty()) {
    out << ".SH ENVIRONMENT\n";
    for (std::size_t i = 0; i + 1 < tool.environment.size(); i += 2) {
      out << ".TP\n.B " << roff(tool.environment[i]) << "\n"
          << roff(tool.environment[i + 1]) << "\n";
    }
  }
  if (!tool.files.empty()) {
    out << ".SH FILES\n";
    for (std::size_t i = 0; i + 1 < tool.files.size(); i += 2) {
      out << ".TP\n.I " << roff(tool.files[i]) << "\n" << roff(tool.files[i + 1]) << "\n";
    }
  }
  out << ".SH EXIT STATUS\n";
  paragraph(out, tool.exitStatus);
  if (!tool.examples.empty()) {
    out << ".SH EXAMPLES\n";
    preformatted(out, tool.examples);
  }
  out << ".SH SEE ALSO\n.BR " << roff(seeAlso) << " (1)\n";
  return out.str();
}

// The completion knows the commands, each command's options (and which of them take a file or
// one of a few words), and its positional arguments in order: a file, or stat names with "=".
std::string bashCompletion(const ToolDoc& tool) {
  const std::string function = functionName(tool);
  std::ostringstream out;
  out << "# bash completion for " << tool.name << ", made from its command tables\n";
  // Any file name, spaces and quotes included: one line of compgen each, and the word as typed
  // (an opening quote, backslashes) taken for the name it stands for.
  out << "_zentrax_files() {\n";
  out << "  local word=${cur#[\\\"\\']}\n";
  out << "  word=$(printf '%s' \"$word\" | sed 's/\\\\\\(.\\)/\\1/g')\n";
  out << "  mapfile -t COMPREPLY < <(compgen -f -- \"$word\")\n";
  out << "}\n";
  out << function << "() {\n";
  out << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  out << "  local stats=" << singleQuoted(words(statNames(), "=")) << "\n";
  // i ends at the command's word; the positional arguments are counted from the word after it.
  out << "  local command='' i=" << (tool.commands.empty() ? 0 : 1)
      << " word valued='' flags='' positionals=()\n";
  std::vector<std::string> commandNames;
  for (const CommandDoc& command : tool.commands) commandNames.push_back(command.name);
  out << "  local commands=" << singleQuoted(words(commandNames)) << "\n";
  if (!tool.commands.empty()) {
    out << "  while [ $i -lt $COMP_CWORD ]; do\n";
    out << "    case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac\n";
    out << "    i=$((i + 1))\n  done\n";
    out << "  if [ -z \"$command\" ]; then\n";
    out << "    mapfile -t COMPREPLY < <(compgen -W \"$commands "
        << words(namesOf(tool.options, false)) << "\" -- \"$cur\")\n    return\n  fi\n";
  }
  out << "  case $command in\n";
  for (const CommandDoc& command : commandsOf(tool)) {
    out << "    " << (command.name.empty() ? "''" : command.name) << ")\n";
    out << "      valued=" << singleQuoted(words(namesOf(command.options, true))) << "\n";
    out << "      flags=" << singleQuoted(words(namesOf(command.options, false))) << "\n";
    out << "      positionals=(";
    for (const OptionDoc& option : command.options) {
      if (!option.positional) continue;
      out << (option.kind == ValueKind::stat ? " stat" : " file") << (option.repeats ? "..." : "");
    }
    out << " )\n";
    out << "      case $prev in\n";
    for (const OptionDoc& option : command.options) {
      if (option.positional || option.value.empty()) continue;
      std::string pattern;
      for (const std::string& name : option.names) {
        if (!pattern.empty()) pattern += " | ";
        pattern += name;
      }
      out << "        " << pattern << ")\n";
      out << (option.kind == ValueKind::choice
                  ? "          mapfile -t COMPREPLY < <(compgen -W " +
                        singleQuoted(words(option.choices)) + " -- \"$cur\")\n"
                  : std::string("          _zentrax_files\n"));
      out << "          return ;;\n";
    }
    out << "      esac ;;\n";
  }
  out << "    *) return ;;\n  esac\n";
  out << "  if [[ $cur == -* ]]; then\n";
  out << "    mapfile -t COMPREPLY < <(compgen -W \"$flags $valued\" -- \"$cur\")\n    return\n  "
         "fi\n";
  // Which positional argument the word is: the words after the command that are neither
  // options nor an option's value.
  out << "  local n=0 skip=''\n";
  out << "  for ((i = i + 1; i < COMP_CWORD; i++)); do\n";
  out << "    word=${COMP_WORDS[i]}\n";
  out << "    if [ -n \"$skip\" ]; then skip=''; continue; fi\n";
  out << "    case \" $valued \" in *\" $word \"*) skip=1; continue ;; esac\n";
  out << "    case $word in -*) ;; *) n=$((n + 1)) ;; esac\n";
  out << "  done\n";
  out << "  local kind=''\n";
  out << "  if [ $n -lt ${#positionals[@]} ]; then kind=${positionals[n]}\n";
  out << "  elif [ ${#positionals[@]} -gt 0 ]; then kind=${positionals[${#positionals[@]}-1]}; "
         "fi\n";
  out << "  case $kind in\n";
  out << "    file | file...) _zentrax_files ;;\n";
  out << "    stat | stat...)\n";
  // Stat names are no file names: bash would write "=" as "\=".
  out << "      mapfile -t COMPREPLY < <(compgen -W \"$stats\" -- \"$cur\")\n";
  out << "      compopt +o filenames -o nospace 2>/dev/null ;;\n";
  out << "  esac\n";
  out << "}\n";
  out << "complete -o filenames -F " << function << " " << tool.name << "\n";
  return out.str();
}

std::string zshCompletion(const ToolDoc& tool) {
  const std::string function = functionName(tool);
  std::ostringstream out;
  out << "#compdef " << tool.name << "\n";
  out << "# zsh completion for " << tool.name << ", made from its command tables\n";
  auto arguments = [&](const std::vector<OptionDoc>& options, const std::string& indent) {
    out << indent << "_arguments -s";
    int position = 1;
    for (const OptionDoc& option : options) {
      const std::string description = zshText(option.description, "[]");
      std::string action = option.kind == ValueKind::file     ? "_files"
                           : option.kind == ValueKind::stat   ? "->stat"
                           : option.kind == ValueKind::choice ? "(" + words(option.choices) + ")"
                                                              : "";
      if (option.positional) {
        const std::string where = option.repeats ? "*" : std::to_string(position++);
        out << " \\\n"
            << indent << "  "
            << singleQuoted(where + ":" + zshText(option.value, ":") + ":" + action);
        continue;
      }
      for (const std::string& name : option.names) {
        std::string argument = name + "[" + description + "]";
        if (!option.value.empty()) {
          // Appended piece by piece: GCC 12 warns falsely about operator+ here.
          argument += ':';
          argument += zshText(option.value, ":");
          argument += ':';
          argument += action;
        }
        out << " \\\n" << indent << "  " << singleQuoted(argument);
      }
    }
    out << "\n";
  };
  out << function << "() {\n";
  out << "  local context state state_descr line\n  typeset -A opt_args\n";
  out << "  local -a stats\n  stats=(" << words(statNames()) << ")\n";
  if (tool.commands.empty()) {
    arguments(tool.options, "  ");
  } else {
    out << "  if (( CURRENT == 2 )); then\n    local -a commands\n    commands=(\n";
    for (const CommandDoc& command : tool.commands) {
      out << "      " << singleQuoted(command.name + ":" + command.description) << "\n";
    }
    out << "    )\n    _describe command commands\n";
    out << "    compadd -- " << words(namesOf(tool.options, false)) << "\n    return\n  fi\n";
    out << "  local command=$words[2]\n  shift words\n  (( CURRENT-- ))\n";
    out << "  case $command in\n";
    for (const CommandDoc& command : tool.commands) {
      out << "    " << command.name << ")\n";
      arguments(command.options, "      ");
      out << "      ;;\n";
    }
    out << "  esac\n";
  }
  out << "  if [[ $state == stat ]]; then\n    compadd -S = -- $stats\n  fi\n";
  out << "}\n";
  out << function << " \"$@\"\n";
  return out.str();
}

std::string fishCompletion(const ToolDoc& tool) {
  std::ostringstream out;
  const std::string c = "complete -c " + tool.name;
  out << "# fish completion for " << tool.name << ", made from its command tables\n";
  out << c << " -f\n";
  auto option = [&](const OptionDoc& doc, const std::string& condition) {
    for (const std::string& name : doc.names) {
      out << c << condition
          << (name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1));
      if (doc.kind == ValueKind::file) out << " -r -F";
      if (doc.kind == ValueKind::choice) out << " -x -a " << singleQuoted(words(doc.choices));
      out << " -d " << singleQuoted(doc.description) << "\n";
    }
  };
  std::vector<std::string> commandNames;
  for (const CommandDoc& command : tool.commands) commandNames.push_back(command.name);
  const std::string top =
      tool.commands.empty()
          ? ""
          : " -n " + singleQuoted("not __fish_seen_subcommand_from " + words(commandNames));
  for (const OptionDoc& doc : tool.options) {
    if (doc.positional) {
      out << c << top << " -F\n";
    } else {
      option(doc, top);
    }
  }
  for (const CommandDoc& command : tool.commands) {
    out << c << top << " -a " << command.name << " -d " << singleQuoted(command.description)
        << "\n";
    const std::string condition =
        " -n " + singleQuoted("__fish_seen_subcommand_from " + command.name);
    for (const OptionDoc& doc : command.options) {
      if (!doc.positional) {
        option(doc, condition);
      } else if (doc.kind == ValueKind::stat) {
        out << c << condition << " -a " << singleQuoted(words(statNames(), "=")) << "\n";
      } else {
        out << c << condition << " -F\n";
      }
    }
  }
  return out.str();
}

}  // namespace zentrax
