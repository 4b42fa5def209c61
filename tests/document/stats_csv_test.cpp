// Stats as CSV: what export writes, import reads back; every rejection names its line.
#include "document/stats_csv.h"

#include <gtest/gtest.h>

#include "rom_fixture.h"

namespace zentrax {
namespace {

// The round trip decodes the fixture ROM with the recognised layout, writes every stat and parses
// the text back. The prefix check pins the header row and base_top_speed as the first stat, so a
// reordering of the stats shows up at once. A full read must also mark every stat as selected.
TEST(StatsCsv, RoundTripsEveryStatInTheOrderOfTheStats) {
  const StatValues values = decode(test::makeRom(), kRecognisedLayout);
  const std::string csv = statsCsv(values);
  EXPECT_TRUE(csv.starts_with("stat,value\nbase_top_speed,"));
  // A name with a group, a car and a motor checks that nested groups are spelled out per car.
  EXPECT_NE(csv.find("\ntop_speed.car2.silver,"), std::string::npos);
  const ImportedStats read = parseStatsCsv(csv);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.values, values);
  EXPECT_TRUE(read.selection.all());
}

// Only the stats in the selection are written, whatever the other values hold. With index 1 of
// motorAccel selected, the text is the header plus the single row motor_accel.red.
TEST(StatsCsv, WritesOnlyTheSelectedStats) {
  StatValues values{};
  values[statIndex(StatGroup::motorAccel, 1)] = 1500;
  StatSelection one;
  one.set(statIndex(StatGroup::motorAccel, 1));
  EXPECT_EQ(statsCsv(values, one), "stat,value\nmotor_accel.red,1500\n");
}

// The input has a UTF-8 byte order mark, quoted header fields, CRLF line ends, a blank line,
// spaces around a value and no final newline, and all of it must be accepted. The row
// top_speed.car1.mega lands at statIndex(topSpeed, 6), so index 6 is the seventh motor of car 1.
TEST(StatsCsv, TakesWhatSpreadsheetsWrite) {
  const ImportedStats read = parseStatsCsv(
      "\xEF\xBB\xBF\"stat\",\"value\"\r\n\r\n\"motor_accel.red\", 1500 "
      "\r\ntop_speed.car1.mega,224");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.values[statIndex(StatGroup::motorAccel, 1)], 1500);
  EXPECT_EQ(read.values[statIndex(StatGroup::topSpeed, 6)], 224);
  // The selection marks exactly the rows given, here 2, not every stat.
  EXPECT_EQ(read.selection.count(), 2u);
}

TEST(StatsCsv, RejectsAndNamesTheLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  // Negatives and $-hex are "not an integer" in CSV. Byte slots take 0..255 and word slots
  // 0..65535. A number past 64 bits fails as "out of range" before any slot bound is checked. A
  // long unknown name is quoted cut short and ended with "...".
  const Case cases[] = {
      {"empty", "", "line 1: the header row stat,value is missing"},
      {"no header", "base_top_speed,1\n", "line 1: the first row must be the header"},
      {"unknown stat", "stat,value\nbase_top_speed,1\nmotor_accel.blue,3\n",
       "line 3: unknown stat \"motor_accel.blue\""},
      {"not an integer", "stat,value\nbase_top_speed,$1F\n",
       "line 2: stat base_top_speed: \"$1F\" is not an integer"},
      {"negative", "stat,value\nbase_top_speed,-1\n",
       "line 2: stat base_top_speed: \"-1\" is not an integer"},
      {"too wide for a byte", "stat,value\ntop_speed.car1.red,256\n",
       "line 2: stat top_speed.car1.red: \"256\" does not fit 0..255"},
      {"too wide for a word", "stat,value\nai_accel.car1.red,65536\n",
       "line 2: stat ai_accel.car1.red: \"65536\" does not fit 0..65535"},
      {"past 64 bits", "stat,value\nbase_top_speed,18446744073709551616\n",
       "line 2: stat base_top_speed: \"18446744073709551616\" is out of range"},
      {"given twice", "stat,value\nbase_top_speed,1\n\nbase_top_speed,2\n",
       "line 4: stat base_top_speed is given twice (first on line 2)"},
      {"three fields", "stat,value\nbase_top_speed,1,2\n",
       "line 2: \"base_top_speed,1,2\" is not a row of two fields"},
      {"one field", "stat,value\nbase_top_speed\n", "line 2: \"base_top_speed\" is not a row"},
      {"open quote", "stat,value\n\"base_top_speed,1\n", "line 2: "},
      {"long junk quoted as a prefix",
       "stat,value\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,1\n",
       "line 2: unknown stat \"xxxxxxxxxxxxxxxxxxxxxxxx...\""},
  };
  for (const Case& c : cases) {
    const ImportedStats read = parseStatsCsv(c.text);
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_TRUE(read.error.starts_with(c.error)) << c.name << ": " << read.error;
  }
}

// A known extension decides first, whatever the case of its letters, so "tuning.CSV" is CSV
// despite its brace and ".json" is JSON despite a CSV header. Without one, as for "-" or ".txt",
// the content decides: a brace after leading white space means JSON, and a stat,value header means
// CSV.
TEST(DocumentFormat, ByNameElseByContent) {
  EXPECT_EQ(documentFormatOf("tuning.CSV", "{"), DocumentFormat::csv);
  EXPECT_EQ(documentFormatOf("tuning.json", "stat,value"), DocumentFormat::json);
  EXPECT_EQ(documentFormatOf("-", "\n  {\"format\": 1}"), DocumentFormat::json);
  EXPECT_EQ(documentFormatOf("tuning.txt", "stat,value\n"), DocumentFormat::csv);
}

}  // namespace
}  // namespace zentrax
