/*
 * Gives each file the page loads a lasting identity and fingerprint derived from a key or from its
 * bytes, and names its journals. WebFileIo forwards every call to the in-memory POSIX files and
 * swaps a file's own identity for its key's in each info it reports. That swap applies only after
 * nameFile has recorded the file's in-memory identity. systemFileIo hands out one shared WebFileIo
 * over one in-memory PosixFileIo.
 */
#include "io/web/web_file_io.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "io/path_text.h"
#include "io/posix/posix_file_io.h"
#include "io/restore_points.h"
#include "patch/hashes_portable.h"
#include "stats/stat_layout.h"

namespace zentrax {

std::string pageFileFingerprint(std::span<const std::uint8_t> image) {
  std::array<std::uint8_t, 20> digest;
  if (const std::optional<StatLayout> layout = identify(image)) {
    RomImage masked(image.begin(), image.end());
    // Zeroing the stats in a copy keeps the digest the same before and after any patch of them.
    encodeInto(masked, StatValues{}, *layout);
    digest = portable::sha1Of(masked);
  } else {
    digest = portable::sha1Of(image);
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    // Each byte becomes two digits, high nibble first: 0xA3 gives "a3".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

FileIdentity pageFileIdentity(const std::string& key) {
  const auto digest =
      portable::sha1Of(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
  // The page's store holds every file it names; within it, a file is the first 128 bits of its
  // key's SHA-1, so that names of journals stay short whatever the key.
  return FileIdentity("web", std::string(digest.begin(), digest.begin() + 16));
}

std::string pageJournalName(const std::string& key) {
  const FileIdentity identity = pageFileIdentity(key);
  const RomKey rom{"", identity};
  std::string name = nameOf(RestorePointStore(kWebStateHome).historyFile(rom));
  constexpr std::string_view kSuffix = ".journal";
  // Only the trailing suffix is cut, so "X.journal" becomes "X".
  if (name.ends_with(kSuffix)) name.resize(name.size() - kSuffix.size());
  return name;
}

WebFileIo::WebFileIo(FileIo& memoryFiles) : ForwardingFileIo(memoryFiles) {
  // What reads the environment for the state folder (the messages that name it) names this one.
  ::setenv("XDG_STATE_HOME", kWebStateHome, 1);
}

IoResult WebFileIo::nameFile(const std::string& path, const std::string& key) {
  InfoResult found = ForwardingFileIo::pathInfo(path, true);
  if (!found.ok()) return std::move(found);
  // A second call for the same in-memory file replaces its key; a failed lookup records nothing.
  names_[found.info.identity] = pageFileIdentity(key);
  return {};
}

FileInfo WebFileIo::named(FileInfo info) const {
  const auto name = names_.find(info.identity);
  // A file never named keeps its in-memory identity.
  if (name != names_.end()) info.identity = name->second;
  return info;
}

InfoResult WebFileIo::info(FileHandle file) {
  InfoResult result = ForwardingFileIo::info(file);
  if (result.ok()) result.info = named(result.info);
  return result;
}

InfoResult WebFileIo::pathInfo(const std::string& path, bool followLinks) {
  InfoResult result = ForwardingFileIo::pathInfo(path, followLinks);
  if (result.ok()) result.info = named(result.info);
  return result;
}

JournalOpenResult WebFileIo::openJournal(const std::string& path, JournalAccess access) {
  JournalOpenResult result = ForwardingFileIo::openJournal(path, access);
  // Named even when the open failed, since a refusal still carries the info of what was found.
  result.info = named(result.info);
  return result;
}

std::string WebFileIo::stateFolder() {
  return std::string(kWebStateHome) + "/zentrax";
}

FileIo& systemFileIo() {
  // Built before io and destroyed after it, so io never forwards to a dead object.
  static PosixFileIo memoryFiles;
  static WebFileIo io(memoryFiles);
  return io;
}

}  // namespace zentrax
