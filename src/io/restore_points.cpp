#include "io/restore_points.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "stats/fnv1a.h"

namespace zentrax {
namespace {

// Enough for the last record of any point: 60 changes take about 2 KiB.
constexpr std::size_t kTailWindow = 8192;

constexpr std::string_view kCurrentSuffix = ".journal";
constexpr std::string_view kPreviousSuffix = ".1.journal";

std::string isoTime(const UtcTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// Seconds since 1970 as a time in the journal's form (days to a civil date, proleptic
// Gregorian).
std::string isoTime(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return isoTime(UtcTime{year, month, day, static_cast<int>(rest / 3600),
                         static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)});
}

// The name of the note of which journal a path's points go to.
std::string pathNoteName(const std::string& resolved) {
  char name[40];
  std::snprintf(name, sizeof name, "%016llx.path",
                static_cast<unsigned long long>(fnv1a(resolved)));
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

// The newest point begun in the segment at path; none when it is missing, refused or holds none.
std::optional<RestorePoint> newestPointIn(const std::string& path, FileIo& io) {
  JournalFile file(io);
  bool missing = false;
  if (!file.openForReading(path, missing).ok() || missing) return std::nullopt;
  std::string bytes;
  if (!file.readTail(kTailWindow, bytes).ok()) return std::nullopt;
  return newestBegin(bytes, bytes.size() == file.size());
}

// Whether anything is at path; a look that fails is the journal's failure.
JournalResult lookAt(const std::string& path, bool& present, FileIo& io) {
  const InfoResult found = io.pathInfo(path, false);
  present = found.error != IoError::notFound;
  if (found.ok() || !present) return {};
  return {failedWith(FileStatus::readFailed, found), JournalRefusal::none, path};
}

FileResult asPointFailure(const JournalResult& r) {
  return {FileStatus::restorePointFailed, r.result.error, r.result.reason};
}

}  // namespace

struct CarriedHistory {
  std::string from;  // empty when there was none
  std::string records;
  int unread = 0;
};

RomKey romKey(const std::string& path, FileIo& io) {
  RomKey key;
  key.path = io.absolutePath(path, false);
  if (const InfoResult status = io.pathInfo(path, true); status.ok()) {
    key.identity = status.info.identity;
  }
  return key;
}

RestorePointStore RestorePointStore::fromEnvironment(FileIo& io) {
  return RestorePointStore(io.stateFolder());
}

std::string RestorePointStore::historyFileByKey(const std::string& key) const {
  return pathIn(folder_, key + std::string(kCurrentSuffix));
}

std::string RestorePointStore::historyFile(const RomKey& rom) const {
  return historyFileByKey(rom.identity.key());
}

std::string RestorePointStore::previousSegment(const RomKey& rom) const {
  return pathIn(folder_, rom.identity.key() + std::string(kPreviousSuffix));
}

JournalResult RestorePointStore::readSegments(const std::string& key, JournalView& journal,
                                              bool& found, FileIo& io) const {
  found = false;
  std::string texts[2];
  std::vector<JournalSegment> segments;
  const std::string paths[2] = {pathIn(folder_, key + std::string(kPreviousSuffix)),
                                pathIn(folder_, key + std::string(kCurrentSuffix))};
  for (int i = 0; i < 2; ++i) {
    JournalFile file(io);
    bool missing = false;
    if (JournalResult r = file.openForReading(paths[i], missing); !r.ok()) return r;
    if (missing) continue;
    if (JournalResult r = file.readAll(texts[i]); !r.ok()) return r;
    if (JournalResult r = file.close(); !r.ok()) return r;
    segments.push_back({paths[i], texts[i]});
  }
  found = !segments.empty();
  journal = readJournal(segments);
  return {};
}

JournalResult RestorePointStore::readByKey(const std::string& key, JournalView& journal,
                                           FileIo& io) const {
  journal = {};
  bool found = false;
  return readSegments(key, journal, found, io);
}

JournalResult RestorePointStore::formerJournal(const RomKey& rom, bool adopt, bool& found,
                                               FileIo& io) const {
  found = false;
  const std::string& former = rom.identity.formerKey();
  if (former.empty() || former == rom.identity.key()) return {};
  const std::string current = pathIn(folder_, former + std::string(kCurrentSuffix));
  const std::string previous = pathIn(folder_, former + std::string(kPreviousSuffix));
  bool hasCurrent = false;
  bool hasPrevious = false;
  if (JournalResult r = lookAt(current, hasCurrent, io); !r.ok()) return r;
  if (JournalResult r = lookAt(previous, hasPrevious, io); !r.ok()) return r;
  if (!hasCurrent && !hasPrevious) return {};
  // Journals used to be named by device and inode, which a file made after another was deleted
  // may be given: one whose newest point is older than the file was never made on it.
  std::optional<RestorePoint> newest = newestPointIn(current, io);
  if (!newest) newest = newestPointIn(previous, io);
  if (newest && rom.identity.bornAt() != 0 && newest->time < isoTime(rom.identity.bornAt())) {
    return {};
  }
  found = true;
  if (!adopt) return {};
  // The one before first: a reader between the moves sees the current segment still whole.
  if (hasPrevious) {
    if (JournalResult r = JournalFile::retire(previous, previousSegment(rom), io); !r.ok()) {
      return r;
    }
  }
  if (hasCurrent) {
    if (JournalResult r = JournalFile::retire(current, historyFile(rom), io); !r.ok()) return r;
  }
  return JournalFile::syncFolder(folder_, io);
}

JournalResult RestorePointStore::read(const RomKey& rom, JournalView& journal, FileIo& io) const {
  journal = {};
  if (folder_.empty() || !rom.known()) return {};
  bool found = false;
  if (JournalResult r = readSegments(rom.identity.key(), journal, found, io); !r.ok() || found) {
    return r;
  }
  bool former = false;
  if (JournalResult r = formerJournal(rom, false, former, io); !r.ok()) return r;
  if (former) return readSegments(rom.identity.formerKey(), journal, found, io);
  // Not written since the previous version: its history, as the first write will carry it over.
  CarriedHistory carried;
  JournalTail tail;
  if (JournalResult r = carryPrevious(rom, io, tail, carried); !r.ok()) return r;
  if (!carried.from.empty()) {
    const JournalSegment segment{carried.from, carried.records};
    journal = readJournal(std::span(&segment, 1));
  }
  return {};
}

FileResult RestorePointStore::list(const RomKey& rom, std::vector<RestorePoint>& newestFirst,
                                   FileIo& io) const {
  JournalView journal;
  if (JournalResult r = read(rom, journal, io); !r.ok()) return r.result;
  newestFirst.assign(journal.oldestFirst.rbegin(), journal.oldestFirst.rend());
  return {};
}

JournalResult RestorePointStore::notePath(const RomKey& rom, FileIo& io) const {
  const std::string resolved = io.absolutePath(rom.path, true);
  const std::string note = pathIn(folder_, pathNoteName(resolved));
  const std::string text = rom.identity.key() + "\n" + resolved + "\n";
  {
    // Mostly it says so already: then it is only read.
    JournalFile file(io);
    bool missing = false;
    std::string now;
    if (JournalResult r = file.openForReading(note, missing); !r.ok()) return r;
    if (!missing) {
      if (JournalResult r = file.readAll(now); !r.ok()) return r;
      if (now == text) return file.close();
    }
  }
  // Written whole and moved into place, so that a reader never sees half of one.
  const std::string temporary = note + ".new";
  const OpenResult opened = io.createTemporary(temporary, NewFilePermissions::privateToUser);
  if (!opened.ok()) {
    return {failedWith(openStatus(opened.error), opened), JournalRefusal::none, temporary};
  }
  FileResult result =
      writeAll(io, opened.handle,
               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Not flushed: a note lost in a crash costs only the word on a replaced file.
  if (const IoResult r = io.close(opened.handle); !r.ok() && result.ok()) {
    result = failedWith(FileStatus::closeFailed, r);
  }
  if (result.ok()) {
    if (const IoResult r = io.moveIntoPlace(temporary, note); !r.ok()) {
      result = failedWith(FileStatus::writeFailed, r);
    }
  }
  if (!result.ok()) {
    io.remove(temporary);
    return {result, JournalRefusal::none, note};
  }
  return {};
}

JournalResult RestorePointStore::replacedFile(const RomKey& rom, std::string& journalKey,
                                              FileIo& io) const {
  journalKey.clear();
  if (folder_.empty()) return {};
  const std::string resolved = io.absolutePath(rom.path, true);
  JournalFile file(io);
  bool missing = false;
  if (JournalResult r = file.openForReading(pathIn(folder_, pathNoteName(resolved)), missing);
      !r.ok() || missing) {
    // A note that cannot be read names no file: nothing is known of the path then.
    return {};
  }
  std::string text;
  if (JournalResult r = file.readAll(text); !r.ok()) return {};
  const std::size_t end = text.find('\n');
  if (end == std::string::npos || text.substr(end + 1) != resolved + "\n") return {};
  const std::string key = text.substr(0, end);
  if (key.empty() || key == rom.identity.key() ||
      key.find_first_not_of("0123456789abcdefh-") != std::string::npos) {
    return {};
  }
  // That journal's newest point must still be of this path, however it was spelled.
  const std::optional<RestorePoint> newest = newestPointIn(historyFileByKey(key), io);
  if (!newest || io.absolutePath(newest->rom, true) != resolved) return {};
  journalKey = key;
  return {};
}

JournalResult RestorePointStore::previousHistoryOf(const RomKey& rom, std::string& from,
                                                   std::string& text, FileIo& io) const {
  // Named by the path with its links resolved, as the file was named when it was written.
  from = pathIn(folder_, previousHistoryName(io.absolutePath(rom.path, true)));
  JournalFile file(io);
  bool missing = false;
  // A history that cannot be read stops the write, naming it, as it would never be carried
  // over later.
  if (JournalResult r = file.openForReading(from, missing); !r.ok()) return r;
  if (!missing) return file.readAll(text);
  // Written through another name of the file (a hard link, a path since renamed): the history
  // whose points name a path that reaches this very file. Only histories not yet carried over
  // are left to look through, and only for a file without a journal.
  from.clear();
  // Once none is left, a mark says so, and the folder is not listed again: a file's look-up
  // costs the same however many journals lie beside it.
  const std::string none = pathIn(folder_, "previous-histories.carried");
  bool allCarried = false;
  if (JournalResult r = lookAt(none, allCarried, io); !r.ok() || allCarried) return r;
  const ListResult listed = io.listFolder(folder_);
  if (listed.error == IoError::notFound) return {};  // no state yet: nothing to carry over
  if (!listed.ok()) {
    return {failedWith(FileStatus::readFailed, listed), JournalRefusal::none, folder_};
  }
  std::vector<std::string> names;
  for (const std::string& name : listed.names) {
    if (name.ends_with(".history")) names.push_back(name);
  }
  if (names.empty()) {
    JournalFile mark(io);
    bool created = false;
    if (JournalResult r = mark.openForAppending(none, created); !r.ok()) return r;
    return mark.close();
  }
  for (const std::string& name : names) {
    JournalFile other(io);
    std::string bytes;
    if (!other.openForReading(pathIn(folder_, name), missing).ok() || missing ||
        !other.readAll(bytes).ok()) {
      continue;  // whose it is cannot be told
    }
    const PreviousHistory history = readPreviousHistory(bytes);
    if (history.oldestFirst.empty()) continue;
    const InfoResult named = io.pathInfo(history.oldestFirst.back().rom, true);
    if (named.ok() && named.info.identity == rom.identity) {
      from = pathIn(folder_, name);
      text = std::move(bytes);
      return {};
    }
  }
  return {};
}

JournalResult RestorePointStore::carryPrevious(const RomKey& rom, FileIo& io, JournalTail& tail,
                                               CarriedHistory& carried) const {
  std::string from;
  std::string text;
  if (JournalResult r = previousHistoryOf(rom, from, text, io); !r.ok() || from.empty()) return r;
  PreviousHistory previous = readPreviousHistory(text);
  carried.from = from;
  carried.unread = previous.unreadLines;
  if (!previous.oldestFirst.empty()) {
    tail.lastNumber = std::max(tail.lastNumber, previous.oldestFirst.back().number);
  }
  // Room for the point being begun, in this segment.
  carried.records =
      previousHistoryRecords(previous.oldestFirst, kMaxRestorePoints - 1, tail.segmentPoints);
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
  const std::string current = historyFile(rom);
  const std::string before = previousSegment(rom);
  bool hasCurrent = false;
  bool hasBefore = false;
  if (JournalResult r = lookAt(current, hasCurrent, io); !r.ok()) return r;
  if (JournalResult r = lookAt(before, hasBefore, io); !r.ok()) return r;
  if (!hasCurrent && !hasBefore) {
    // Still under the name it had before: it goes on under the file's own.
    bool adopted = false;
    if (JournalResult r = formerJournal(rom, true, adopted, io); !r.ok()) return r;
  }
  // Part of the point: without it, undo could not tell a file that replaces this one.
  if (JournalResult r = notePath(rom, io); !r.ok()) return r;
  auto file = std::make_unique<JournalFile>(io);
  bool created = false;
  if (JournalResult r = file->openForAppending(current, created); !r.ok()) return r;
  CarriedHistory carried;
  JournalTail tail;
  if (!created) {
    if (JournalResult r = tailOf(*file, tail); !r.ok()) return r;
  }
  // The segment before is read back by every undo: one that cannot be stops the write now.
  JournalFile previous(io);
  bool missing = false;
  if (JournalResult r = previous.openForReading(before, missing); !r.ok()) return r;
  if (!tail.found) {
    // A fresh segment: the numbers go on from the one before.
    JournalTail last;
    if (!missing) {
      if (JournalResult r = tailOf(previous, last); !r.ok()) return r;
    }
    tail.lastNumber = std::max(tail.lastNumber, last.lastNumber);
    if (created && missing) {
      // The file's first point: the previous version's history goes on in this journal.
      if (JournalResult r = carryPrevious(rom, io, tail, carried); !r.ok()) return r;
    }
  }
  previous.close();
  const bool counts = point.kind != PointKind::undo;
  if (counts && tail.segmentPoints >= kMaxRestorePoints) {
    // The full segment becomes the one before, dropping the one before it; readers that have
    // it open go on reading it whole.
    if (JournalResult r = file->close(); !r.ok()) return r;
    if (JournalResult r = JournalFile::retire(current, before, io); !r.ok()) return r;
    file = std::make_unique<JournalFile>(io);
    if (JournalResult r = file->openForAppending(current, created); !r.ok()) return r;
    created = true;
    tail = {true, tail.lastNumber, 0, true};
  }
  if (tail.lastNumber >= kMaxPointNumber) {
    JournalResult full{failedWith(FileStatus::tooLarge, io.failure(IoError::tooLarge)),
                       JournalRefusal::numbersUsedUp, current};
    return full;
  }
  point.number = tail.lastNumber + 1;
  point.rom = rom.path;
  point.time = isoTime(io.utcNow());
  point.state = PointState::interrupted;
  std::string bytes = tail.endsInLineBreak ? "" : " !cut\n";
  bytes += carried.records;
  bytes += formatBeginRecord(point, tail.segmentPoints + (counts ? 1 : 0));
  bytes += '\n';
  JournalResult result = file->append(bytes);
  if (result.ok()) result = file->close();
  // A new segment's name reaches the disk too, before the ROM changes.
  if (result.ok() && created) result = JournalFile::syncFolder(folder_, io);
  if (result.ok() && !carried.from.empty()) {
    // Read once: kept, under a name no one reads.
    JournalFile::retire(carried.from, carried.from + ".imported", io);
    if (carried.unread > 0) {
      result.unreadPrevious = carried.unread;
      result.path = carried.from;
    }
  }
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
