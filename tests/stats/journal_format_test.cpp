// The stored formats, pinned by bytes: a journal written by this version and a history of the
// version before must read the same on every later version, or every user's restore points turn
// "damaged".
#include <gtest/gtest.h>

#include "stats/journal_record.h"

namespace zentrax {
namespace {

// A journal as written: a complete point, a rolled-back one, an undo of the first, a voided
// point, a point without its end (interrupted), and a record cut short by a crash.
constexpr std::string_view kJournal =
    "begin 1 2026-12-12T13:37:39Z zentrax-stats set 0 w1 s262160 f0123456789abcdef "
    "rom=/games/zentrax.nes base_top_speed=7>200 motor_accel.black=4660>29612 #00a7c309\n"
    "end 1 complete w1 #65518e13\n"
    "begin 2 2026-12-12T13:40:00Z zentrax-editor patch 0 w2 s262160 f0123456789abcdef "
    "rom=/games/my%20zentrax.nes motor_accel.red=1>4683 #a0997bad\n"
    "end 2 rolled-back w2 #b4e17584\n"
    "begin 3 2026-12-12T13:41:00Z zentrax-stats undo 1 w2 s262160 f0123456789abcdef "
    "rom=/games/zentrax.nes base_top_speed=200>7 motor_accel.black=29612>4660 #c5faec2c\n"
    "end 3 complete w2 #9c046ae2\n"
    "begin 4 2026-12-12T13:42:00Z zentrax-stats import 0 w3 s262160 f0123456789abcdef "
    "rom=/games/zentrax.nes base_top_speed=7>8 #40b7a448\n"
    "end 4 void w3 #49af600a\n"
    "begin 5 2026-12-12T13:43:00Z zentrax-stats set 0 w3 s0 f0000000000000000 "
    "rom=/games/old.nes base_top_speed=7>200 #a85cb7c7\n"
    "end 5 compl";

// These are the indices the fixture's base_top_speed, motor_accel.red and motor_accel.black fields
// must parse to, so parsed changes compare as StatChange values.
const int kBase = statIndex(StatGroup::baseTopSpeed, 0);
const int kRed = statIndex(StatGroup::motorAccel, 1);
const int kBlack = statIndex(StatGroup::motorAccel, 2);

// Splits on line breaks and drops a trailing piece that has no break. The fixture therefore gives
// nine lines, indices 0 to 8, and leaves out the cut "end 5 compl". Empty text gives no lines.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // the cut record
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Point 4 has a void end record and must not appear. Point 5 lost its end record to the cut and
// reads as interrupted. Neither counts as damage. The rom field must come back with %20 turned
// into a space.
TEST(JournalFormat, AJournalOfThisVersionReadsAsWritten) {
  const JournalSegment segment{"fixture.journal", kJournal};
  const JournalView view = readJournal(std::span(&segment, 1));
  EXPECT_TRUE(view.damage.empty());
  struct Expected {
    int number;
    PointKind kind;
    PointState state;
    std::string rom;
    std::vector<StatChange> changes;
  };
  const std::vector<Expected> expected = {
      {1,
       PointKind::set,
       PointState::complete,
       "/games/zentrax.nes",
       {{kBase, 7, 200}, {kBlack, 4660, 29612}}},
      {2, PointKind::patch, PointState::rolledBack, "/games/my zentrax.nes", {{kRed, 1, 4683}}},
      {3,
       PointKind::undo,
       PointState::complete,
       "/games/zentrax.nes",
       {{kBase, 200, 7}, {kBlack, 29612, 4660}}},
      {5, PointKind::set, PointState::interrupted, "/games/old.nes", {{kBase, 7, 200}}},
  };
  // This is an ASSERT because the checks below index oldestFirst by position.
  ASSERT_EQ(view.oldestFirst.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RestorePoint& point = view.oldestFirst[i];
    SCOPED_TRACE(point.number);
    EXPECT_EQ(point.number, expected[i].number);
    EXPECT_EQ(point.kind, expected[i].kind);
    EXPECT_EQ(point.state, expected[i].state);
    EXPECT_EQ(point.rom, expected[i].rom);
    EXPECT_EQ(point.changes, expected[i].changes);
  }
  EXPECT_EQ(view.oldestFirst[0].time, "2026-12-12T13:37:39Z");
  EXPECT_EQ(view.oldestFirst[1].program, "zentrax-editor");
  EXPECT_EQ(view.oldestFirst[2].undoes, 1);
  // Point 1's s and f fields must become the fingerprint's size 262160 and its value read as hex.
  EXPECT_EQ(view.oldestFirst[0].fingerprint, (FileFingerprint{262160, 0x0123456789abcdefULL}));
  EXPECT_EQ(view.oldestFirst[3].fingerprint, FileFingerprint{});
}

// Formatting the parsed points again must reproduce the stored lines exactly. The second argument
// of formatBeginRecord, and the third of formatEndRecord and formatVoidRecord, is the w field, so
// point 3 is written with 2. Because voided point 4 is not in the view, its line is checked
// through formatVoidRecord alone.
TEST(JournalFormat, ThisVersionWritesTheSameBytes) {
  const std::vector<std::string_view> lines = linesOf(kJournal);
  const JournalSegment segment{"fixture.journal", kJournal};
  const JournalView view = readJournal(std::span(&segment, 1));
  ASSERT_EQ(view.oldestFirst.size(), 4u);
  EXPECT_EQ(formatBeginRecord(view.oldestFirst[0], 1), lines[0]);
  EXPECT_EQ(formatEndRecord(1, PointState::complete, 1), lines[1]);
  EXPECT_EQ(formatBeginRecord(view.oldestFirst[1], 2), lines[2]);
  EXPECT_EQ(formatEndRecord(2, PointState::rolledBack, 2), lines[3]);
  EXPECT_EQ(formatBeginRecord(view.oldestFirst[2], 2), lines[4]);
  EXPECT_EQ(formatVoidRecord(4, 3), lines[7]);
  EXPECT_EQ(formatBeginRecord(view.oldestFirst[3], 3), lines[8]);
}

// Replaces each byte of each whole line in turn with 'x', or with 'y' where it already was 'x', so
// the byte always changes. parseRecord must refuse every such line, whichever field the byte falls
// in, including the closing #-field.
TEST(JournalFormat, AnyChangedByteOfARecordIsDamage) {
  for (const std::string_view line : linesOf(kJournal)) {
    for (std::size_t at = 0; at < line.size(); ++at) {
      std::string changed(line);
      changed[at] = changed[at] == 'x' ? 'y' : 'x';
      EXPECT_FALSE(parseRecord(changed).record) << changed;
    }
  }
}

// The version before kept one text file per resolved path.
constexpr std::string_view kPreviousHistory =
    "# zentrax restore points\n"
    "point 11\n"
    "rom: /games/zentrax.nes\n"
    "time: 2026-11-30T08:00:00Z\n"
    "program: zentrax-editor\n"
    "kind: patch\n"
    "state: complete\n"
    "base_top_speed: 7 -> 200\n"
    "\n"
    "point 12\n"
    "rom: /games/zentrax.nes\n"
    "time: 2026-11-30T08:05:00Z\n"
    "program: zentrax-stats\n"
    "kind: undo of point 11\n"
    "state: complete\n"
    "base_top_speed: 200 -> 7\n"
    "\n"
    "point 13\n"
    "rom: /games/zentrax.nes\n"
    "time: 2026-11-30T08:06:00Z\n"
    "program: zentrax-stats\n"
    "kind: set\n"
    "state: interrupted\n"
    "motor_accel.red: 1 -> 4683\n";

// The expected name is a literal, so any change in how previousHistoryName turns the path into a
// name fails here.
TEST(JournalFormat, AHistoryOfTheVersionBeforeReadsAsWritten) {
  EXPECT_EQ(previousHistoryName("/games/zentrax.nes"), "zentrax.nes-54ebfb7f9b39dfd8.history");
  const PreviousHistory history = readPreviousHistory(kPreviousHistory);
  // Zero means the header comment and the blank separator lines are accepted and not counted as
  // unread.
  EXPECT_EQ(history.unreadLines, 0);
  ASSERT_EQ(history.oldestFirst.size(), 3u);
  EXPECT_EQ(history.oldestFirst[0].number, 11);
  EXPECT_EQ(history.oldestFirst[0].kind, PointKind::patch);
  EXPECT_EQ(history.oldestFirst[0].program, "zentrax-editor");
  EXPECT_EQ(history.oldestFirst[1].kind, PointKind::undo);
  // The single line "kind: undo of point 11" gives both the undo kind and undoes 11.
  EXPECT_EQ(history.oldestFirst[1].undoes, 11);
  EXPECT_EQ(history.oldestFirst[1].time, "2026-11-30T08:05:00Z");
  EXPECT_EQ(history.oldestFirst[2].state, PointState::interrupted);
  EXPECT_EQ(history.oldestFirst[2].changes, (std::vector<StatChange>{{kRed, 1, 4683}}));
  EXPECT_EQ(history.oldestFirst[2].rom, "/games/zentrax.nes");
}

}  // namespace
}  // namespace zentrax
