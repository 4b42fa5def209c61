// The programs' command lines as data, read off the tables their help is made from, and what is
// made from that data at build time: the man pages and the completions for bash, zsh and fish.
#pragma once

#include <string>
#include <vector>

namespace zentrax {

enum class ValueKind {
  none,    // a flag: no value
  file,    // a path
  stat,    // STAT=VALUE, a stat's name and its new value
  choice,  // one of a few words
};

struct OptionDoc {
  std::vector<std::string> names;  // "-o", "--output"; empty for a positional argument
  std::string value;               // what the value stands for ("FILE"); empty for a flag
  std::string description;
  ValueKind kind = ValueKind::none;
  std::vector<std::string> choices;  // the words of a choice
  bool positional = false;
  bool repeats = false;  // a positional argument that takes every word after it
  bool required = false;
};

struct CommandDoc {
  std::string name;
  std::string description;
  std::vector<OptionDoc> options;     // options and positional arguments, in the order of the help
  std::string footer;                 // the help's last paragraph; may be empty
  std::vector<std::string> examples;  // command lines as a user types them
};

struct ToolDoc {
  std::string name;
  std::string description;
  std::vector<OptionDoc> options;  // the program's own: --help, --version
  std::vector<CommandDoc> commands;
  std::string footer;                    // the help's last paragraph
  std::string statNames;                 // the help's list of stat names
  std::string exitStatus;                // the help's lines on exit statuses
  std::vector<std::string> examples;     // command lines as a user types them, with what they do
  std::vector<std::string> environment;  // "NAME", then what it does, in pairs
  std::vector<std::string> files;        // "PATH", then what it holds, in pairs
};

// zentrax-stats as its help shows it.
ToolDoc zentraxStatsDoc();

// The editor's command line, from the table its main parses with.
ToolDoc zentraxEditorDoc();

// Every stat's script name, in the order of show --json.
std::vector<std::string> statNames();

// The man page, dated (YYYY-MM-DD) from the release.
std::string manPage(const ToolDoc& tool, const std::string& version, const std::string& date,
                    const std::string& seeAlso);
std::string bashCompletion(const ToolDoc& tool);
std::string zshCompletion(const ToolDoc& tool);
std::string fishCompletion(const ToolDoc& tool);

}  // namespace zentrax
