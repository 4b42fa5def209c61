/*
 * Formats stat values into the show table and builds the help's list of stat names, all from the
 * layout tables. The table starts with the rows that have no index names. It then prints a Motor
 * section and a Tires section, and each section holds the grid rows whose columns match it.
 * carMotor rows appear under the motor names. statNameHelp goes through the groups once: it adds
 * each group's index letters to its name and explains each letter on the first name that uses it.
 */
#include "cli/text_output.h"

#include <array>
#include <iomanip>
#include <sstream>
#include <utility>

namespace zentrax {
namespace {

// The label column is 18 characters wide and left-aligned; each value is right-aligned in a column
// 9 characters wide.
constexpr int kLabelWidth = 18;
constexpr int kColumnWidth = 9;

// The grid's label up to its colon: what follows is a note for the editor's window.
std::string_view shortLabel(std::string_view label) {
  const std::size_t colon = label.find(':');
  // The colon is kept: a label "X: note" becomes "X:", and a label without a colon is kept whole.
  return colon == std::string_view::npos ? label : label.substr(0, colon + 1);
}

IndexNames columnsOf(const GridRow& row) {
  const IndexNames names = groupDef(row.group).indexNames;
  // carMotor rows are shown in the Motor section, under the same column names as motor rows.
  return names == IndexNames::carMotor ? IndexNames::motor : names;
}

void label(std::ostream& out, std::string_view text) {
  // Switches back to right alignment so that the values printed after the label line up on the
  // right.
  out << std::left << std::setw(kLabelWidth) << text << std::right;
}

void row(std::ostream& out, const GridRow& gridRow, const StatValues& values) {
  label(out, shortLabel(gridRow.label));
  for (int i = 0; i < gridRow.count; ++i) {
    // gridRow.first is an index within the group, so cell i shows the value at group index first +
    // i, which statIndex turns into an index into values.
    out << std::setw(kColumnWidth) << values[statIndex(gridRow.group, gridRow.first + i)];
  }
  out << "\n";
}

// A header of column names, then every row under those names.
template <std::size_t N>
void section(std::ostream& out, std::string_view title,
             const std::array<std::string_view, N>& columns, IndexNames names,
             const StatValues& values) {
  label(out, title);
  for (std::string_view column : columns) out << std::setw(kColumnWidth) << column;
  out << "\n";
  // Rows keep their kGridRows order within each section.
  for (const GridRow& gridRow : kGridRows) {
    if (columnsOf(gridRow) == names) row(out, gridRow, values);
  }
}

// The key, then the words, each after a space. Built by appending: GCC 12 warns falsely about
// operator+ here.
std::string joined(std::string_view key, std::span<const std::string_view> words) {
  std::string text(key);
  for (std::string_view word : words) {
    text += ' ';
    text += word;
  }
  return text;
}

}  // namespace

std::string statTable(const StatValues& values) {
  std::ostringstream out;
  for (const GridRow& gridRow : kGridRows) {
    // The rows with no index names come first, above both sections.
    if (columnsOf(gridRow) == IndexNames::none) row(out, gridRow, values);
  }
  out << "\n";
  section(out, "Motor:", kMotorNames, IndexNames::motor, values);
  out << "\n";
  section(out, "Tires:", kTireNames, IndexNames::tire, values);
  return out.str();
}

std::string statNameHelp() {
  constexpr int kKeyColumn = 35;
  std::string cars;
  // The list of car numbers; with a count of 3 it is "1 2 3".
  for (int car = 1; car <= kCarCount; ++car) {
    if (car > 1) cars += ' ';
    cars += std::to_string(car);
  }
  std::string text = "Stat names:\n";
  bool motorsTold = false;
  bool tiresTold = false;
  bool carsTold = false;
  for (const GroupDef& group : kGroups) {
    std::string name = "  ";
    name += group.name;
    std::string key;
    // Each index letter is explained on the first name that uses it.
    switch (group.indexNames) {
      case IndexNames::none:
        break;
      case IndexNames::motor:
        name += ".M";
        // std::exchange sets the flag and returns its old value, so only the first group of each
        // kind gets the key.
        if (!std::exchange(motorsTold, true)) key = joined("M:", kMotorNames);
        break;
      case IndexNames::tire:
        name += ".T";
        if (!std::exchange(tiresTold, true)) key = joined("T:", kTireNames);
        break;
      case IndexNames::carMotor:
        name += ".carJ.M";
        if (!std::exchange(carsTold, true)) key = "J: " + cars;
        break;
    }
    // Pads the name with spaces to 35 characters so that the keys line up in one column.
    if (!key.empty()) name.resize(kKeyColumn, ' ');
    text += name + key + "\n";
  }
  // The last line has no newline.
  return text + "'zentrax-stats show ROM --json' lists them all with their values.";
}

}  // namespace zentrax
