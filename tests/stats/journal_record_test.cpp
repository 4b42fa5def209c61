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

// A point of the previous version's history file, with lines to replace or add.
std::string previousPoint(int number, const std::string& kind, const std::string& state,
                          const std::string& change) {
  return "\npoint " + std::to_string(number) +
         "\nrom: /games/z\\\\n.nes\ntime: 2026-01-02T03:04:05Z\nprogram: zentrax-stats\nkind: " +
         kind + "\nstate: " + state + "\n" + change + "\n";
}

TEST(JournalRecord, ThePreviousHistoryIsReadAsStrictlyAsRecords) {
  const std::string good = previousPoint(1, "set", "complete", "base_top_speed: 3 -> 4");
  struct Case {
    const char* name;
    std::string second;  // a point after the good one
    int unread;
  };
  const std::vector<Case> cases = {
      {"undo of the first",
       previousPoint(2, "undo of point 1", "rolled back", "base_top_speed: 4 -> 3"), 0},
      {"unknown stat", previousPoint(2, "set", "complete", "top_speedo: 3 -> 4"), 1},
      {"out of range", previousPoint(2, "set", "complete", "base_top_speed: 3 -> 300"), 1},
      {"unknown state", previousPoint(2, "set", "done", "base_top_speed: 3 -> 4"), 1},
      {"unknown kind", previousPoint(2, "sett", "complete", "base_top_speed: 3 -> 4"), 1},
      {"undo of a later point", previousPoint(2, "undo of point 2", "complete", ""), 1},
      {"duplicate number", previousPoint(1, "set", "complete", "base_top_speed: 3 -> 4"), 1},
      {"huge number", "\npoint 2147483648\n", 1},
      {"cut by a crash", "\npoint 2\nrom: /games/z.nes\ntime: 2026", 1},
      {"no state", "\npoint 2\nrom: /games/z.nes\ntime: 2026-01-02T03:04:05Z\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviousHistory history = readPreviousHistory("# header\n" + good + c.second);
    EXPECT_EQ(history.unreadLines, c.unread);
    ASSERT_FALSE(history.oldestFirst.empty());
    EXPECT_EQ(history.oldestFirst[0].rom, "/games/z\\n.nes");
    EXPECT_EQ(history.oldestFirst.size(), c.unread == 0 ? 2u : 1u);
    // What is carried over reads back as a journal without damage, the first point complete.
    int segmentPoints = 0;
    const std::string records = previousHistoryRecords(history.oldestFirst, 199, segmentPoints);
    EXPECT_EQ(segmentPoints, 1);
    const JournalSegment segment{"j", records};
    const JournalView view = readJournal(std::span(&segment, 1));
    EXPECT_TRUE(view.damage.empty());
    ASSERT_EQ(view.oldestFirst.size(), history.oldestFirst.size());
    EXPECT_EQ(view.oldestFirst[0].state, PointState::complete);
  }
  EXPECT_EQ(previousHistoryName("/games/.zentrax.nes").substr(0, 13), "_zentrax.nes-");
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
