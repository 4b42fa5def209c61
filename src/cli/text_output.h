// The tool's texts made from the stat tables: the show table and the list of stat names.
#pragma once

#include <string>

#include "stats/stat_layout.h"

namespace zentrax {

// The stats as the editor's grid shows them: the base top speed, the rows under the motor
// names, the rows under the tire names.
std::string statTable(const StatValues& values);

// How the stats are named on the command line, for the help of set and import.
std::string statNameHelp();

}  // namespace zentrax
