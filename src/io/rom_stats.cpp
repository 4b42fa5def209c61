#include "io/rom_stats.h"

#include <algorithm>
#include <vector>

#include "stats/dump.h"

namespace zentrax {
namespace {

// Ranges of the file closer than this are read as one: a read costs more than a few hundred
// bytes more of it.
constexpr std::uint64_t kReadGap = 512;

// The bytes around the signature and the tables, read once each.
struct StatAreas {
  std::vector<std::uint32_t> offsets;
  std::vector<std::vector<std::uint8_t>> bytes;

  std::vector<ReadArea> view() const {
    std::vector<ReadArea> areas;
    for (std::size_t i = 0; i < offsets.size(); ++i) areas.push_back({offsets[i], bytes[i]});
    return areas;
  }
  std::uint8_t at(std::uint32_t offset) const {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (offset >= offsets[i] && offset - offsets[i] < bytes[i].size()) {
        return bytes[i][offset - offsets[i]];
      }
    }
    return 0;
  }
};

std::vector<ByteRange> readRanges(const StatLayout& layout) {
  std::vector<ByteRange> ranges{{signatureOffset(layout), kSignatureSize}};
  for (const ByteRange& table : tableRanges(layout)) ranges.push_back(table);
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> merged;
  for (const ByteRange& range : ranges) {
    if (!merged.empty() && range.offset <= merged.back().end() + kReadGap) {
      const std::uint64_t end = std::max(merged.back().end(), range.end());
      merged.back().size = static_cast<std::uint32_t>(end - merged.back().offset);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// Checks the signature of the open file and reads the bytes of its stats.
FileResult readStatAreas(LockedFile& file, const StatLayout& layout, StatAreas& areas) {
  if (file.size() == 0) return {FileStatus::empty};
  const std::uint64_t signatureEnd = std::uint64_t{signatureOffset(layout)} + kSignatureSize;
  if (file.size() < signatureEnd) return {FileStatus::notRecognised};
  if (file.size() < statsEnd(layout)) {
    // Too short for the tables: say which, once the signature tells whether it is the game.
    std::uint8_t signature[kSignatureSize];
    if (FileResult r = file.readAt(signatureOffset(layout), signature); !r.ok()) return r;
    return {isSignature(signature) ? FileStatus::tooShort : FileStatus::notRecognised};
  }
  for (const ByteRange& range : readRanges(layout)) {
    std::vector<std::uint8_t> bytes(range.size);
    if (FileResult r = file.readAt(range.offset, bytes); !r.ok()) return r;
    areas.offsets.push_back(range.offset);
    areas.bytes.push_back(std::move(bytes));
  }
  const std::uint32_t at = signatureOffset(layout);
  const std::uint8_t signature[kSignatureSize] = {areas.at(at), areas.at(at + 1), areas.at(at + 2),
                                                  areas.at(at + 3)};
  if (!isSignature(signature)) return {FileStatus::notRecognised};
  return {};
}

// Where the open file's tables lie: at the recognised offsets, else where its header says they
// may be moved to (a trainer, no header at all).
FileResult identifyOpenFile(LockedFile& file, StatLayout& layout, StatAreas& areas) {
  layout = kRecognisedLayout;
  const FileResult own = readStatAreas(file, layout, areas);
  if (own.status != FileStatus::notRecognised) return own;
  std::vector<std::uint8_t> header(std::min<std::uint64_t>(file.size(), kInesHeaderSize));
  if (FileResult r = file.readAt(0, header); !r.ok()) return r;
  const std::optional<StatLayout> other = alternativeLayout(dumpShape(header));
  if (!other) return own;
  areas = {};
  layout = *other;
  return readStatAreas(file, layout, areas);
}

FileResult readOpenStats(LockedFile& file, RomStats& stats, StatAreas& areas) {
  StatLayout layout;
  if (FileResult r = identifyOpenFile(file, layout, areas); !r.ok()) return r;
  const std::vector<ReadArea> view = areas.view();
  stats.layout = layout;
  stats.values = decodeAreas(view, layout);
  stats.identity = file.identity();
  stats.fingerprint = fingerprintOf(file.size(), view, layout);
  return {};
}

}  // namespace

FileResult readRomStats(const std::string& path, RomStats& stats, FileIo& io) {
  LockedFile file(io);
  if (FileResult r = file.open(path, OpenMode::read); !r.ok()) return r;
  StatAreas areas;
  RomStats read;
  if (FileResult r = readOpenStats(file, read, areas); !r.ok()) return r;
  if (FileResult r = file.close(); !r.ok()) return r;
  stats = read;
  return {};
}

FileResult writeRomStats(const std::string& path, const WriteDecision& decide, FileIo& io) {
  LockedFile file(io);
  if (FileResult r = file.open(path, OpenMode::readWrite); !r.ok()) return r;
  StatAreas areas;
  RomStats onDisk;
  if (FileResult r = readOpenStats(file, onDisk, areas); !r.ok()) return r;
  const std::optional<StatsWrite> wanted = decide(onDisk);
  if (wanted) {
    std::vector<WriteRun> runs = planWrites(wanted->values, onDisk.layout, wanted->selection);
    // The bytes between the written ones keep what the file holds.
    for (WriteRun& run : runs) {
      for (std::size_t i = 0; i < run.bytes.size(); ++i) {
        if (run.keep[i]) run.bytes[i] = areas.at(run.offset + static_cast<std::uint32_t>(i));
      }
    }
    for (const WriteRun& run : runs) {
      if (FileResult r = file.writeAt(run.offset, run.bytes); !r.ok()) return r;
    }
    if (FileResult r = file.flush(); !r.ok()) return r;
  }
  return file.close();
}

FileResult patchRom(const std::string& path, const StatValues& values,
                    const StatSelection& selection, FileIo& io) {
  return writeRomStats(
      path,
      [&](const RomStats&) {
        return StatsWrite{values, selection};
      },
      io);
}

namespace {

// The value each stat holds in the open file, read back byte by byte.
std::optional<std::uint32_t> readBack(LockedFile& file, int stat, const StatLayout& layout) {
  std::uint32_t value = 0;
  for (const StatByte& b : statBytes(stat, layout)) {
    std::uint8_t byte = 0;
    if (!file.readAt(b.offset, std::span(&byte, 1)).ok()) return std::nullopt;
    value |= std::uint32_t{byte} << b.shift;
  }
  return value;
}

bool inRuns(int stat, const StatLayout& layout, const std::vector<WriteRun>& runs,
            std::size_t count) {
  for (const StatByte& b : statBytes(stat, layout)) {
    for (std::size_t r = 0; r < count && r < runs.size(); ++r) {
      if (b.offset >= runs[r].offset && b.offset < runs[r].end()) return true;
    }
  }
  return false;
}

// After a failure that may have left some of runs[0, touched) written: what each changed stat
// holds now, read back, or when that fails too, what the write meant to store there.
std::vector<std::pair<int, std::uint32_t>> holdingNow(LockedFile& file, const StatLayout& layout,
                                                      const std::vector<StatChange>& changes,
                                                      const std::vector<WriteRun>& runs,
                                                      std::size_t touched) {
  std::vector<std::pair<int, std::uint32_t>> holding;
  for (const StatChange& change : changes) {
    const std::optional<std::uint32_t> value = readBack(file, change.stat, layout);
    holding.emplace_back(
        change.stat,
        value ? *value
              : (inRuns(change.stat, layout, runs, touched) ? change.after : change.before));
  }
  return holding;
}

WriteOutcome failedWith(const FileResult& result) {
  WriteOutcome outcome;
  outcome.result = result;
  return outcome;
}

std::vector<std::pair<int, std::uint32_t>> afterValues(const std::vector<StatChange>& changes) {
  std::vector<std::pair<int, std::uint32_t>> holding;
  for (const StatChange& change : changes) holding.emplace_back(change.stat, change.after);
  return holding;
}

}  // namespace

WriteOutcome writeRomStats(const std::string& path, const WriteDecision& decide,
                           const WriteOptions& options, FileIo& io) {
  WriteOutcome outcome;
  LockedFile file(io);
  if (FileResult r = file.open(path, OpenMode::readWrite); !r.ok()) return failedWith(r);
  StatAreas areas;
  RomStats onDisk;
  if (FileResult r = readOpenStats(file, onDisk, areas); !r.ok()) return failedWith(r);
  const std::optional<StatsWrite> wanted = decide(onDisk);
  if (!wanted) {
    outcome.result = file.close();
    return outcome;
  }

  StatSelection changed;
  for (int i = 0; i < kStatCount; ++i) {
    if (!wanted->selection.test(static_cast<std::size_t>(i))) continue;
    const std::uint32_t before = static_cast<std::uint32_t>(onDisk.values[i]);
    const std::uint32_t after = cutToSlot(wanted->values[i], i);
    if (before == after) continue;
    changed.set(static_cast<std::size_t>(i));
    outcome.changes.push_back({i, before, after});
  }
  const bool isUndo = options.kind == PointKind::undo;
  if (outcome.changes.empty() && !isUndo) {
    outcome.result = file.close();
    return outcome;
  }

  const RestorePointStore store =
      options.store ? *options.store : RestorePointStore::fromEnvironment(io);
  // The history of the file that is locked, whatever name it was opened by.
  RomKey rom;
  if (options.restorePoint) {
    rom.path = options.rom ? options.rom->path : io.absolutePath(path, false);
    rom.identity = onDisk.identity;
    RestorePoint point;
    point.program = options.program;
    point.kind = options.kind;
    point.undoes = options.undoes;
    point.changes = outcome.changes;
    point.fingerprint = onDisk.fingerprint;
    // On disk before the first byte of the ROM changes, or nothing is written.
    if (JournalResult r = store.begin(rom, point, io); !r.ok()) {
      outcome.result = {FileStatus::restorePointFailed, r.result.error, r.result.reason};
      outcome.journal = r;
      return outcome;
    } else if (r.unreadPrevious > 0) {
      outcome.unreadPrevious = r.unreadPrevious;
      outcome.previousHistory = r.path;
    }
    outcome.restorePoint = point.number;
    if (outcome.changes.empty()) {
      // An undo that changes nothing: done as soon as it is recorded.
      const JournalResult r = store.end(rom, point.number, PointState::complete, io);
      outcome.pointComplete = r.ok();
      if (!r.ok()) outcome.journal = r;
    }
  }
  if (outcome.changes.empty()) {
    outcome.result = file.close();
    return outcome;
  }

  std::vector<WriteRun> runs = planWrites(wanted->values, onDisk.layout, changed);
  std::vector<std::vector<std::uint8_t>> originals;
  for (WriteRun& run : runs) {
    std::vector<std::uint8_t> original(run.bytes.size());
    for (std::size_t i = 0; i < run.bytes.size(); ++i) {
      original[i] = areas.at(run.offset + static_cast<std::uint32_t>(i));
      if (run.keep[i]) run.bytes[i] = original[i];
    }
    originals.push_back(std::move(original));
  }

  FileResult failed;
  std::size_t touched = 0;  // runs that may hold new bytes
  for (const WriteRun& run : runs) {
    ++touched;
    if (FileResult r = file.writeAt(run.offset, run.bytes); !r.ok()) {
      failed = r;
      break;
    }
  }
  if (failed.ok()) {
    if (FileResult r = file.flush(); !r.ok()) failed = r;
  }
  if (!failed.ok()) {
    // Put back what the file held, under the same lock, so that it ends as it was.
    bool restored = true;
    for (std::size_t r = 0; r < touched && restored; ++r) {
      restored = file.writeAt(runs[r].offset, originals[r]).ok();
    }
    restored = restored && file.flush().ok();
    outcome.result = failed;
    if (restored) {
      outcome.rolledBack = true;
      if (outcome.restorePoint != 0) {
        if (JournalResult r = store.end(rom, outcome.restorePoint, PointState::rolledBack, io);
            !r.ok()) {
          outcome.journal = r;
        }
      }
    } else {
      // The point stays interrupted: undo finishes the job.
      outcome.nowHolding = holdingNow(file, onDisk.layout, outcome.changes, runs, touched);
    }
    file.close();
    return outcome;
  }

  // A file renamed over the path meanwhile would have taken the change's place in the user's
  // eyes: the bytes went into the copy that is no longer there.
  if (const InfoResult now = io.pathInfo(path, true);
      !now.ok() || now.info.identity != file.identity()) {
    outcome.result = {FileStatus::replacedWhileWriting};
    outcome.nowHolding = afterValues(outcome.changes);
    file.close();
    return outcome;
  }
  // Still under the lock: the next writer's records follow this one's end.
  if (outcome.restorePoint != 0) {
    const JournalResult r = store.end(rom, outcome.restorePoint, PointState::complete, io);
    outcome.pointComplete = r.ok();
    if (!r.ok()) outcome.journal = r;
  }
  if (FileResult r = file.close(); !r.ok()) {
    outcome.result = r;
    outcome.nowHolding = afterValues(outcome.changes);
    return outcome;
  }
  return outcome;
}

WriteOutcome patchRom(const std::string& path, const StatValues& values,
                      const StatSelection& selection, const WriteOptions& options, FileIo& io) {
  return writeRomStats(
      path,
      [&](const RomStats&) {
        return StatsWrite{values, selection};
      },
      options, io);
}

UndoResult undoRestorePoint(const std::string& path, const UndoOptions& options, FileIo& io) {
  UndoResult undo;
  const RestorePointStore store =
      options.store ? *options.store : RestorePointStore::fromEnvironment(io);
  JournalResult historyResult;
  WriteOptions write;
  write.program = options.program;
  write.kind = PointKind::undo;
  write.store = store;
  const std::string label = io.absolutePath(path, false);
  bool crossFile = false;
  const WriteDecision decide = [&](const RomStats& onDisk) -> std::optional<StatsWrite> {
    // Read under the ROM's lock: no other writer adds a point meanwhile.
    JournalView journal;
    const RomKey rom{label, onDisk.identity};
    if (historyResult = store.read(rom, journal, io); !historyResult.ok()) return std::nullopt;
    UndoPlan plan = planUndo(journal, onDisk.values, onDisk.fingerprint, options.force);
    if (plan.status == UndoPlan::Status::nothingToUndo) {
      // The points of this path may have been made on the file that was here before.
      std::string replaced;
      if (historyResult = store.replacedFile(rom, replaced, io); !historyResult.ok()) {
        return std::nullopt;
      }
      JournalView theirs;
      if (!replaced.empty()) {
        if (historyResult = store.readByKey(replaced, theirs, io); !historyResult.ok()) {
          return std::nullopt;
        }
        // Another file by definition: only damage or nothing left stops a forced undo.
        const UndoPlan onto = planUndo(theirs, onDisk.values, onDisk.fingerprint, true);
        if (onto.status != UndoPlan::Status::nothingToUndo) {
          undo.replacedJournal = store.historyFileByKey(replaced);
          if (options.force) {
            plan = onto;
            // Its number means nothing in this file's journal: the write is recorded as
            // values set, a point that an undo of this file reverts.
            write.kind = PointKind::set;
            crossFile = true;
          } else {
            plan.status = UndoPlan::Status::differentFile;
            plan.point = onto.point;
          }
        }
      }
    }
    undo.undonePoint = plan.point;
    undo.conflicts = plan.conflicts;
    undo.damage = plan.damage;
    undo.recorded = plan.recorded;
    undo.found = onDisk.fingerprint;
    switch (plan.status) {
      case UndoPlan::Status::write:
        break;
      case UndoPlan::Status::nothingToUndo:
        undo.status = UndoResult::Status::nothingToUndo;
        return std::nullopt;
      case UndoPlan::Status::conflict:
        undo.status = UndoResult::Status::conflict;
        return std::nullopt;
      case UndoPlan::Status::damaged:
        undo.status = UndoResult::Status::damaged;
        return std::nullopt;
      case UndoPlan::Status::differentFile:
        undo.status = UndoResult::Status::differentFile;
        return std::nullopt;
    }
    // The undo's own point names the point it reverts.
    if (crossFile) {
      // Nothing would be recorded for a write that changes nothing, and the same point would be
      // offered again and again.
      bool held = true;
      for (int i = 0; i < kStatCount; ++i) {
        if (plan.selection.test(static_cast<std::size_t>(i)) &&
            onDisk.values[i] != plan.values[i]) {
          held = false;
        }
      }
      if (held) {
        undo.status = UndoResult::Status::nothingToUndo;
        undo.alreadyHeld = true;
        return std::nullopt;
      }
    }
    if (!crossFile) write.undoes = plan.point;
    undo.crossedFiles = crossFile || plan.otherFile;
    undo.status = UndoResult::Status::undone;
    return StatsWrite{plan.values, plan.selection};
  };
  undo.write = writeRomStats(path, decide, write, io);
  if (!historyResult.ok()) {
    undo.status = UndoResult::Status::failed;
    undo.write.result = {FileStatus::restorePointFailed, historyResult.result.error,
                         historyResult.result.reason};
    undo.write.journal = historyResult;
  } else if (!undo.write.ok()) {
    undo.status = UndoResult::Status::failed;
  }
  return undo;
}

}  // namespace zentrax
