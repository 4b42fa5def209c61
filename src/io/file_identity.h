// Which file a path or a handle reaches, whatever its name.
//
// The names of one file (hard links, bind mounts, a symlink and its target, a file renamed within
// its volume) share one identity; two files that exist at the same time never do; and a file made
// after another was deleted does not take over its identity, where the system records when a
// file was made. What it is built from is the seam's own notion of a file (see each
// implementation); above the seam it is only compared, ordered, and turned into a key for names.
#pragma once

#include <compare>
#include <string>

namespace zentrax {

class FileIdentity {
 public:
  FileIdentity() = default;
  // For implementations of FileIo: three parts, any bytes, of which only equality matters.
  //  - volume: what holds the file, the same across mounts (a file system's own id, a volume's
  //    serial number, a page's store);
  //  - file: the file within it (an inode, a file id, a path within the volume, an id a page
  //    assigns);
  //  - birth: when the file was made, to tell it from a later file given the same number; empty
  //    where the system does not record it.
  FileIdentity(std::string volume, std::string file, std::string birth = {});

  // Whether this names a file at all: the default identity names none.
  bool known() const { return !volume_.empty() || !file_.empty(); }

  // Lower-case hex text for file names, the same for the same identity on every run and
  // every system: each part in hex (a part of more than 32 bytes as 'h' and a 32-digit digest of
  // it), joined by '-'. At most 197 characters.
  std::string key() const;

  // The key this file's journals were named by before (device and inode on POSIX, volume serial
  // number and file index on Windows), so that they can be found and carried over; empty where
  // there was none. Not part of the identity: never compared.
  const std::string& formerKey() const { return formerKey_; }
  void setFormerKey(std::string key) { formerKey_ = std::move(key); }
  // When the file was made, in seconds since 1970 UTC; 0 where the system does not say. A
  // journal whose newest point is older than the file was never made on it. Never compared.
  long long bornAt() const { return bornAt_; }
  void setBornAt(long long seconds) { bornAt_ = seconds; }

  const std::string& volume() const { return volume_; }
  const std::string& file() const { return file_; }
  const std::string& birth() const { return birth_; }

  bool operator==(const FileIdentity& other) const {
    return volume_ == other.volume_ && file_ == other.file_ && birth_ == other.birth_;
  }
  std::strong_ordering operator<=>(const FileIdentity& other) const {
    // compare(), not <=>: the web build's library has no three-way comparison of strings.
    if (const int c = volume_.compare(other.volume_); c != 0) return c <=> 0;
    if (const int c = file_.compare(other.file_); c != 0) return c <=> 0;
    return birth_.compare(other.birth_) <=> 0;
  }

 private:
  std::string volume_;
  std::string file_;
  std::string birth_;
  std::string formerKey_;
  long long bornAt_ = 0;
};

// The bytes of an unsigned number, most significant first, for an identity's parts.
std::string identityBytes(unsigned long long value);

}  // namespace zentrax
