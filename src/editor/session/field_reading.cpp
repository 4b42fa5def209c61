// How the editor reads a field's text: what a patch writes from it, and how it says so.
#include <algorithm>

#include "editor/session/editor_session.h"
#include "editor/session/session_messages.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

std::string rangeOf(int stat) {
  // Appended rather than added to the literal: GCC 12 warns wrongly of an overlapping copy.
  std::string range("0..");
  range += std::to_string(slotMax(stat));
  return range;
}

}  // namespace

// The cut flag and the ignored tail are worked out separately, so one reading can carry both
// notes. The tail is kept only when digits were found; a text with no number reports no ignored
// part.
FieldReading readField(const std::string& text, int stat) {
  const FieldText::Reading read = FieldText::read(text);
  FieldReading reading;
  reading.hasDigits = read.hasDigits();
  reading.writes = cutToSlot(read.value(), stat);
  reading.cut = !read.fitsIn(slotMax(stat));
  if (reading.hasDigits) reading.ignored = text.substr(read.digitsEnd);
  return reading;
}

// The notes keep a fixed order: empty or no number, then the cut, then the ignored tail, joined by
// "; " inside one pair of parentheses. For the header's example: "300 -> writes 44 (does not fit
// 0..255)".
std::string describeReading(const std::string& text, const FieldReading& reading, int stat) {
  std::string line = quotedPrefix(text) + " -> writes " + std::to_string(reading.writes);
  std::vector<std::string> notes;
  // An empty text and a wordy text both lack digits, but they get different notes.
  if (text.empty()) {
    notes.emplace_back("empty");
  } else if (!reading.hasDigits) {
    notes.emplace_back("no number");
  }
  if (reading.cut) notes.push_back("does not fit " + rangeOf(stat));
  if (!reading.ignored.empty()) {
    std::string note(1, '"');
    note += quotedPrefix(reading.ignored);
    note += "\" is ignored";
    notes.push_back(note);
  }
  if (!notes.empty()) {
    line += " (";
    for (std::size_t i = 0; i < notes.size(); ++i) line += (i > 0 ? "; " : "") + notes[i];
    line += ")";
  }
  return line;
}

std::string describeEdit(const PendingEdit& edit) {
  std::string line = statName(edit.stat) + ": file " + std::to_string(edit.loaded) + ", field ";
  // The short form is used only when the text is exactly the decimal of the written value. "007"
  // reads without a warning but still differs from "7", so it gets the long form "007 -> writes 7"
  // with no notes.
  if (edit.text == std::to_string(edit.reading.writes) && !edit.reading.warns()) {
    return line + edit.text;
  }
  return line + describeReading(edit.text, edit.reading, edit.stat);
}

std::string describeConflict(const Conflict& conflict) {
  return statName(conflict.stat) + ": loaded " + std::to_string(conflict.loaded) + ", on disk " +
         std::to_string(conflict.onDisk) + ", field " + std::to_string(conflict.field);
}

// The second line is added only when the reading warns, so a plain number's tooltip is just the
// name and the range.
std::string fieldToolTip(int stat, const std::string& text) {
  std::string tip = statName(stat) + ", " + rangeOf(stat);
  const FieldReading reading = readField(text, stat);
  if (reading.warns()) {
    tip += '\n';
    tip += describeReading(text, reading, stat);
  }
  return tip;
}

// The parsed value is held to 0..max before stepping, so "300" in a byte field steps down to 254
// and not 299. Working in 64 bits keeps max plus steps from wrapping.
std::string stepWithin(const std::string& text, std::uint32_t max, int steps) {
  const auto top = static_cast<std::int64_t>(max);
  const std::int64_t base = std::clamp<std::int64_t>(FieldText::parse(text), 0, top);
  return FieldText::format(std::clamp<std::int64_t>(base + steps, 0, top));
}

std::string stepFieldText(const std::string& text, int stat, int steps) {
  return stepWithin(text, slotMax(stat), steps);
}

// A word is bare only if it is non-empty and every character is alphanumeric or in plain; an empty
// word comes back as a quoted empty pair.
std::string shellQuoted(const std::string& word, CommandShell shell) {
  // cmd splits words at , ; = and expands %; PowerShell takes $ and @ for its own.
  const std::string_view plain = shell == CommandShell::posix ? "_./,:+@%=-" : "_./\\:+-";
  const bool bare = !word.empty() && std::all_of(word.begin(), word.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           plain.find(c) != std::string_view::npos;
  });
  if (bare) return word;
  if (shell == CommandShell::cmd) {
    std::string quoted = "\"";
    for (char c : word) {
      // Inside cmd's double quotes, a quote is written twice.
      if (c == '"') quoted += '"';
      quoted += c;
    }
    return quoted + "\"";
  }
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // The single quote is closed, an escaped quote is added, and the quote is reopened.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace zentrax::editor
