#include "cli/shell_files.h"

#include <sstream>

#include "editor/session/editor_command_line.h"
#include "stats/stat_layout.h"

namespace zentrax {
namespace {

// Text for roff: a backslash and a dash are escaped, and a line may not start with a dot or an
// apostrophe, which roff would take for a request.
std::string roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// Text is built by appending throughout: GCC 12 warns falsely about operator+ on strings here.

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
  if (!option.value.empty()) {
    text += ' ';
    text += option.value;
  }
  return text;
}

bool isHelp(const OptionDoc& option) {
  for (const std::string& name : option.names) {
    if (name == "--help") return true;
  }
  return false;
}

// The command's usage line: "set ROM NAME=VALUE... [--ips PATCH] [--no-restore-point]".
std::string usageOf(const CommandDoc& command) {
  std::string text = command.name;
  for (const OptionDoc& option : command.options) {
    if (!option.positional) continue;
    text += ' ';
    text += synopsisOf(option);
  }
  for (const OptionDoc& option : command.options) {
    if (option.positional || isHelp(option)) continue;
    text += " [";
    text += option.names.back();
    if (!option.value.empty()) {
      text += ' ';
      text += option.value;
    }
    text += ']';
  }
  return text;
}

void optionsSection(std::ostream& out, const std::vector<OptionDoc>& options) {
  for (const OptionDoc& option : options) {
    out << ".TP\n.B " << roff(synopsisOf(option)) << "\n" << roff(option.description) << "\n";
  }
}

// A block of the help whose lines stay as they are, such as the list of stat names.
void preformatted(std::ostream& out, const std::string& text) {
  out << ".PP\n.nf\n" << roff(text) << "\n.fi\n";
}

// A paragraph of the help, filled to the reader's width.
void paragraph(std::ostream& out, const std::string& text) {
  std::string joined = text;
  for (char& c : joined) {
    if (c == '\n') c = ' ';
  }
  out << ".PP\n" << roff(joined) << "\n";
}

// The word list of a completion: every value separated by a space.
std::string words(const std::vector<std::string>& list, const std::string& suffix = "") {
  std::string text;
  for (const std::string& word : list) {
    if (!text.empty()) text += ' ';
    text += word;
    text += suffix;
  }
  return text;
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
  return doc;
}

std::string manPage(const ToolDoc& tool, const std::string& version, const std::string& seeAlso) {
  std::ostringstream out;
  std::string title = tool.name;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  out << ".TH " << roff(title) << " 1 \"\" \"zentrax " << version << "\" \"User Commands\"\n";
  out << ".SH NAME\n" << roff(tool.name) << " \\- " << roff(tool.description) << "\n";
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
  out << ".SH OPTIONS\n";
  optionsSection(out, tool.options);
  if (!tool.commands.empty()) {
    out << ".SH COMMANDS\n";
    for (const CommandDoc& command : tool.commands) {
      out << ".SS \"" << roff(usageOf(command)) << "\"\n" << roff(command.description) << ".\n";
      optionsSection(out, command.options);
      if (!command.footer.empty() && command.footer != tool.footer) {
        preformatted(out, command.footer);
      }
    }
  }
  if (!tool.statNames.empty()) {
    out << ".SH STAT NAMES\n";
    preformatted(out, tool.statNames);
    std::string every;
    for (const std::string& name : statNames()) {
      if (!every.empty()) every += ", ";
      every += name;
    }
    out << ".PP\nEvery name, in the order of show \\-\\-json: " << roff(every) << ".\n";
  }
  out << ".SH EXIT STATUS\n";
  paragraph(out, tool.exitStatus);
  out << ".SH SEE ALSO\n.BR " << roff(seeAlso) << " (1)\n";
  return out.str();
}

// The completion knows the commands, each command's options (and which of them take a file or
// one of a few words), and its positional arguments in order: a file, or stat names with "=".
std::string bashCompletion(const ToolDoc& tool) {
  const std::string function = functionName(tool);
  std::ostringstream out;
  out << "# bash completion for " << tool.name << ", made from its command tables\n";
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
    out << "    COMPREPLY=($(compgen -W \"$commands " << words(namesOf(tool.options, false))
        << "\" -- \"$cur\"))\n    return\n  fi\n";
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
                  ? "          COMPREPLY=($(compgen -W " + singleQuoted(words(option.choices)) +
                        " -- \"$cur\"))\n"
                  : std::string("          COMPREPLY=($(compgen -f -- \"$cur\"))\n"));
      out << "          return ;;\n";
    }
    out << "      esac ;;\n";
  }
  out << "    *) return ;;\n  esac\n";
  out << "  if [[ $cur == -* ]]; then\n";
  out << "    COMPREPLY=($(compgen -W \"$flags $valued\" -- \"$cur\"))\n    return\n  fi\n";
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
  out << "    file | file...) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n";
  out << "    stat | stat...)\n";
  out << "      COMPREPLY=($(compgen -W \"$stats\" -- \"$cur\"))\n";
  out << "      compopt -o nospace 2>/dev/null ;;\n";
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
