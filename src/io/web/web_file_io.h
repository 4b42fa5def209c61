// The file seam in a browser page. The page's files live in Emscripten's in-memory file system,
// where the POSIX implementation reaches them; what a browser cannot give that way is kept here:
//
// - Which file is which. An in-memory file's device and inode mean nothing after a reload, and
//   two tabs would hand out the same numbers. The page names each file it loads by a key that
//   lasts (the id of a saved file handle, or the file's name with its fingerprint), and every
//   identity this seam reports for that file is made from the key.
// - The state folder: /state/zentrax in memory. The page keeps each journal's bytes in the
//   origin-private file system and brings them in before an action and out after it, one
//   journal at a time, under that journal's Web Lock (see page.js).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "io/file_io.h"

namespace zentrax {

// The fingerprint that names a file the page has no handle for, beside its name: the SHA-1 of
// its bytes with every stat a patch may write set to zero (of all its bytes when it is not the
// recognised revision), in lower-case hex, so that a patch, here or by another program, leaves it
// as it was. Restore points are found by it: it never changes for the same bytes.
std::string pageFileFingerprint(std::span<const std::uint8_t> image);

// The identity of the file the page knows by key: the same key gives the same identity on every
// run and in every tab, two keys never share one (the first 128 bits of the key's SHA-1).
FileIdentity pageFileIdentity(const std::string& key);

// What the journals of the file the page knows by key are called in the state folder: NAME.journal
// and NAME.1.journal. The page keeps exactly these in its private storage.
std::string pageJournalName(const std::string& key);

class WebFileIo final : public ForwardingFileIo {
 public:
  explicit WebFileIo(FileIo& memoryFiles);

  // From now on the file at path (an in-memory file the page wrote) is the file known by key.
  IoResult nameFile(const std::string& path, const std::string& key);

  InfoResult info(FileHandle file) override;
  InfoResult pathInfo(const std::string& path, bool followLinks) override;
  JournalOpenResult openJournal(const std::string& path, JournalAccess access) override;
  std::string stateFolder() override;

 private:
  FileInfo named(FileInfo info) const;

  // The in-memory file's own identity -> the identity of its key.
  std::map<FileIdentity, FileIdentity> names_;
};

// The in-memory state home; restore points go to its zentrax folder.
inline constexpr const char* kWebStateHome = "/state";

}  // namespace zentrax
