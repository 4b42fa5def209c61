// The restore-point journal of one ROM file, as bytes: its records, how they are written and
// checked, and what an undo writes. No file is touched here; src/io/ appends and reads.
//
// A journal is lines of text, each one record, appended and never rewritten:
//
//   begin 12 2026-12-12T13:37:39Z zentrax-stats set 0 w12 s262160 f0123456789abcdef
//     rom=/games/zentrax.nes base_top_speed=7>9 motor_accel.black=4660>17185 #1a2b3c4d
//   end 12 complete w12 #5e6f7a8b
//
// (a begin record is one line). "begin" opens point 12 before the ROM changes; "end" closes it
// once the ROM is flushed ("complete") or put back ("rolled-back"), or drops it ("void") when
// the ROM was never written; a point without an end is interrupted. The number after w counts the
// points other than undos in the record's segment, so that an append needs the last record only. s
// and f are the size and fingerprint of the file the point was made on. The last field is the
// CRC-32 of everything before " #".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stats/stat_layout.h"

namespace zentrax {

// The points an undo can reach that a ROM's history keeps: undos are not counted, so an undo
// never pushes one of them out.
inline constexpr int kMaxRestorePoints = 200;
// Point numbers are positive and fit a signed 32-bit int.
inline constexpr std::int64_t kMaxPointNumber = 0x7FFFFFFF;

enum class PointKind { patch, set, import, undo };

enum class PointState {
  interrupted,  // recorded, but the write was never seen to complete
  complete,     // the write reached the disk
  rolledBack,   // the write failed and the bytes it had changed were written back
};

struct StatChange {
  int stat = 0;  // position in kStats
  std::uint32_t before = 0;
  std::uint32_t after = 0;

  bool operator==(const StatChange&) const = default;
};

// What tells one ROM file from another with the same tables: its size and a hash of the bytes
// around the tables that are no stat (the bytes every write reads anyway).
struct FileFingerprint {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;

