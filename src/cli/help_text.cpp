/*
 * Builds the plain-text help for a tool and for each of its commands from the ToolDoc and
 * CommandDoc tables, and suggests a name for a mistyped one. toolHelp and commandHelp turn every
 * entry into a line through termOf and listEntry, and both of those fill their text with wrapped.
 * commandHelp also builds its usage line from synopsisWords and usageLines. nearestName ranks the
 * candidates by editDistance. No state is shared between calls; only the column constants are
 * common to all of them.
 */
#include "cli/help_text.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace zentrax {
namespace {

// Text is built by appending throughout: GCC 12 warns falsely about operator+ on strings here.

// Where the descriptions of a list of terms start.
constexpr std::size_t kTermColumn = 24;

// Only the exact name "--help" matches, so an option written as "-h" alone is not taken for help.
bool isHelp(const OptionDoc& option) {
  return std::find(option.names.begin(), option.names.end(), "--help") != option.names.end();
}

// "-o, --output FILE", "--format json|csv", or "ROM" for a positional argument.
std::string termOf(const OptionDoc& option) {
  std::string text;
  // A positional argument shows just its placeholder, and its names are ignored; for the others a
  // list of choices wins over the placeholder.
  if (option.positional) return option.value;
  for (const std::string& name : option.names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  if (!option.choices.empty()) {
    text += ' ';
    for (std::size_t i = 0; i < option.choices.size(); ++i) {
      if (i > 0) text += '|';
      text += option.choices[i];
    }
  } else if (!option.value.empty()) {
    text += ' ';
    text += option.value;
  }
  return text;
}

// "  TERM        description, wrapped under itself".
std::string listEntry(const std::string& term, const std::string& description) {
  std::string text = "  ";
  text += term;
  // This keeps at least two spaces before the description. A term of 17 characters makes 19 with
  // the indent, so 5 spaces pad it to column 24. A term of 23 characters makes 25, so the
  // description starts on the next line instead.
  if (text.size() + 2 > kTermColumn) {
    text += '\n';
    text += std::string(kTermColumn, ' ');
  } else {
    text += std::string(kTermColumn - text.size(), ' ');
  }
  // Descriptions fill 55 columns (79 − 24), and continued lines are indented to the term column.
  text += wrapped(description, kHelpWidth - kTermColumn, kTermColumn);
  text += '\n';
  return text;
}

// This capitalises the first character and adds a missing full stop. An empty text stays empty.
std::string sentence(std::string text) {
  if (!text.empty()) {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (text.back() != '.') text += '.';
  }
  return text;
}

// The usage line of words after prefix, continued under the first word.
std::string usageLines(const std::string& prefix, const std::vector<std::string>& words) {
  std::string lines = prefix;
  std::size_t column = prefix.size();
  bool first = true;
  for (const std::string& word : words) {
    // The first word on each line is never moved, so a word wider than the line still goes on the
    // line after the prefix.
    if (!first && column + 1 + word.size() > kHelpWidth) {
      lines += '\n';
      lines += std::string(prefix.size(), ' ');
      column = prefix.size();
      first = true;
    }
    if (!first) {
      lines += ' ';
      ++column;
    }
    lines += word;
    column += word.size();
    first = false;
  }
  return lines + "\n";
}

}  // namespace

// Each line of text is a paragraph whose runs of whitespace collapse to one space. An empty
// paragraph still flushes, which yields an empty line. Widths count only the line's own text, not
// the indent.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent) {
  std::string out;
  std::istringstream paragraphs(text);
  bool firstLine = true;
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    std::istringstream words(paragraph);
    std::string line;
    auto flush = [&] {
      if (!firstLine) {
        out += '\n';
        out += std::string(indent, ' ');
      }
      out += line;
      line.clear();
      firstLine = false;
    };
    for (std::string word; words >> word;) {
      // A lone "-" (standard input) stays on the line of the word after it.
      std::string next;
      // A trailing "-" with no word after it stays a word of its own.
      if ((word == "-" || word == "(-") && words >> next) {
        word += ' ';
        word += next;
      }
      // A word longer than width is not broken; it sits alone on an overlong line.
      if (!line.empty() && line.size() + 1 + word.size() > width) flush();
      if (!line.empty()) line += ' ';
      line += word;
    }
    flush();
  }
  return out;
}

