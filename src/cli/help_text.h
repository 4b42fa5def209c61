// The help a person reads: a tool's and each command's, wrapped to 80 columns, from the same
// command tables as the man pages and completions; and the nearest name to a mistyped one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/shell_files.h"

namespace zentrax {

// The help's width: every line is shorter than a terminal of 80 columns.
inline constexpr std::size_t kHelpWidth = 79;

// text filled into lines of at most width columns, every line after the first indented by
// indent spaces; a newline in text starts a new line.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent);

// "set ROM STAT=VALUE... [--ips|--bps|--ups PATCH] [--no-restore-point] [-q]": the command's
// arguments and then its options in brackets, leaving out --help. Options that stand for the
// same placeholder, one after the other, are alternatives.
std::vector<std::string> synopsisWords(const CommandDoc& command);

std::string toolHelp(const ToolDoc& tool);
std::string commandHelp(const ToolDoc& tool, const CommandDoc& command);

// Edits (insertions, deletions, substitutions and swaps of neighbours) from a to b.
std::size_t editDistance(const std::string& a, const std::string& b);

// The candidate nearest to word, when it is near enough to be what was meant.
std::optional<std::string> nearestName(const std::string& word,
                                       const std::vector<std::string>& candidates);

}  // namespace zentrax