  bool operator==(const FileFingerprint&) const = default;
};

struct RestorePoint {
  int number = 0;       // counts up per ROM, from 1
  std::string rom;      // the path the file was written by, as a label
  std::string time;     // ISO 8601 UTC, e.g. 2026-12-12T13:37:39Z
  std::string program;  // "zentrax-editor", "zentrax-stats"
  PointKind kind = PointKind::patch;
  int undoes = 0;  // for an undo: the number of the point it reverted
  PointState state = PointState::interrupted;
  std::vector<StatChange> changes;
  FileFingerprint fingerprint;  // of the file the point was made on; size 0: not recorded
};

// The number of the completed undo that reverted a point, 0 when none did.
int undoneBy(const std::vector<RestorePoint>& points, int number);

// Text from a journal as it may be shown on a terminal: each byte below 0x20 but tab, and DEL,
// as \xNN.
std::string printableText(std::string_view text);

const char* pointKindName(PointKind kind);
const char* pointStateName(PointState state);

// The fingerprint of a file of size bytes of which areas were read with this layout.
FileFingerprint fingerprintOf(std::uint64_t size, std::span<const ReadArea> areas,
                              const StatLayout& layout);

// A record's body with its checksum appended.
std::string sealedRecord(std::string body);
// One record, without its line break. segmentPoints is the w field.
std::string formatBeginRecord(const RestorePoint& point, int segmentPoints);
std::string formatEndRecord(int number, PointState state, int segmentPoints);
// The end of a point whose write never started (its begin record was written, but could not be
// confirmed on disk): readers drop the point.
std::string formatVoidRecord(int number, int segmentPoints);

struct JournalRecord {
  enum class Type { begin, end };
  Type type = Type::begin;
  // For begin: the point as recorded (state interrupted); for end: number and state only.
  RestorePoint point;
  int segmentPoints = 0;
  bool voided = false;  // an end record that drops its point
};

// A record checked field by field: checksum, known stats, values within their slot, numbers in
// bounds. The reason when it is not one.
struct ParsedRecord {
  std::optional<JournalRecord> record;
  std::string reason;
};
ParsedRecord parseRecord(std::string_view line);

// One segment's bytes, with the name its damage is reported under.
struct JournalSegment {
  std::string name;
  std::string_view text;
};

// A line that is not a valid record, or does not fit the records before it.
struct JournalDamage {
  std::string file;
  int line = 0;  // from 1
  std::string reason;
  int afterPoint = 0;  // the newest point begun before it, 0 when none
};

struct JournalView {
  std::vector<RestorePoint> oldestFirst;  // the newest kMaxRestorePoints points and their undos
  std::vector<JournalDamage> damage;
};

// Reads segments given oldest first. A last line without its line break is a record cut short
// by a crash: it is left out, as if never written, and is no damage.
JournalView readJournal(std::span<const JournalSegment> segments);

// What an append needs to know, from the last bytes of a segment.
struct JournalTail {
  bool found = false;           // a whole, valid record was found
  int lastNumber = 0;           // the newest point number it names
  int segmentPoints = 0;        // its w field
  bool endsInLineBreak = true;  // false: a cut record, the next one starts on a line of its own
};
// tail: the last bytes of a segment (all of it when wholeSegment).
JournalTail readJournalTail(std::string_view tail, bool wholeSegment);
// The point of the newest whole begin record in the last bytes of a segment, if they hold one.
std::optional<RestorePoint> newestBegin(std::string_view tail, bool wholeSegment);

// The previous version kept a ROM's points in one text file per resolved path,
// <name>-<hash>.history, a block per point:
//
//   point 12
//   rom: /games/zentrax.nes
//   time: 2026-12-12T13:37:39Z
//   program: zentrax-stats
//   kind: undo of point 11
//   state: complete
//   base_top_speed: 7 -> 9
//
// A new journal carries them over, once.
std::string previousHistoryName(std::string_view resolvedPath);

struct PreviousHistory {
  std::vector<RestorePoint> oldestFirst;  // checked as the journal's records are
  int unreadLines = 0;  // lines that could not be read; the points holding them are left out
};
PreviousHistory readPreviousHistory(std::string_view text);
// The records that carry points (oldest first) into a fresh segment: the newest keep points
// other than undos, and the undos after them. segmentPoints is then their count, as the w field
// goes on from it.
std::string previousHistoryRecords(const std::vector<RestorePoint>& oldestFirst, int keep,
                                   int& segmentPoints);

// A stat that no longer holds what an undo expects.
struct StatConflict {
  int stat = 0;
  std::vector<std::uint32_t> expected;  // the point's after value (or before and after)
  std::uint32_t found = 0;
};

struct UndoPlan {
  enum class Status {
    write,          // write values over selection
    nothingToUndo,  // no point is left to undo
    conflict,       // stats changed since the point; see conflicts
    damaged,        // the history around the point is damaged; see damage
    differentFile,  // the file is not the one the point was made on; see the fingerprints
  };
  Status status = Status::nothingToUndo;
  int point = 0;  // the point reverted, or that would have been
  StatValues values{};
  StatSelection selection;
  std::vector<StatConflict> conflicts;
  std::vector<JournalDamage> damage;
  FileFingerprint recorded;  // for differentFile: the point's fingerprint
  // The point was made on a file with another fingerprint (differentFile, or written by force).
  bool otherFile = false;
};

// The newest point that is neither an undo nor undone nor rolled back gets its before values:
// each stat that holds its after value (for an interrupted point, or one whose undo was
// interrupted: its before or after value). Anything else is a conflict, and a file whose
// fingerprint is not the point's is another file; force writes anyway. Damage newer than the
// point's begin record is never overridden.
UndoPlan planUndo(const JournalView& journal, const StatValues& onDisk, const FileFingerprint& file,
                  bool force);

}  // namespace zentrax
