#include "io/restore_points.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "stats/stat_layout.h"

namespace zentrax {
namespace {

// A history past this is not ours to read: 200 points of 60 stats take well under 1 MiB.
constexpr std::uint64_t kMaxHistorySize = 16 * 1024 * 1024;
constexpr std::size_t kMaxBaseName = 64;

FileResult pointFailed(int error = errno) {
  return {FileStatus::restorePointFailed, error};
}

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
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

// Creates each missing folder of path, private to the user.
FileResult makeFolders(const std::filesystem::path& path, SystemCalls& io) {
  std::filesystem::path partial;
  for (const auto& part : path) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (retryInterrupted([&] { return io.mkdir(partial.c_str(), 0700); }) != 0 && errno != EEXIST) {
      return pointFailed();
    }
  }
  return {};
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

RestorePointStore RestorePointStore::fromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Relative values are to be ignored, as if unset.
  if (state != nullptr && state[0] == '/') {
    return RestorePointStore(std::filesystem::path(state) / "zentrax");
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return RestorePointStore(std::filesystem::path(home) / ".local" / "state" / "zentrax");
  }
  return RestorePointStore({});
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
                                   SystemCalls& io) const {
  oldestFirst.clear();
  const std::filesystem::path file = historyFile(rom);
  const int fd = retryInterrupted(
      [&] { return io.open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY); });
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return {openStatus(errno), errno};
  }
  FileResult result;
  struct ::stat info {};
  std::string text;
  if (retryInterrupted([&] { return io.fstat(fd, &info); }) != 0) {
    result = {FileStatus::readFailed, errno};
  } else if (!S_ISREG(info.st_mode)) {
    result = {FileStatus::notAFile, 0};
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxHistorySize) {
    result = {FileStatus::tooLarge, EFBIG};
  } else {
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (result.ok() && done < text.size()) {
      const ssize_t n = retryInterrupted([&] {
        return io.pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
      });
      if (n < 0) {
        result = {FileStatus::readFailed, errno};
      } else if (n == 0) {
        text.resize(done);
      } else {
        done += static_cast<std::size_t>(n);
      }
    }
  }
  // A close that reports an error leaves doubt about what was read: no point is built on it.
  if (io.close(fd) != 0 && errno != EINTR && result.ok()) result = {FileStatus::readFailed, errno};
  if (result.ok()) oldestFirst = parseHistory(text);
  return result;
}

FileResult RestorePointStore::store(const RomKey& rom, const std::vector<RestorePoint>& oldestFirst,
                                    SystemCalls& io) const {
  if (folder_.empty()) return pointFailed(ENOENT);
  if (FileResult r = makeFolders(folder_, io); !r.ok()) return r;
  const std::filesystem::path file = historyFile(rom);
  // One temporary per history: writers of one ROM hold its lock, so they never meet here.
  std::string temporaryName = file.filename().string();
  temporaryName.insert(0, 1, '.');
  temporaryName += ".tmp";
  const std::filesystem::path temporary = folder_ / temporaryName;
  const std::string text = formatHistory(oldestFirst);

  const int fd = retryInterrupted([&] {
    return io.open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  });
  if (fd < 0) return pointFailed();
  FileResult result;
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (const FileResult written = writeAll(io, fd, bytes); !written.ok()) {
    result = pointFailed(written.error);
  }
  if (result.ok() && retryInterrupted([&] { return io.fsync(fd); }) != 0) result = pointFailed();
  if (io.close(fd) != 0 && errno != EINTR && result.ok()) result = pointFailed();
  if (result.ok() &&
      retryInterrupted([&] { return io.rename(temporary.c_str(), file.c_str()); }) != 0) {
    result = pointFailed();
  }
  if (!result.ok()) {
    io.unlink(temporary.c_str());
    return result;
  }
  // The rename itself reaches the disk with the folder.
  const int folderFd = retryInterrupted(
      [&] { return io.open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (folderFd < 0) return pointFailed();
  if (retryInterrupted([&] { return io.fsync(folderFd); }) != 0) result = pointFailed();
  if (io.close(folderFd) != 0 && errno != EINTR && result.ok()) result = pointFailed();
  return result;
}

FileResult RestorePointStore::list(const RomKey& rom, std::vector<RestorePoint>& newestFirst,
                                   SystemCalls& io) const {
  std::vector<RestorePoint> points;
  if (FileResult r = load(rom, points, io); !r.ok()) return r;
  newestFirst.assign(points.rbegin(), points.rend());
  return {};
}

FileResult RestorePointStore::record(const RomKey& rom, RestorePoint& point,
                                     SystemCalls& io) const {
  if (folder_.empty()) return pointFailed(ENOENT);
  std::vector<RestorePoint> points;
  if (FileResult r = load(rom, points, io); !r.ok()) return pointFailed(r.error);
  int last = 0;
  for (const RestorePoint& p : points) last = std::max(last, p.number);
  point.number = last + 1;
  point.rom = rom.path;
  point.time = utcNow();
  points.push_back(point);
  if (points.size() > static_cast<std::size_t>(kMaxRestorePoints)) {
    points.erase(points.begin(), points.end() - kMaxRestorePoints);
  }
  return store(rom, points, io);
}

FileResult RestorePointStore::setState(const RomKey& rom, int number, PointState state,
                                       SystemCalls& io) const {
  std::vector<RestorePoint> points;
  if (FileResult r = load(rom, points, io); !r.ok()) return pointFailed(r.error);
  bool found = false;
  for (RestorePoint& p : points) {
    if (p.number == number) {
      p.state = state;
      found = true;
    }
  }
  if (!found) return pointFailed(ENOENT);
  return store(rom, points, io);
}

}  // namespace zentrax
