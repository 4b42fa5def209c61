#include "io/posix/posix_file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace zentrax {
namespace {

// --- Errors ---

IoError kindOf(int error) {
  switch (error) {
    case 0:
      return IoError::none;
    case ENOENT:
    case ENOTDIR:
      return IoError::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return IoError::accessDenied;
    case EWOULDBLOCK:  // a lock or a lease another process holds (EAGAIN on Linux)
      return IoError::busy;
    case EEXIST:
      return IoError::exists;
    case EISDIR:
      return IoError::notAFile;
    case ELOOP:
      return IoError::isLink;
    case ENXIO:
      return IoError::noReader;
    case ENOSPC:
    case EDQUOT:
      return IoError::noSpace;
    case EFBIG:
      return IoError::tooLarge;
    case ENOMEM:
      return IoError::noMemory;
    case EIO:
      return IoError::io;
    default:
      return IoError::other;
  }
}

// The errno that stands for a kind of failure the program finds itself.
int errnoFor(IoError error) {
  switch (error) {
    case IoError::none:
      return 0;
    case IoError::notFound:
      return ENOENT;
    case IoError::accessDenied:
      return EACCES;
    case IoError::busy:
      return EWOULDBLOCK;
    case IoError::exists:
      return EEXIST;
    case IoError::notAFile:
      return EISDIR;
    case IoError::isLink:
      return ELOOP;
    case IoError::notOwned:
      return EPERM;
    case IoError::noReader:
      return ENXIO;
    case IoError::noSpace:
      return ENOSPC;
    case IoError::tooLarge:
      return EFBIG;
    case IoError::noMemory:
      return ENOMEM;
    case IoError::io:
      return EIO;
    case IoError::other:
      break;
  }
  return EINVAL;
}

IoResult errorOf(int error, IoError kind) {
  return {kind, error == 0 ? std::string() : std::string(std::strerror(error))};
}

// The failure errno stands for; EINVAL when errno is, oddly, 0.
IoResult systemError(int error = errno) {
  if (error == 0) error = EINVAL;
  return errorOf(error, kindOf(error));
}

template <typename Result>
Result failed(int error = errno) {
  Result result;
  static_cast<IoResult&>(result) = systemError(error);
  return result;
}

int fdOf(FileHandle file) {
  return static_cast<int>(file.value());
}

FileType typeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISLNK(mode)) return FileType::symlink;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileType::device;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileType::fifo;
  return FileType::other;
}

FileInfo infoOf(const struct ::stat& status) {
  FileInfo info;
  info.type = typeOf(status.st_mode);
  info.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  info.identity = FileIdentity(identityBytes(status.st_dev), identityBytes(status.st_ino));
  info.ownedByUser = status.st_uid == ::geteuid();
  info.writable = (status.st_mode & S_IWUSR) != 0;
  info.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
  info.links = static_cast<std::uint32_t>(status.st_nlink);
  return info;
}

