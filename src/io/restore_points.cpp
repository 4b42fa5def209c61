#include "io/restore_points.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zentrax {
namespace {

// Enough for the last record of any point: 60 changes take about 2 KiB.
constexpr std::size_t kTailWindow = 8192;

std::string utcNow(FileIo& io) {
  const UtcTime now = io.utcNow();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return text;
}

std::string segmentName(const RomKey& rom, const char* suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "%llx-%llx%s", static_cast<unsigned long long>(rom.device),
                static_cast<unsigned long long>(rom.inode), suffix);
  return name;
}

// What the open segment's last record says; the whole segment is read only when its last
// record is damaged.
JournalResult tailOf(JournalFile& file, JournalTail& tail) {
  std::string bytes;
  if (JournalResult r = file.readTail(kTailWindow, bytes); !r.ok()) return r;
  const bool whole = bytes.size() == file.size();
  tail = readJournalTail(bytes, whole);
  if (!tail.found && !whole) {
    if (JournalResult r = file.readAll(bytes); !r.ok()) return r;
    tail = readJournalTail(bytes, true);
  }
  return {};
}

FileResult asPointFailure(const JournalResult& r) {
  return {FileStatus::restorePointFailed, r.result.error, r.result.reason};
}

}  // namespace

RomKey romKey(const std::string& path, FileIo& io) {
  RomKey key;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  key.path = error ? path : absolute.lexically_normal().string();
  if (const InfoResult status = io.pathInfo(path, true); status.ok()) {
    key.device = status.info.identity.volume();
    key.inode = status.info.identity.file();
  }
  return key;
}

RestorePointStore RestorePointStore::fromEnvironment(FileIo& io) {
  return RestorePointStore(std::filesystem::path(io.stateFolder()));
}

std::filesystem::path RestorePointStore::historyFile(const RomKey& rom) const {
  return folder_ / segmentName(rom, ".journal");
}

std::filesystem::path RestorePointStore::previousSegment(const RomKey& rom) const {
  return folder_ / segmentName(rom, ".1.journal");
}

JournalResult RestorePointStore::read(const RomKey& rom, JournalView& journal, FileIo& io) const {
  journal = {};
  if (folder_.empty() || !rom.known()) return {};
  std::string texts[2];
  std::vector<JournalSegment> segments;
  const std::filesystem::path paths[2] = {previousSegment(rom), historyFile(rom)};
  for (int i = 0; i < 2; ++i) {
    JournalFile file(io);
    bool missing = false;
    if (JournalResult r = file.openForReading(paths[i], missing); !r.ok()) return r;
    if (missing) continue;
    if (JournalResult r = file.readAll(texts[i]); !r.ok()) return r;
    if (JournalResult r = file.close(); !r.ok()) return r;
    segments.push_back({paths[i].string(), texts[i]});
  }
  journal = readJournal(segments);
  return {};
}

FileResult RestorePointStore::list(const RomKey& rom, std::vector<RestorePoint>& newestFirst,
                                   FileIo& io) const {
  JournalView journal;
  if (JournalResult r = read(rom, journal, io); !r.ok()) return r.result;
  newestFirst.assign(journal.oldestFirst.rbegin(), journal.oldestFirst.rend());
  return {};
}

