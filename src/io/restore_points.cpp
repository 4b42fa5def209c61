#include "io/restore_points.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "io/replace_file.h"
#include "stats/stat_layout.h"

namespace zentrax {
namespace {

// A history past this is not ours to read: 200 points of 60 stats take well under 1 MiB.
constexpr std::uint64_t kMaxHistorySize = 16 * 1024 * 1024;
constexpr std::size_t kMaxBaseName = 64;

FileResult pointFailed(const FileResult& cause) {
  return {FileStatus::restorePointFailed, cause.error, cause.reason};
}

FileResult pointFailed(const IoResult& cause) {
  return failedWith(FileStatus::restorePointFailed, cause);
}

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string utcNow(FileIo& io) {
  const UtcTime now = io.utcNow();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return text;
}

// A path may hold any byte but NUL; one point's line must stay one line.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool startsWith(const std::string& line, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (line.compare(0, p.size(), p) != 0) return false;
  rest = line.substr(p.size());
  return true;
}

}  // namespace

namespace {

// The words the history file uses, in the order of the enums.
constexpr std::array<const char*, 4> kPointKindNames{"patch", "set", "import", "undo"};
constexpr std::array<const char*, 3> kPointStateNames{"interrupted", "complete", "rolled back"};

}  // namespace

const char* pointKindName(PointKind kind) {
  return kPointKindNames[static_cast<std::size_t>(kind)];
}

const char* pointStateName(PointState state) {
  return kPointStateNames[static_cast<std::size_t>(state)];
}

int undoneBy(const std::vector<RestorePoint>& points, int number) {
  for (const RestorePoint& p : points) {
    if (p.kind == PointKind::undo && p.undoes == number && p.state == PointState::complete) {
      return p.number;
    }
  }
  return 0;
}

RomKey romKey(const std::string& path) {
  // The ROM exists when its history is wanted, so canonical() serves, with one look at the
  // path; a missing one keeps its absolute name.
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::canonical(path, error);
  if (error) absolute = std::filesystem::absolute(path, error);
  return {error ? path : absolute.string()};
}

RestorePointStore RestorePointStore::fromEnvironment(FileIo& io) {
  return RestorePointStore(std::filesystem::path(io.stateFolder()));
}

std::filesystem::path RestorePointStore::historyFile(const RomKey& rom) const {
  const std::string& key = rom.path;
  std::string base = std::filesystem::path(key).filename().string();
  if (base.size() > kMaxBaseName) base.resize(kMaxBaseName);
  // No hidden files and no line breaks in the name.
  if (!base.empty() && base[0] == '.') base[0] = '_';
  for (char& c : base) {
    if (c == '\n') c = '_';
  }
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(key)));
  return folder_ / (base + "-" + hash + ".history");
}

std::string formatHistory(const std::vector<RestorePoint>& oldestFirst) {
  std::ostringstream out;
  out << "# zentrax restore points of one ROM, oldest first\n";
  for (const RestorePoint& point : oldestFirst) {
    out << "\npoint " << point.number << '\n';
    out << "rom: " << escaped(point.rom) << '\n';
    out << "time: " << point.time << '\n';
    out << "program: " << escaped(point.program) << '\n';
    out << "kind: " << pointKindName(point.kind);
    if (point.kind == PointKind::undo) out << " of point " << point.undoes;
    out << '\n';
    out << "state: " << pointStateName(point.state) << '\n';
    for (const StatChange& change : point.changes) {
      out << statName(change.stat) << ": " << change.before << " -> " << change.after << '\n';
    }
  }
  return out.str();
}

std::vector<RestorePoint> parseHistory(const std::string& text) {
  std::vector<RestorePoint> points;
  std::istringstream in(text);
  std::string line;
  std::string rest;
  while (std::getline(in, line)) {
    if (startsWith(line, "point ", rest)) {
      points.emplace_back();
      points.back().number = std::atoi(rest.c_str());
      continue;
    }
    if (points.empty()) continue;
    RestorePoint& point = points.back();
    if (startsWith(line, "rom: ", rest)) {
      point.rom = unescaped(rest);
    } else if (startsWith(line, "time: ", rest)) {
      point.time = rest;
    } else if (startsWith(line, "program: ", rest)) {
      point.program = unescaped(rest);
    } else if (startsWith(line, "kind: ", rest)) {
      for (std::size_t k = 0; k < kPointKindNames.size(); ++k) {
        if (rest.starts_with(kPointKindNames[k])) point.kind = static_cast<PointKind>(k);
      }
      std::string of;
      if (startsWith(rest, "undo of point ", of)) point.undoes = std::atoi(of.c_str());
    } else if (startsWith(line, "state: ", rest)) {
      for (std::size_t k = 0; k < kPointStateNames.size(); ++k) {
        if (rest == kPointStateNames[k]) point.state = static_cast<PointState>(k);
      }
    } else if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
      const std::optional<int> stat = findStat(std::string_view(line).substr(0, colon));
      unsigned long before = 0;
      unsigned long after = 0;
      if (stat && std::sscanf(line.c_str() + colon + 2, "%lu -> %lu", &before, &after) == 2) {
        point.changes.push_back(
            {*stat, static_cast<std::uint32_t>(before), static_cast<std::uint32_t>(after)});
      }
    }
  }
  return points;
}

