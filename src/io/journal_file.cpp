/*
 * Reads and appends one restore-point journal through the FileIo seam. open refuses links,
 * non-files, files of another user, files with hard links and oversized files, and records the
 * size that readTail and append then use. Every failure in open or readTail goes through failed,
 * which closes the handle and returns the path with a refusal that journalRefusalText turns into
 * words. The static helpers work on the journals' folder: create it, flush it, list names by
 * suffix, and move a file into place.
 */
#include "io/journal_file.h"

#include <array>

namespace zentrax {
namespace {

// These texts are indexed by the refusal's numeric value, so their order must follow
// JournalRefusal's.
constexpr std::array<const char*, 6> kRefusalTexts{
    "",
    "not a regular file",
    "owned by another user",
    "has other names (hard links)",
    "too large for a journal",
    "holds the highest restore point number there is: move it aside to start the numbers again",
};

}  // namespace

std::string pathIn(const std::string& folder, std::string_view name) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  std::string path = folder;
  // On Windows a trailing '/' also counts as a separator, so "a/" with "x" gives "a/x" and not
  // "a/\x". An empty folder yields the name alone.
  if (!path.empty() && path.back() != kSeparator && path.back() != '/') path += kSeparator;
  path += name;
  return path;
}

const char* journalRefusalText(JournalRefusal refusal) {
  return kRefusalTexts[static_cast<std::size_t>(refusal)];
}

JournalFile::~JournalFile() {
  if (file_.valid()) io_.close(file_);
}

JournalResult JournalFile::failed(FileStatus status, const IoResult& cause,
                                  JournalRefusal refusal) {
  if (file_.valid()) io_.close(file_);
  // Clearing the handle keeps the destructor and close() from closing it a second time.
  file_ = FileHandle();
  return {failedWith(status, cause), refusal, path_};
}

JournalResult JournalFile::open(const std::string& path, bool create, bool& missingOrCreated) {
  path_ = path;
  missingOrCreated = false;
  // The seam looks before it opens (a device is never opened), follows no link and waits on no
  // FIFO.
  const JournalOpenResult opened =
      io_.openJournal(path, create ? JournalAccess::append : JournalAccess::read);
  if (!opened.ok()) {
    switch (opened.error) {
      case IoError::notFound:
        // When appending, the seam creates a missing journal, so notFound means a folder on the
        // way is missing. When reading, an absent journal is not an error: the caller is told it
        // is missing.
        if (create) return failed(FileStatus::missing, opened);
        missingOrCreated = true;
        return {};
      case IoError::isLink:
      case IoError::notAFile:
        return failed(FileStatus::notAFile, {}, JournalRefusal::notAFile);
      case IoError::notOwned:
        return failed(FileStatus::accessDenied, {}, JournalRefusal::notOwn);
      default:
        return failed(openStatus(opened.error), opened);
    }
  }
  // The handle is stored before the checks below, so that failed() closes it when they refuse.
  file_ = opened.handle;
  if (opened.info.links > 1) return failed(FileStatus::notAFile, {}, JournalRefusal::linked);
  size_ = opened.info.size;
  if (size_ > kMaxJournalSize) {
    return failed(FileStatus::tooLarge, io_.failure(IoError::tooLarge), JournalRefusal::tooLarge);
  }
  // An existing but empty journal opened to append also counts as created.
  missingOrCreated = create && size_ == 0;
  return {};
}

JournalResult JournalFile::openForReading(const std::string& path, bool& missing) {
  return open(path, false, missing);
}

JournalResult JournalFile::openForAppending(const std::string& path, bool& created) {
  return open(path, true, created);
}

JournalResult JournalFile::readTail(std::size_t count, std::string& bytes) {
  // With size 100 and count 30, reading starts at 70 and takes 30 bytes. A count at or above the
  // size reads from 0.
  const std::uint64_t start = size_ > count ? size_ - count : 0;
  bytes.assign(static_cast<std::size_t>(size_ - start), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto out =
        std::span(reinterpret_cast<std::uint8_t*>(bytes.data()) + done, bytes.size() - done);
    const TransferResult n = io_.readAt(file_, start + done, out);
    if (!n.ok()) return failed(FileStatus::readFailed, n);
    if (n.bytes == 0) break;  // shortened meanwhile: what there is
    done += n.bytes;
  }
  bytes.resize(done);
  return {};
}

JournalResult JournalFile::readAll(std::string& text) {
  return readTail(static_cast<std::size_t>(size_), text);
}

JournalResult JournalFile::append(std::string_view bytes) {
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // A failed write or flush leaves the file open, unlike failures in open and readTail.
  if (const FileResult r = writeAll(io_, file_, data); !r.ok()) {
    return {{FileStatus::writeFailed, r.error, r.reason}, JournalRefusal::none, path_};
  }
  if (const IoResult r = io_.flush(file_); !r.ok()) {
    return {failedWith(FileStatus::flushFailed, r), JournalRefusal::none, path_};
  }
  // The size grows only once the bytes are durable, so readTail never counts unflushed bytes.
  size_ += bytes.size();
  return {};
}

JournalResult JournalFile::close() {
  if (!file_.valid()) return {};
  const FileHandle file = file_;
  // The handle is dropped first: even when closing fails, it is gone and is never closed again.
  file_ = FileHandle();
  if (const IoResult r = io_.close(file); !r.ok()) {
    return {failedWith(FileStatus::closeFailed, r), JournalRefusal::none, path_};
  }
  return {};
}

JournalResult JournalFile::makeFolder(const std::string& folder, FileIo& io) {
  if (const IoResult r = io.createFolder(folder); !r.ok()) {
    return {failedWith(FileStatus::openFailed, r), JournalRefusal::none, folder};
  }
  // Checked without following links, so a link or a folder of another user at this path is refused
  // even after createFolder succeeded.
  const InfoResult status = io.pathInfo(folder, false);
  if (!status.ok()) {
    return {failedWith(FileStatus::openFailed, status), JournalRefusal::none, folder};
  }
  if (status.info.type != FileType::directory) {
    return {failedWith(FileStatus::notAFile, io.failure(IoError::notAFile)),
            JournalRefusal::notAFile, folder};
  }
  if (!status.info.ownedByUser) {
    return {{FileStatus::accessDenied}, JournalRefusal::notOwn, folder};
  }
  return {};
}

JournalResult JournalFile::syncFolder(const std::string& folder, FileIo& io) {
  if (const IoResult r = io.flushFolder(folder); !r.ok()) {
    return {failedWith(FileStatus::flushFailed, r), JournalRefusal::none, folder};
  }
  return {};
}

JournalResult JournalFile::namesIn(const std::string& folder, std::string_view suffix,
                                   std::vector<std::string>& names, FileIo& io) {
  names.clear();
  ListResult listed = io.listFolder(folder);
  // A missing folder holds no journals: the result is an empty list, not a failure.
  if (listed.error == IoError::notFound) return {};
  if (!listed.ok()) {
    return {failedWith(FileStatus::readFailed, listed), JournalRefusal::none, folder};
  }
  for (std::string& name : listed.names) {
    if (name.ends_with(suffix)) names.push_back(std::move(name));
  }
  return {};
}

JournalResult JournalFile::retire(const std::string& from, const std::string& to, FileIo& io) {
  if (const IoResult r = io.moveIntoPlace(from, to); !r.ok()) {
    return {failedWith(FileStatus::writeFailed, r), JournalRefusal::none, to};
  }
  return {};
}

}  // namespace zentrax
