#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "stats/journal_record.h"

namespace zentrax::fuzz {

int journalRecord(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte splits the input into two segments, the way a journal is read.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const JournalSegment segments[2] = {{"old", text.substr(0, cut)}, {"new", text.substr(cut)}};
  const JournalView journal = readJournal(segments);

  int previous = 0;
  int countedPoints = 0;
  for (const RestorePoint& point : journal.oldestFirst) {
    // Numbers increase, changes name known stats with values their slots hold.
    FUZZ_CHECK(point.number > previous && point.number <= kMaxPointNumber);
    previous = point.number;
    if (point.kind != PointKind::undo) ++countedPoints;
    for (const StatChange& change : point.changes) {
      FUZZ_CHECK(change.stat >= 0 && change.stat < kStatCount);
      FUZZ_CHECK(change.before <= slotMax(change.stat) && change.after <= slotMax(change.stat));
    }
    // A point written again reads back the same.
    const ParsedRecord again = parseRecord(formatBeginRecord(point, 1));
    FUZZ_CHECK(again.record.has_value());
    FUZZ_CHECK(again.record->point.number == point.number);
    FUZZ_CHECK(again.record->point.changes == point.changes);
    FUZZ_CHECK(again.record->point.rom == point.rom);
    FUZZ_CHECK(again.record->point.program == point.program);
    FUZZ_CHECK(again.record->point.fingerprint == point.fingerprint);
  }
  FUZZ_CHECK(countedPoints <= kMaxRestorePoints);
  for (const JournalDamage& damage : journal.damage) {
    FUZZ_CHECK(damage.line >= 1 && !damage.reason.empty());
  }

  // An undo acts only on a point it found, and only on the stats that point changed.
  const StatValues onDisk{};
  for (const bool force : {false, true}) {
    const UndoPlan plan = planUndo(journal, onDisk, {}, force);
    if (plan.status == UndoPlan::Status::write) {
      FUZZ_CHECK(journal.damage.empty() || plan.damage.empty());
      const RestorePoint* target = nullptr;
      for (const RestorePoint& point : journal.oldestFirst) {
        if (point.number == plan.point) target = &point;
      }
      FUZZ_CHECK(target != nullptr && target->kind != PointKind::undo);
      StatSelection changed;
      for (const StatChange& change : target->changes) {
        changed.set(static_cast<std::size_t>(change.stat));
      }
      FUZZ_CHECK((plan.selection & ~changed).none());
    }
    if (plan.status == UndoPlan::Status::damaged) FUZZ_CHECK(!plan.damage.empty());
  }

  const JournalTail tail = readJournalTail(text, true);
  FUZZ_CHECK(tail.lastNumber >= 0 && tail.lastNumber <= kMaxPointNumber);
  return 0;
}

}  // namespace zentrax::fuzz