FileResult RestorePointStore::load(const RomKey& rom, std::vector<RestorePoint>& oldestFirst,
                                   FileIo& io) const {
  oldestFirst.clear();
  const std::filesystem::path file = historyFile(rom);
  const JournalOpenResult opened = io.openJournal(file.string(), JournalAccess::read);
  if (!opened.ok()) {
    if (opened.error == IoError::notFound) return {};
    return failedWith(openStatus(opened.error), opened);
  }
  FileResult result;
  std::string text;
  if (opened.info.size > kMaxHistorySize) {
    result = failedWith(FileStatus::tooLarge, io.failure(IoError::tooLarge));
  } else {
    text.resize(static_cast<std::size_t>(opened.info.size));
    std::size_t done = 0;
    while (result.ok() && done < text.size()) {
      const auto out =
          std::span(reinterpret_cast<std::uint8_t*>(text.data()) + done, text.size() - done);
      const TransferResult n = io.readAt(opened.handle, done, out);
      if (!n.ok()) {
        result = failedWith(FileStatus::readFailed, n);
      } else if (n.bytes == 0) {
        text.resize(done);
      } else {
        done += n.bytes;
      }
    }
  }
  // A close that reports an error leaves doubt about what was read: no point is built on it.
  if (const IoResult r = io.close(opened.handle); !r.ok() && result.ok()) {
    result = failedWith(FileStatus::readFailed, r);
  }
  if (result.ok()) oldestFirst = parseHistory(text);
  return result;
}

FileResult RestorePointStore::store(const RomKey& rom, const std::vector<RestorePoint>& oldestFirst,
                                    FileIo& io) const {
  if (folder_.empty()) return pointFailed(io.failure(IoError::notFound));
  if (const IoResult r = io.createFolder(folder_.string()); !r.ok()) return pointFailed(r);
  const std::filesystem::path file = historyFile(rom);
  const std::string text = formatHistory(oldestFirst);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (const FileResult r = replaceFile(file.string(), bytes, io, NewFilePermissions::privateToUser);
      !r.ok()) {
    return pointFailed(r);
  }
  // The move into place itself reaches the disk with the folder.
  if (const IoResult r = io.flushFolder(folder_.string()); !r.ok()) return pointFailed(r);
  return {};
}

FileResult RestorePointStore::list(const RomKey& rom, std::vector<RestorePoint>& newestFirst,
                                   FileIo& io) const {
  std::vector<RestorePoint> points;
  if (FileResult r = load(rom, points, io); !r.ok()) return r;
  newestFirst.assign(points.rbegin(), points.rend());
  return {};
}

FileResult RestorePointStore::record(const RomKey& rom, RestorePoint& point, FileIo& io) const {
  if (folder_.empty()) return pointFailed(io.failure(IoError::notFound));
  std::vector<RestorePoint> points;
  if (FileResult r = load(rom, points, io); !r.ok()) return pointFailed(r);
  int last = 0;
  for (const RestorePoint& p : points) last = std::max(last, p.number);
  point.number = last + 1;
  point.rom = rom.path;
  point.time = utcNow(io);
  points.push_back(point);
  if (points.size() > static_cast<std::size_t>(kMaxRestorePoints)) {
    points.erase(points.begin(), points.end() - kMaxRestorePoints);
  }
  return store(rom, points, io);
}

FileResult RestorePointStore::setState(const RomKey& rom, int number, PointState state,
                                       FileIo& io) const {
  std::vector<RestorePoint> points;
  if (FileResult r = load(rom, points, io); !r.ok()) return pointFailed(r);
  bool found = false;
  for (RestorePoint& p : points) {
    if (p.number == number) {
      p.state = state;
      found = true;
    }
  }
  if (!found) return pointFailed(io.failure(IoError::notFound));
  return store(rom, points, io);
}

}  // namespace zentrax