// The name journals had before files were told apart by more than device and inode.
std::string formerKeyOf(const struct ::stat& status) {
  char key[40];
  std::snprintf(key, sizeof key, "%llx-%llx", static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  return key;
}

// What identifies a file on Linux: the file system's own id, which ext4, XFS and Btrfs derive
// from the volume's UUID, so that it holds when the volume is mounted again under another device
// number; the inode; and the birth time, so that a file given a deleted file's inode is another
// file. A file system that gives no id of its own (f_fsid 0, or its device number, as FAT and
// exFAT do) is known by its device number, and one that records no birth time by the inode alone.
// File systems whose inode numbers are made up as files are looked up (FAT, exFAT): they hold
// neither across a mount nor while one lasts, and the volume has no id statfs() gives.
constexpr long kFatMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;

bool withoutStableInodes(const struct ::statfs& volume) {
  return volume.f_type == kFatMagic || volume.f_type == kExfatMagic;
}

// A mount table field, its spaces and other bytes written as \ooo.
std::string mountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The path of a file within its file system, from the path that reaches it with every link
// resolved: the mount of its device whose mount point holds the path, and the folder of the
// file system mounted there. Empty when the mount table does not say.
std::string pathWithinVolume(const std::string& resolved, dev_t device) {
  std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return {};
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string best;
  std::size_t bestLength = 0;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (::getline(&line, &capacity, table) > 0) {
    // id parent major:minor root mount-point ...
    std::string_view rest(line);
    std::string_view fields[5];
    for (std::string_view& field : fields) {
      const std::size_t space = rest.find(' ');
      field = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    if (fields[2] != wanted) continue;
    const std::string root = mountField(fields[3]);
    const std::string point = mountField(fields[4]);
    const bool holds = point == "/" || resolved == point ||
                       (resolved.starts_with(point) && resolved[point.size()] == '/');
    if (!holds || (point.size() < bestLength && !best.empty())) continue;
    bestLength = point.size();
    const std::string tail = point == "/" ? resolved : resolved.substr(point.size());
    best = root == "/" ? tail : root + tail;
  }
  std::free(line);
  std::fclose(table);
  return best;
}

// The volume's UUID (a FAT volume's serial number) as /dev/disk/by-uuid names its device; empty
// when none does.
std::string volumeUuid(dev_t device) {
  constexpr const char* kFolder = "/dev/disk/by-uuid";
  DIR* folder = ::opendir(kFolder);
  if (folder == nullptr) return {};
  std::string found;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct ::stat status {};
    if (::stat((std::string(kFolder) + "/" + name).c_str(), &status) == 0 &&
        S_ISBLK(status.st_mode) && status.st_rdev == device) {
      found = name;
      break;
    }
  }
  ::closedir(folder);
  return found;
}

// resolved: the path reaching the file with every link resolved, for a file system without
// stable inodes; empty for the others.
FileIdentity identityOf(const struct ::stat& status, const struct ::statfs* volume,
                        const struct ::statx* extra, const std::string& resolved = {}) {
  std::uint64_t fsid = 0;
  if (volume != nullptr) {
    int parts[2];
    static_assert(sizeof parts == sizeof volume->f_fsid);
    std::memcpy(parts, &volume->f_fsid, sizeof parts);
    fsid = (std::uint64_t{static_cast<std::uint32_t>(parts[1])} << 32) |
           static_cast<std::uint32_t>(parts[0]);
  }
  const bool ownId = fsid != 0 && fsid != static_cast<std::uint64_t>(status.st_dev);
  std::string birth;
  if (extra != nullptr && (extra->stx_mask & STATX_BTIME) != 0) {
    birth = identityBytes(static_cast<unsigned long long>(extra->stx_btime.tv_sec));
    birth.append(identityBytes(extra->stx_btime.tv_nsec), 4, 4);
  }
  // A volume that is only its device number is marked, so that it never equals an id.
  std::string volumeId(ownId ? 0 : 1, 'd');
  volumeId += identityBytes(ownId ? fsid : static_cast<std::uint64_t>(status.st_dev));
  std::string fileId = identityBytes(status.st_ino);
  if (volume != nullptr && withoutStableInodes(*volume)) {
    // FAT and exFAT: the volume by its serial number, the same in every mount, and the file by
    // its path within it (the inode number is made up anew), told from a later file at that
    // path by its birth time.
    if (const std::string uuid = volumeUuid(status.st_dev); !uuid.empty()) volumeId = "u" + uuid;
    if (const std::string within = pathWithinVolume(resolved, status.st_dev); !within.empty()) {
      fileId = "p" + within;
    }
  }
  FileIdentity identity(std::move(volumeId), std::move(fileId), std::move(birth));
  identity.setFormerKey(formerKeyOf(status));
  if (!identity.birth().empty()) identity.setBornAt(extra->stx_btime.tv_sec);
  return identity;
}

// --- Temporaries removed on signals ---

// The temporary file being written, for the signal handler. Written only with the flag clear.
char pendingTemporary[4096];
volatile std::sig_atomic_t temporaryPending = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndDie(int signal) {
  if (temporaryPending) ::unlink(pendingTemporary);
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

void notePending(const std::string& temporary) {
  temporaryPending = 0;
  if (temporary.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
  temporaryPending = 1;
}

// The temporary at path is gone or in place: an interruption leaves it alone from now on.
void clearPending(const std::string& path) {
  if (temporaryPending && path == pendingTemporary) temporaryPending = 0;
}

}  // namespace

void removeTemporariesOnSignals() {
  for (const int signal : kCleanupSignals) {
    struct sigaction old {};
    ::sigaction(signal, nullptr, &old);
    // A signal the program ignores (nohup) or handles itself stays as it is; so does ours.
    if (old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// --- Existing regular files ---

OpenResult PosixFileIo::openFile(const std::string& path, Access access) {
  // O_NONBLOCK keeps a FIFO picked by mistake from hanging the open; it has no effect on a
  // regular file. Never O_CREAT: a patch must not leave a new, empty file behind a mistyped path.
  const bool read = access != Access::readWriteExclusive;
  const int flags = (read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = retryInterrupted([&] { return calls_.open(path.c_str(), flags); });
  if (fd < 0) return failed<OpenResult>();
  // An flock(), unlike a POSIX record lock, is not dropped when some other descriptor of the same
  // file is closed. Taken right after the open, so that no other process gets in between.
  const int operation = (access == Access::readShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  if (retryInterrupted([&] { return calls_.flock(fd, operation); }) != 0) {
    const int error = errno;
    calls_.close(fd);
    return failed<OpenResult>(error);
  }
  OpenResult opened;
  opened.handle = FileHandle(fd);
  return opened;
}

InfoResult PosixFileIo::info(FileHandle file) {
  struct ::stat status {};
  // Not listed among fstat()'s errors, but FUSE and network file systems do report EINTR.
  if (retryInterrupted([&] { return calls_.fstat(fdOf(file), &status); }) != 0) {
    return failed<InfoResult>();
  }
  InfoResult result;
  result.info = infoOf(status);
  if (result.info.type == FileType::regular || result.info.type == FileType::directory) {
    struct ::statfs volume {};
    struct ::statx extra {};
    if (retryInterrupted([&] { return calls_.fstatfs(fdOf(file), &volume); }) != 0 ||
        retryInterrupted([&] {
          return calls_.statx(fdOf(file), "", AT_EMPTY_PATH, STATX_BTIME, &extra);
        }) != 0) {
      return failed<InfoResult>();
    }
    std::string resolved;
    if (withoutStableInodes(volume)) {
      char target[4096];
      const std::string link = "/proc/self/fd/" + std::to_string(fdOf(file));
      const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
      if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
        resolved.assign(target, static_cast<std::size_t>(length));
      }
    }
    result.info.identity = identityOf(status, &volume, &extra, resolved);
  }
  return result;
}

TransferResult PosixFileIo::readAt(FileHandle file, std::uint64_t offset,
                                   std::span<std::uint8_t> out) {
  const ssize_t n = retryInterrupted(
      [&] { return calls_.pread(fdOf(file), out.data(), out.size(), static_cast<off_t>(offset)); });
  if (n < 0) return failed<TransferResult>();
  TransferResult result;
  result.bytes = static_cast<std::size_t>(n);
  return result;
}

TransferResult PosixFileIo::writeAt(FileHandle file, std::uint64_t offset,
                                    std::span<const std::uint8_t> bytes) {
  const ssize_t n = retryInterrupted([&] {
    return calls_.pwrite(fdOf(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
  });
  if (n < 0) return failed<TransferResult>();
  TransferResult result;
  result.bytes = static_cast<std::size_t>(n);
  return result;
}

TransferResult PosixFileIo::write(FileHandle file, std::span<const std::uint8_t> bytes) {
  const ssize_t n =
      retryInterrupted([&] { return calls_.write(fdOf(file), bytes.data(), bytes.size()); });
  if (n < 0) return failed<TransferResult>();
  TransferResult result;
  result.bytes = static_cast<std::size_t>(n);
  return result;
}

IoResult PosixFileIo::flush(FileHandle file) {
  if (retryInterrupted([&] { return calls_.fsync(fdOf(file)); }) != 0) return systemError();
  return {};
}

IoResult PosixFileIo::close(FileHandle file) {
  // Linux releases the descriptor even when close() reports EINTR, so it is never retried (that
  // could close a descriptor opened meanwhile). Nothing is lost by the interruption: whatever
  // was written has been flushed before.
  if (calls_.close(fdOf(file)) != 0 && errno != EINTR) return systemError();
  return {};
}

InfoResult PosixFileIo::pathInfo(const std::string& path, bool followLinks) {
  struct ::stat status {};
  const int done = retryInterrupted([&] {
    return followLinks ? calls_.stat(path.c_str(), &status) : calls_.lstat(path.c_str(), &status);
  });
  if (done != 0) return failed<InfoResult>();
  InfoResult result;
  result.info = infoOf(status);
  if (result.info.type == FileType::regular || result.info.type == FileType::directory) {
    // The same file as stat() saw, unless it was replaced in between: then the identity is of
    // the new one, and the type and size may be of the old, as with any look at a path.
    struct ::statfs volume {};
    struct ::statx extra {};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (retryInterrupted([&] { return calls_.statfs(path.c_str(), &volume); }) != 0 ||
        retryInterrupted([&] {
          return calls_.statx(AT_FDCWD, path.c_str(), flags, STATX_BTIME, &extra);
        }) != 0) {
      return failed<InfoResult>();
    }
    if (extra.stx_ino != status.st_ino) return failed<InfoResult>(ENOENT);
    result.info.identity = identityOf(status, &volume, &extra,
                                      withoutStableInodes(volume) ? absolutePath(path, true) : "");
  }
  return result;
}

std::string PosixFileIo::absolutePath(const std::string& path, bool resolveLinks) {
  std::error_code error;
  const std::filesystem::path given(path);
  const std::filesystem::path made = resolveLinks ? std::filesystem::weakly_canonical(given, error)
                                                  : std::filesystem::absolute(given, error);
  if (error) return path;
  return made.lexically_normal().string();
}

// --- Output files ---

OpenResult PosixFileIo::createTemporary(const std::string& path, NewFilePermissions permissions) {
  removeTemporariesOnSignals();
  // Noted before it exists: unlinking a name not yet made costs nothing.
  notePending(path);
  // O_EXCL: a name that exists, even as a link planted there, is never opened.
  const mode_t mode = permissions == NewFilePermissions::privateToUser ? 0600 : 0666;
  const int fd = retryInterrupted([&] {
    return calls_.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  });
  if (fd < 0) {
    const int error = errno;
    clearPending(path);
    return failed<OpenResult>(error);
  }
  OpenResult opened;
  opened.handle = FileHandle(fd);
  return opened;
}

IoResult PosixFileIo::keepPermissions(FileHandle file, const FileInfo& like) {
  const auto mode = static_cast<mode_t>(like.permissions & 07777);
  if (retryInterrupted([&] { return calls_.fchmod(fdOf(file), mode); }) != 0) return systemError();
  return {};
}

IoResult PosixFileIo::moveIntoPlace(const std::string& from, const std::string& to) {
  if (retryInterrupted([&] { return calls_.rename(from.c_str(), to.c_str()); }) != 0) {
    return systemError();
  }
  clearPending(from);
  return {};
}

IoResult PosixFileIo::remove(const std::string& path) {
  const int done = calls_.unlink(path.c_str());
  const int error = errno;
  clearPending(path);
  if (done != 0) return systemError(error);
  return {};
}

OpenResult PosixFileIo::openWriteThrough(const std::string& path) {
  // O_NONBLOCK makes a FIFO without a reader fail (ENXIO) instead of waiting for one; once open,
  // writes block again.
  const int fd = retryInterrupted(
      [&] { return calls_.open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return failed<OpenResult>();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  OpenResult opened;
  opened.handle = FileHandle(fd);
  return opened;
}

FileHandle PosixFileIo::standardOutput() {
  return FileHandle(STDOUT_FILENO);
}

FileHandle PosixFileIo::standardInput() {
  return FileHandle(STDIN_FILENO);
}

// --- Journals ---

JournalOpenResult PosixFileIo::openJournal(const std::string& path, JournalAccess access) {
  // Never through a link, never blocking on a FIFO, never a controlling terminal.
  constexpr int kSafe = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  JournalOpenResult result;
  // Looked at before it is opened: a device is never opened, whatever opening it would do.
  struct ::stat status {};
  if (retryInterrupted([&] { return calls_.lstat(path.c_str(), &status); }) == 0 &&
      !S_ISREG(status.st_mode)) {
    result.info = infoOf(status);
    static_cast<IoResult&>(result) =
        S_ISLNK(status.st_mode) ? errorOf(ELOOP, IoError::isLink) : errorOf(0, IoError::notAFile);
    return result;
  }
  int fd = -1;
  if (access == JournalAccess::read) {
    fd = retryInterrupted([&] { return calls_.open(path.c_str(), O_RDONLY | kSafe); });
  } else {
    // Created exclusively first, so that the caller learns that the folder changed; a journal
    // removed between the two opens is created on the next round.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
      fd = retryInterrupted([&] {
        return calls_.open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | kSafe, 0600);
      });
      if (fd >= 0) {
        result.created = true;
      } else if (errno == EEXIST) {
        fd = retryInterrupted([&] { return calls_.open(path.c_str(), O_RDWR | O_APPEND | kSafe); });
        if (fd < 0 && errno == ENOENT) continue;
      }
      break;
    }
  }
  if (fd < 0) {
    const int error = errno;
    static_cast<IoResult&>(result) = systemError(error);
    // Say what stands in the way, put there since the look: a link, a FIFO, a folder.
    if (error != ENOENT &&
        retryInterrupted([&] { return calls_.lstat(path.c_str(), &status); }) == 0) {
      result.info = infoOf(status);
      if (result.info.type == FileType::symlink) {
        static_cast<IoResult&>(result) = errorOf(ELOOP, IoError::isLink);
      } else if (result.info.type != FileType::regular) {
        static_cast<IoResult&>(result) = errorOf(0, IoError::notAFile);
      }
    }
    result.created = false;
    return result;
  }
  if (retryInterrupted([&] { return calls_.fstat(fd, &status); }) != 0) {
    static_cast<IoResult&>(result) = systemError();
    calls_.close(fd);
    return result;
  }
  result.info = infoOf(status);
  if (result.info.type != FileType::regular || !result.info.ownedByUser) {
    static_cast<IoResult&>(result) = result.info.type != FileType::regular
                                         ? errorOf(0, IoError::notAFile)
                                         : errorOf(0, IoError::notOwned);
    calls_.close(fd);
    result.created = false;
    return result;
  }
  result.handle = FileHandle(fd);
  return result;
}

// --- Folders ---

ListResult PosixFileIo::listFolder(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return failed<ListResult>();
  ListResult result;
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") result.names.push_back(name);
  }
  const int error = errno;
  ::closedir(folder);
  if (error != 0) return failed<ListResult>(error);
  return result;
}

IoResult PosixFileIo::createFolder(const std::string& path) {
  // Mostly its parents are there: they are made only when it cannot be.
  if (retryInterrupted([&] { return calls_.mkdir(path.c_str(), 0700); }) == 0 || errno == EEXIST) {
    return {};
  }
  if (errno != ENOENT) return systemError();
  std::filesystem::path partial;
  for (const auto& part : std::filesystem::path(path)) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (retryInterrupted([&] { return calls_.mkdir(partial.c_str(), 0700); }) != 0 &&
        errno != EEXIST) {
      return systemError();
    }
  }
  return {};
}

IoResult PosixFileIo::flushFolder(const std::string& path) {
  const int fd = retryInterrupted(
      [&] { return calls_.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return systemError();
  IoResult result;
  if (retryInterrupted([&] { return calls_.fsync(fd); }) != 0) result = systemError();
  if (calls_.close(fd) != 0 && errno != EINTR && result.ok()) result = systemError();
  return result;
}

std::string PosixFileIo::stateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Relative values are to be ignored, as if unset.
  if (state != nullptr && state[0] == '/')
    return (std::filesystem::path(state) / "zentrax").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return (std::filesystem::path(home) / ".local" / "state" / "zentrax").string();
  }
  return {};
}

// --- The rest ---

UtcTime PosixFileIo::utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

IoResult PosixFileIo::failure(IoError error) {
  return errorOf(errnoFor(error), error);
}

// In a browser page the POSIX seam reaches the in-memory files, under the page's seam (web/).
#ifndef __EMSCRIPTEN__
FileIo& systemFileIo() {
  static PosixFileIo io;
  return io;
}
#endif

}  // namespace zentrax
