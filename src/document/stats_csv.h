// The stats as CSV, for spreadsheets: a header row "stat,value", then one row per stat.
#pragma once

#include <string>
#include <string_view>

#include "document/stats_document.h"
#include "stats/stat_layout.h"

namespace zentrax {

// The header row, then the selected stats in kStats order; lines end in "\n".
std::string statsCsv(const StatValues& values, const StatSelection& selection = kAllStats);

// Reads CSV as statsCsv writes it, with any subset of the stats, as strictly as the JSON
// document: a malformed row, an unknown stat, a value that is not an integer or does not fit its
// slot, a stat given twice are errors naming their line. Spreadsheets' habits are taken: a
// byte-order mark, CRLF line ends, fields in double quotes, blank lines.
ImportedStats parseStatsCsv(std::string_view text);

enum class DocumentFormat { json, csv };
// The document's format by its name (".json", ".csv", any case), else by its content: JSON
// starts with "{" after white space.
DocumentFormat documentFormatOf(std::string_view name, std::string_view content);

}  // namespace zentrax
