// What an undo writes, from a journal and the file as it is.
#include "stats/journal_record.h"
#include "stats/journal_text.h"

namespace zentrax {

using namespace journal_text;

namespace {

bool undoInterrupted(const std::vector<RestorePoint>& points, int number) {
  for (const RestorePoint& p : points) {
    if (p.kind == PointKind::undo && p.undoes == number && p.state == PointState::interrupted) {
      return true;
    }
  }
  return false;
}

}  // namespace

UndoPlan planUndo(const JournalView& journal, const StatValues& onDisk, const FileFingerprint& file,
                  bool force) {
  UndoPlan plan;
  const std::vector<RestorePoint>& points = journal.oldestFirst;
  const RestorePoint* target = nullptr;
  for (auto p = points.rbegin(); p != points.rend(); ++p) {
    if (p->kind == PointKind::undo || p->state == PointState::rolledBack) continue;
    if (undoneBy(points, p->number) != 0) continue;
    target = &*p;
    break;
  }
  // A damaged record newer than the point may be a newer point, or this one's end or undo.
  for (const JournalDamage& d : journal.damage) {
    if (target == nullptr || d.afterPoint >= target->number) plan.damage.push_back(d);
  }
  if (target != nullptr) plan.point = target->number;
  if (!plan.damage.empty()) {
    plan.status = UndoPlan::Status::damaged;
    return plan;
  }
  if (target == nullptr) {
    plan.status = UndoPlan::Status::nothingToUndo;
    return plan;
  }
  // Points carried over from the previous version recorded none.
  if (target->fingerprint.size != 0 && target->fingerprint != file) {
    plan.recorded = target->fingerprint;
    plan.otherFile = true;
    if (!force) {
      plan.status = UndoPlan::Status::differentFile;
      return plan;
    }
  }
  // A half-done write, or a half-done undo of it, leaves each stat at either end.
  const bool eitherEnd =
      target->state == PointState::interrupted || undoInterrupted(points, target->number);
  for (const StatChange& change : target->changes) {
    const auto found = static_cast<std::uint32_t>(onDisk[static_cast<std::size_t>(change.stat)]);
    const bool holdsAfter = found == change.after;
    const bool holdsBefore = found == change.before;
    if (!holdsAfter && !(eitherEnd && holdsBefore)) {
      StatConflict conflict{change.stat, {change.after}, found};
      if (eitherEnd) conflict.expected.insert(conflict.expected.begin(), change.before);
      plan.conflicts.push_back(conflict);
      if (!force) continue;
    }
    plan.values[static_cast<std::size_t>(change.stat)] = change.before;
    plan.selection.set(static_cast<std::size_t>(change.stat));
  }
  plan.status =
      !plan.conflicts.empty() && !force ? UndoPlan::Status::conflict : UndoPlan::Status::write;
  return plan;
}

}  // namespace zentrax
