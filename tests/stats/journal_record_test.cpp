#include "stats/journal_record.h"

#include <gtest/gtest.h>

namespace zentrax {
namespace {

RestorePoint samplePoint() {
  RestorePoint point;
  point.number = 41;
  point.time = "2026-12-12T13:37:39Z";
  point.program = "zentrax-stats";
  point.kind = PointKind::undo;
  point.undoes = 40;
  // Any byte but NUL may stand in a path; the record stays one line of fields.
  point.rom = "/games/my zentrax #2/100%\n\x01.nes";
  point.changes = {{0, 200, 5}, {statIndex(StatGroup::aiAccel, 20), 65535, 0}};
  point.fingerprint = {262160, 0xaf17643880be1907ULL};
  return point;
}

TEST(JournalRecord, ABeginRecordReadsBackAsWritten) {
  const RestorePoint point = samplePoint();
  const std::string line = formatBeginRecord(point, 7);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const ParsedRecord parsed = parseRecord(line);
  ASSERT_TRUE(parsed.record) << parsed.reason;
  EXPECT_EQ(parsed.record->type, JournalRecord::Type::begin);
  EXPECT_EQ(parsed.record->segmentPoints, 7);
  const RestorePoint& back = parsed.record->point;
  EXPECT_EQ(back.number, point.number);
  EXPECT_EQ(back.rom, point.rom);
  EXPECT_EQ(back.kind, PointKind::undo);
  EXPECT_EQ(back.undoes, 40);
  EXPECT_EQ(back.changes, point.changes);
  EXPECT_EQ(back.fingerprint, point.fingerprint);
}

TEST(JournalRecord, TheTailGivesTheLastNumberWithoutTheRestOfTheJournal) {
  RestorePoint point = samplePoint();
  point.kind = PointKind::set;
  point.undoes = 0;
  const std::string journal =
      formatBeginRecord(point, 3) + "\n" + formatEndRecord(41, PointState::complete, 3) + "\n";
  // A window that starts inside the begin record still finds the end record.
  const JournalTail tail = readJournalTail(std::string_view(journal).substr(20), false);
  EXPECT_TRUE(tail.found);
  EXPECT_EQ(tail.lastNumber, 41);
  EXPECT_EQ(tail.segmentPoints, 3);
  EXPECT_TRUE(tail.endsInLineBreak);

  // A record cut by a crash is passed over; the next one starts on a line of its own.
  const std::string cut = journal + "begin 42 2026";
  const JournalTail afterCrash = readJournalTail(cut, true);
  EXPECT_EQ(afterCrash.lastNumber, 41);
  EXPECT_FALSE(afterCrash.endsInLineBreak);

  // A damaged last record sends the appender to the whole segment.
  const std::string damaged = journal + "end 41 complete w3 #00000000\n";
  EXPECT_FALSE(readJournalTail(std::string_view(damaged).substr(1), false).found);
}

}  // namespace
}  // namespace zentrax
