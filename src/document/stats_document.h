// The stats as JSON: the flat object of "show --json" and the document of export and import.
#pragma once

#include <string>
#include <string_view>

#include "stats/stat_layout.h"

namespace zentrax {

inline constexpr std::string_view kDocumentFormat = "zentrax-stats/1";
// Larger documents, and deeper nesting, are refused before they are parsed.
inline constexpr std::size_t kMaxDocumentSize = 1024 * 1024;
inline constexpr int kMaxDocumentDepth = 32;

// {NAME: INTEGER, ...} for all 60 stats in kStats order, pretty-printed, ending in a newline.
std::string statsJson(const StatValues& values);
// {"format": "zentrax-stats/1", "stats": {NAME: INTEGER, ...}} for the selected stats in kStats
// order, ending in a newline.
std::string statsDocument(const StatValues& values, const StatSelection& selection = kAllStats);

struct ImportedStats {
  bool ok = false;
  std::string error;        // what is wrong, naming the stat or the line, when not ok
  StatValues values{};      // the given values, each within its slot
  StatSelection selection;  // which stats the document gives
};

// Reads a document as statsDocument writes it, with any subset of the stats. Strict, unlike field
// text: malformed JSON, a missing or other format, an unknown key or stat, a stat given twice,
// a value that is not an integer or does not fit its slot are all errors; so are a document over
// kMaxDocumentSize, nesting past kMaxDocumentDepth, an integer outside 0..2^64-1 ("out of
// range") and anything but white space after the value. Messages quote only a short prefix of
// the input.
ImportedStats parseStatsDocument(std::string_view text);

}  // namespace zentrax