JournalResult RestorePointStore::begin(const RomKey& rom, RestorePoint& point, FileIo& io) const {
  if (folder_.empty())
    return {
        failedWith(FileStatus::missing, io.failure(IoError::notFound)), JournalRefusal::none, {}};
  if (!rom.known())
    return {failedWith(FileStatus::missing, io.failure(IoError::notFound)), JournalRefusal::none,
            rom.path};
  if (JournalResult r = JournalFile::makeFolder(folder_, io); !r.ok()) return r;
  const std::filesystem::path current = historyFile(rom);
  auto file = std::make_unique<JournalFile>(io);
  bool created = false;
  if (JournalResult r = file->openForAppending(current, created); !r.ok()) return r;
  JournalTail tail;
  if (!created) {
    if (JournalResult r = tailOf(*file, tail); !r.ok()) return r;
  }
  if (!tail.found) {
    // A fresh segment: the numbers go on from the one before.
    JournalFile previous(io);
    bool missing = false;
    JournalTail before;
    if (JournalResult r = previous.openForReading(previousSegment(rom), missing); !r.ok()) {
      return r;
    }
    if (!missing) {
      if (JournalResult r = tailOf(previous, before); !r.ok()) return r;
    }
    tail.lastNumber = std::max(tail.lastNumber, before.lastNumber);
  }
  const bool counts = point.kind != PointKind::undo;
  if (counts && tail.segmentPoints >= kMaxRestorePoints) {
    // The full segment becomes the one before, dropping the one before it; readers that have
    // it open go on reading it whole.
    if (JournalResult r = file->close(); !r.ok()) return r;
    if (JournalResult r = JournalFile::retire(current, previousSegment(rom), io); !r.ok()) {
      return r;
    }
    file = std::make_unique<JournalFile>(io);
    if (JournalResult r = file->openForAppending(current, created); !r.ok()) return r;
    created = true;
    tail = {true, tail.lastNumber, 0, true};
  }
  if (tail.lastNumber >= kMaxPointNumber) {
    return {failedWith(FileStatus::tooLarge, io.failure(IoError::tooLarge)), JournalRefusal::none,
            current.string()};
  }
  point.number = tail.lastNumber + 1;
  point.rom = rom.path;
  point.time = utcNow(io);
  point.state = PointState::interrupted;
  std::string bytes = tail.endsInLineBreak ? "" : " !cut\n";
  bytes += formatBeginRecord(point, tail.segmentPoints + (counts ? 1 : 0));
  bytes += '\n';
  JournalResult result = file->append(bytes);
  if (result.ok()) result = file->close();
  // A new segment's name reaches the disk too, before the ROM changes.
  if (result.ok() && created) result = JournalFile::syncFolder(folder_, io);
  if (!result.ok() && result.result.status != FileStatus::writeFailed) {
    // The record may be on disk although the ROM will not be written: voided, as far as the
    // journal still takes it, so that no point stands for a refused write.
    const std::string closing =
        formatVoidRecord(point.number, tail.segmentPoints + (counts ? 1 : 0)) + "\n";
    JournalFile again(io);
    bool unused = false;
    if (again.openForAppending(current, unused).ok()) again.append(closing);
  }
  return result;
}

JournalResult RestorePointStore::end(const RomKey& rom, int number, PointState state,
                                     FileIo& io) const {
  if (folder_.empty() || !rom.known()) {
    return {
        failedWith(FileStatus::missing, io.failure(IoError::notFound)), JournalRefusal::none, {}};
  }
  JournalFile file(io);
  bool created = false;
  if (JournalResult r = file.openForAppending(historyFile(rom), created); !r.ok()) return r;
  JournalTail tail;
  if (JournalResult r = tailOf(file, tail); !r.ok()) return r;
  std::string bytes = tail.endsInLineBreak ? "" : " !cut\n";
  bytes += formatEndRecord(number, state, tail.segmentPoints);
  bytes += '\n';
  if (JournalResult r = file.append(bytes); !r.ok()) return r;
  return file.close();
}

FileResult RestorePointStore::record(const RomKey& rom, RestorePoint& point, FileIo& io) const {
  const JournalResult r = begin(rom, point, io);
  return r.ok() ? FileResult{} : asPointFailure(r);
}

FileResult RestorePointStore::setState(const RomKey& rom, int number, PointState state,
                                       FileIo& io) const {
  const JournalResult r = end(rom, number, state, io);
  return r.ok() ? FileResult{} : asPointFailure(r);
}

}  // namespace zentrax
