#include "io/replace_file.h"

#include <random>

#include "io/environment.h"
#include "io/journal_file.h"
#include "io/path_text.h"

namespace zentrax {
namespace {

// A short name of its own, so that any name the folder takes can be the target's.
std::string temporaryName(const std::string& folder) {
  static std::mt19937 random{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".zentrax-";
  for (int i = 0; i < 10; ++i) name += kDigits[random() % 36];
  return pathIn(folder, name + ".tmp");
}

// Replaces path with bytes through a temporary; like, when given, is the file replaced, whose
// permissions the new one keeps.
FileResult replaceWith(const std::string& path, std::span<const std::uint8_t> bytes,
                       const FileInfo* like, NewFilePermissions permissions, FileIo& io) {
  if (nameOf(path).empty()) return failedWith(FileStatus::notAFile, io.failure(IoError::notAFile));
  const std::string parent = folderOf(path);
  const std::string folder = parent.empty() ? "." : parent;

  std::string temporary;
  OpenResult opened;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporaryName(folder);
    opened = io.createTemporary(temporary, permissions);
    if (opened.error != IoError::exists) break;
  }
  if (!opened.ok()) return failedWith(openStatus(opened.error), opened);
  const FileHandle file = opened.handle;

  FileResult result = writeAll(io, file, bytes);
  if (result.ok() && like != nullptr) {
    if (const IoResult r = io.keepPermissions(file, *like); !r.ok()) {
      result = failedWith(FileStatus::writeFailed, r);
    }
  }
  if (result.ok()) {
    if (const IoResult r = io.flush(file); !r.ok()) result = failedWith(FileStatus::flushFailed, r);
  }
  if (const IoResult r = io.close(file); !r.ok() && result.ok()) {
    result = failedWith(FileStatus::closeFailed, r);
  }
  if (result.ok()) {
    if (const IoResult r = io.moveIntoPlace(temporary, path); !r.ok()) {
      result = failedWith(FileStatus::writeFailed, r);
    }
  }
  if (!result.ok()) io.remove(temporary);
  return result;
}

}  // namespace

FileResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileIo& io,
                       NewFilePermissions permissions) {
  return replaceWith(path, bytes, nullptr, permissions, io);
}

FileResult writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes,
                           const std::vector<std::string>& inputs, FileIo& io) {
  const InfoResult link = io.pathInfo(path, false);
  if (!link.ok()) {
    if (link.error != IoError::notFound) return failedWith(openStatus(link.error), link);
    return replaceFile(path, bytes, io);
  }
  // A symlink's target is what the user means; the link itself stays.
  std::string target = path;
  if (link.info.type == FileType::symlink) {
    target = io.absolutePath(path, true);
  }
  const InfoResult status = io.pathInfo(target, true);
  if (!status.ok()) {
    if (status.error != IoError::notFound) return failedWith(openStatus(status.error), status);
    return replaceFile(target, bytes, io);  // a dangling link: its target is new
  }
  const FileInfo& info = status.info;
  for (const std::string& input : inputs) {
    if (inputIdentity(input, io) == info.identity) return {FileStatus::sameAsInput};
  }
  if (info.type == FileType::directory) {
    return failedWith(FileStatus::notAFile, io.failure(IoError::notAFile));
  }
  if (info.type == FileType::regular) {
    // The replacement is a new file of this user's: another user's file would change hands, so
    // it is refused like one its owner may not write.
    if (!info.ownedByUser || !info.writable) {
      return failedWith(FileStatus::accessDenied, io.failure(IoError::accessDenied));
    }
    return replaceWith(target, bytes, &info, NewFilePermissions::ordinary, io);
  }

  // A device, FIFO or socket: written through, as the user asked.
  const OpenResult opened = io.openWriteThrough(target);
  if (!opened.ok()) return failedWith(openStatus(opened.error), opened);
  FileResult result = writeAll(io, opened.handle, bytes);
  if (const IoResult r = io.close(opened.handle); !r.ok() && result.ok()) {
    result = failedWith(FileStatus::closeFailed, r);
  }
  return result;
}

}  // namespace zentrax