// The command's name comes first, then the positional arguments, then the options in table order.
// A repeating optional argument STAT becomes "[STAT...]".
std::vector<std::string> synopsisWords(const CommandDoc& command) {
  std::vector<std::string> words;
  if (!command.name.empty()) words.push_back(command.name);
  for (const OptionDoc& option : command.options) {
    if (!option.positional) continue;
    std::string word = option.value;
    if (option.repeats) word += "...";
    if (!option.required) word = "[" + word + "]";
    words.push_back(word);
  }
  const std::vector<OptionDoc>& options = command.options;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionDoc& option = options[i];
    if (option.positional || isHelp(option)) continue;
    std::string word = "[";
    word += option.names.front();
    // --ips, --bps and --ups PATCH: one of them.
    while (!option.value.empty() && i + 1 < options.size() && !options[i + 1].positional &&
           options[i + 1].value == option.value) {
      ++i;
      word += '|';
      word += options[i].names.front();
    }
    const std::string term = termOf(option);
    // This takes the last word of the term, which is the placeholder of the first option in the
    // group.
    const std::size_t space = term.rfind(' ');
    if (!option.value.empty() && space != std::string::npos) {
      word += ' ';
      word += term.substr(space + 1);
    }
    word += ']';
    words.push_back(word);
  }
  return words;
}

std::string toolHelp(const ToolDoc& tool) {
  std::string text = "Usage: ";
  text += tool.name;
  text += " COMMAND [OPTIONS] ARGUMENTS...\n       ";
  text += tool.name;
  text += " [COMMAND] --help\n       ";
  text += tool.name;
  text += " --version\n\n";
  text += wrapped(tool.description, kHelpWidth, 0);
  text += "\n\nCommands:\n";
  for (const CommandDoc& command : tool.commands)
    text += listEntry(command.name, command.description);
  text += "\nOptions:\n";
  for (const OptionDoc& option : tool.options)
    text += listEntry(termOf(option), option.description);
  if (!tool.footer.empty()) {
    text += '\n';
    text += wrapped(tool.footer, kHelpWidth, 0);
    text += '\n';
  }
  if (!tool.exitStatus.empty()) {
    text += '\n';
    text += tool.exitStatus;
    text += '\n';
  }
  return text;
}

std::string commandHelp(const ToolDoc& tool, const CommandDoc& command) {
  std::string prefix = "Usage: ";
  prefix += tool.name;
  prefix += ' ';
  prefix += command.name;
  prefix += ' ';
  std::vector<std::string> words = synopsisWords(command);
  // This relies on synopsisWords having put the command's name first.
  words.erase(words.begin());  // the command's name is in the prefix
  std::string text = usageLines(prefix, words);
  text += '\n';
  text += wrapped(sentence(command.description), kHelpWidth, 0);
  text += '\n';
  std::string arguments;
  std::string options;
  for (const OptionDoc& option : command.options) {
    (option.positional ? arguments : options) += listEntry(termOf(option), option.description);
  }
  if (!arguments.empty()) {
    text += "\nArguments:\n";
    text += arguments;
  }
  if (!options.empty()) {
    text += "\nOptions:\n";
    text += options;
  }
  if (!command.footer.empty()) {
    // Indented lines, such as the list of stat names, stay as they are.
    text += '\n';
    std::istringstream lines(command.footer);
    for (std::string line; std::getline(lines, line);) {
      // A line that begins with a space is kept as it is; every other line is wrapped from column
      // 0.
      text += line.starts_with(" ") ? line : wrapped(line, kHelpWidth, 0);
      text += '\n';
    }
  }
  if (!command.examples.empty()) {
    text += command.examples.size() == 1 ? "\nExample:\n" : "\nExamples:\n";
    for (const std::string& example : command.examples) {
      text += "  ";
      text += example;
      text += '\n';
    }
  }
  return text;
}

// This is the optimal-string-alignment distance, in which a swap of neighbours costs 1. For "ab"
// and "ba", row 1 is [1,1,1], and the swap check at i=2, j=2 takes before[0]+1 = 1.
std::size_t editDistance(const std::string& a, const std::string& b) {
  // Rows of the table of distances between prefixes, three at a time for the swaps.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // before must take previous's row before previous is overwritten; otherwise the swap check
    // would read the current row.
    before = previous;
    previous = current;
  }
  return previous[b.size()];
}

std::optional<std::string> nearestName(const std::string& word,
                                       const std::vector<std::string>& candidates) {
  // A third of the word may be wrong (so nothing of "-x"); two candidates as near as each other
  // are no answer.
  const std::size_t allowed = word.size() / 3;
  std::optional<std::string> nearest;
  std::size_t best = allowed + 1;
  bool tie = false;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = editDistance(word, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
      tie = false;
    } else if (distance == best) {
      tie = true;
    }
  }
  // A distance of 0 means the word already is a candidate, so there is nothing to suggest.
  if (tie || best == 0 || !nearest) return std::nullopt;
  return nearest;
}

}  // namespace zentrax
