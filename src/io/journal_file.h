// The files of a restore-point journal: every call the journal makes on the state folder, and
// nothing about what the records say (stats/journal_record.h).
//
// The state folder is not trusted: at a journal's path only a regular file of the user's own,
// with no other name, is opened; a link is never followed, a FIFO or device never blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_io.h"
#include "io/locked_file.h"

namespace zentrax {

// Why a journal file was refused, beside the system's error.
enum class JournalRefusal {
  none,
  notAFile,  // a directory, FIFO, device, socket or symlink stands at the path
  notOwn,    // the file belongs to another user
  linked,    // the file has other names: a write would land in them too
  tooLarge,  // larger than any journal segment
  // the newest point holds the highest number a point can have: no point can follow it in this
  // journal; moved aside, the file's history starts again at 1
  numbersUsedUp,
};
const char* journalRefusalText(JournalRefusal refusal);

struct JournalResult {
  FileResult result;
  JournalRefusal refusal = JournalRefusal::none;
  std::string path;  // the file or folder concerned, when it failed
  // For a journal's first begin: the previous version's history carried over, when some of its
  // lines could not be read (the points holding them were left out); path names it then.
  int unreadPrevious = 0;

  bool ok() const { return result.ok(); }
};

class JournalFile {
 public:
  explicit JournalFile(FileIo& io) : io_(io) {}
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // For reading: missing is set, and ok returned, when nothing is at the path.
  JournalResult openForReading(const std::string& path, bool& missing);
  // For appending, creating the file when missing (created tells).
  JournalResult openForAppending(const std::string& path, bool& created);

  std::uint64_t size() const { return size_; }
  // The last count bytes (all when the file is shorter).
  JournalResult readTail(std::size_t count, std::string& bytes);
  JournalResult readAll(std::string& text);
  // Appends bytes at the end and flushes them to disk.
  JournalResult append(std::string_view bytes);
  JournalResult close();

  // Creates the folder and its missing parents, private to the user; the folder itself must
  // be a directory of the user's own, not a link.
  static JournalResult makeFolder(const std::string& folder, FileIo& io);
  // Flushes the folder's entries (a new or renamed journal) to disk.
  static JournalResult syncFolder(const std::string& folder, FileIo& io);
  // The names of the entries of the folder that end in suffix; none when the folder is missing.
  static JournalResult namesIn(const std::string& folder, std::string_view suffix,
                               std::vector<std::string>& names, FileIo& io);
  // Moves a segment to another name, replacing what was there: a fresh one starts at its place.
  static JournalResult retire(const std::string& from, const std::string& to, FileIo& io);

 private:
  JournalResult open(const std::string& path, bool create, bool& missingOrCreated);
  JournalResult failed(FileStatus status, const IoResult& cause = {},
                       JournalRefusal refusal = JournalRefusal::none);

  FileIo& io_;
  FileHandle file_;
  std::uint64_t size_ = 0;
  std::string path_;
};

// The entry name in folder, joined with the system's separator.
std::string pathIn(const std::string& folder, std::string_view name);

// The largest journal segment read: 200 points of 60 changes take well under 1 MiB.
inline constexpr std::uint64_t kMaxJournalSize = 16 * 1024 * 1024;

}  // namespace zentrax
