/*
 * Feeds parseStatsDocument inputs built to exhaust or confuse a JSON reader and checks that each
 * one is refused. The message must name the fault and stay under 200 characters. The document
 * helper wraps a stats body in the zentrax-stats/1 envelope and appends any trailing text, so most
 * cases differ only in one stat or in the bytes after the closing brace. A second test marks the
 * accepted edge: trailing white space passes. The largest unsigned 64-bit value passes the number
 * check and then fails on the slot's own range.
 */
#include "document/stats_document.h"

#include <gtest/gtest.h>

#include <string>

namespace zentrax {
namespace {

// For stats "\"a\": 1" and after " x", the text is {"format": "zentrax-stats/1", "stats": {"a":
// 1}} x, so trailing junk follows the last brace.
std::string document(const std::string& stats, const std::string& after = "") {
  return "{\"format\": \"zentrax-stats/1\", \"stats\": {" + stats + "}}" + after;
}

struct Hostile {
  const char* name;
  std::string text;
  const char* error;  // a part of the message
};

// Nesting is capped at 32 levels and the whole text at 1048576 bytes, and the cases reach both
// inside and outside the stats object. Duplicate keys are refused at any depth, quoted with their
// path, as "extra"."a". The three 300,000-character cases check that a message never echoes a long
// input.
TEST(HostileDocuments, AreRefusedClearlyWithShortMessages) {
  const std::string huge(300000, 'x');
  const Hostile cases[] = {
      {"100,000 levels in 200 KB", std::string(100000, '[') + std::string(100000, ']'),
       "nests deeper than 32 levels"},
      {"deep nesting inside stats",
       document("\"base_top_speed\": " + std::string(40, '[') + "1" + std::string(40, ']')),
       "nests deeper than 32 levels"},
      {"over 1 MiB", document("\"base_top_speed\": 1", std::string(1024 * 1024, ' ')),
       "larger than 1048576 bytes"},
      {"2^64", document("\"base_top_speed\": 18446744073709551616"),
       "stat base_top_speed: 18446744073709551616 is out of range"},
      {"-1", document("\"base_top_speed\": -1"), "stat base_top_speed: -1 is out of range"},
      {"huge negative", document("\"base_top_speed\": -99999999999999999999"),
       "stat base_top_speed: -99999999999999999999 is out of range"},
      {"trailing junk", document("\"base_top_speed\": 1", " x"), "syntax error"},
      {"NUL after the value", document("\"base_top_speed\": 1", std::string("\0junk", 5)),
       "syntax error"},
      {"duplicate key outside stats",
       "{\"format\": \"zentrax-stats/1\", \"extra\": {\"a\": 1, \"a\": 2}, \"stats\": {}}",
       "key \"extra\".\"a\" is given twice"},
      {"duplicate top-level key", "{\"format\": \"zentrax-stats/1\", \"stats\": {}, \"stats\": {}}",
       "key \"stats\" is given twice"},
      {"huge value", document("\"base_top_speed\": \"" + huge + "\""), "is not an integer"},
      {"huge unknown stat", document("\"" + huge + "\": 1"), "unknown stat"},
      {"huge bad literal", document("\"base_top_speed\": " + huge), "syntax error"},
  };
  // SCOPED_TRACE tags each failure with its case name, so the one loop still tells which input
  // broke.
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportedStats imported = parseStatsDocument(c.text);
    EXPECT_FALSE(imported.ok);
    EXPECT_NE(imported.error.find(c.error), std::string::npos) << imported.error;
    EXPECT_LT(imported.error.size(), 200u) << "the message quotes too much of the input";
  }
}

// Trailing white space, including CR and tab, is allowed after the closing brace.
// 18446744073709551615 is 2^64 − 1, the largest value that parses as a number, so it gets the
// slot's 0..255 message rather than "out of range".
TEST(HostileDocuments, WhiteSpaceAfterTheValueAndTheLargestIntegersAreFine) {
  ImportedStats ok = parseStatsDocument(document("\"base_top_speed\": 255", " \n\t\r\n"));
  EXPECT_TRUE(ok.ok) << ok.error;
  // In range for a number, not for the slot: the slot's own message.
  ImportedStats big = parseStatsDocument(document("\"base_top_speed\": 18446744073709551615"));
  EXPECT_NE(big.error.find("does not fit 0..255"), std::string::npos) << big.error;
}

}  // namespace
}  // namespace zentrax
