#include "io/windows/windows_file_io.h"

#include <windows.h>
// windows.h first: the others need its types.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "io/environment.h"
#include "io/windows/wide_text.h"

namespace zentrax {
namespace {

// --- Errors ---

// Two codes of Windows' own that MinGW's winerror.h lacks.
constexpr DWORD kErrorDirectoryNotSupported = 336;  // "an operation is not supported on a folder"
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

IoError kindOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return IoError::none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:  // a file where a folder on the way should be
      return IoError::notFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return IoError::accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return IoError::busy;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return IoError::exists;
    case kErrorDirectoryNotSupported:
      return IoError::notAFile;
    case ERROR_CANT_RESOLVE_FILENAME:
      return IoError::isLink;
    case ERROR_PIPE_BUSY:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return IoError::noReader;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return IoError::noSpace;
    case ERROR_FILE_TOO_LARGE:
      return IoError::tooLarge;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return IoError::noMemory;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return IoError::io;
    default:
      return IoError::other;
  }
}

// The system error that stands for a kind of failure the program finds itself.
DWORD codeFor(IoError error) {
  switch (error) {
    case IoError::none:
      return ERROR_SUCCESS;
    case IoError::notFound:
      return ERROR_FILE_NOT_FOUND;
    case IoError::accessDenied:
    case IoError::notOwned:
      return ERROR_ACCESS_DENIED;
    case IoError::busy:
      return ERROR_SHARING_VIOLATION;
    case IoError::exists:
      return ERROR_FILE_EXISTS;
    case IoError::notAFile:
      return kErrorDirectoryNotSupported;
    case IoError::isLink:
      return ERROR_CANT_RESOLVE_FILENAME;
    case IoError::noReader:
      return ERROR_PIPE_NOT_CONNECTED;
    case IoError::noSpace:
      return ERROR_DISK_FULL;
    case IoError::tooLarge:
      return ERROR_FILE_TOO_LARGE;
    case IoError::noMemory:
      return ERROR_NOT_ENOUGH_MEMORY;
    case IoError::io:
      return ERROR_IO_DEVICE;
    case IoError::other:
      break;
  }
  return ERROR_INVALID_PARAMETER;
}

// Words for the failures whose system message may be missing (Wine has none for some).
const char* fallbackText(DWORD error) {
  switch (error) {
    case kErrorDirectoryNotSupported:
      return "Is a folder";
    case ERROR_FILE_TOO_LARGE:
      return "File too large";
    default:
      return "Unknown error";
  }
}

// The system's words for an error, in UTF-8, without the full stop and line end it ends with.
std::string messageOf(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = utf8FromWide(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = fallbackText(error);
  return text;
}

IoResult errorOf(DWORD error, IoError kind) {
  return {kind, messageOf(error)};
}

// The failure the last error stands for; ERROR_INVALID_PARAMETER when, oddly, there is none.
IoResult systemError(DWORD error = ::GetLastError()) {
  if (error == ERROR_SUCCESS) error = ERROR_INVALID_PARAMETER;
  return errorOf(error, kindOf(error));
}

template <typename Result>
Result failed(IoResult error) {
  Result result;
  static_cast<IoResult&>(result) = std::move(error);
  return result;
}

template <typename Result>
Result failed(DWORD error = ::GetLastError()) {
  return failed<Result>(systemError(error));
}

HANDLE handleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file.value());
}

FileHandle fileOf(HANDLE handle) {
  return FileHandle(reinterpret_cast<std::intptr_t>(handle));
}

// The attributes the file system keeps and a replacing file takes over; read-only is refused
// before a replace, and the rest (compression, encryption) belongs to the folder.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Whether the handle's volume is FAT, FAT32 or exFAT: file indexes there are the places of
// directory entries, which a deleted file's successor takes, and which a rename may move.
bool onFatVolume(HANDLE handle) {
  wchar_t system[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, system,
                                       MAX_PATH + 1)) {
    return false;
  }
  const std::wstring name = system;
  return name == L"FAT" || name == L"FAT32" || name == L"exFAT";
}

// What identifies a file on Windows: its volume's serial number, which is the same wherever and
// however often the volume is mounted, and within it
//  - on NTFS and ReFS the file id: the 64-bit index holds a sequence number that a new file in a
//    deleted one's record never shares (ReFS needs all 128 bits of the full id);
//  - on FAT and exFAT, whose indexes move and are reused, the path within the volume and the
//    creation time: a rename or a move loses the history there, a new file never takes one.
FileIdentity identityOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& file) {
  const std::uint64_t index = (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
  std::string id = identityBytes(0);
  id += identityBytes(index);
  std::string birth;
  long long bornAt = 0;
  if (onFatVolume(handle)) {
    std::wstring within(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle, within.data(), static_cast<DWORD>(within.size()), VOLUME_NAME_NONE);
    if (length > 0 && length < within.size()) {
      within.resize(length);
      id = utf8FromWide(within);
    }
    const std::uint64_t created = (std::uint64_t{file.ftCreationTime.dwHighDateTime} << 32) |
                                  file.ftCreationTime.dwLowDateTime;
    birth = identityBytes(created);
    // 100-nanosecond intervals since 1601.
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;
    if (created > kUnixEpoch) bornAt = static_cast<long long>((created - kUnixEpoch) / 10000000);
  } else {
    // The full id only where the index is not all of it (ReFS): elsewhere the two are one
    // number, and a handle that may not ask for the full id gets the same identity.
    FILE_ID_INFO full{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &full, sizeof full)) {
      std::string wide(reinterpret_cast<const char*>(full.FileId.Identifier),
                       sizeof full.FileId.Identifier);
      std::reverse(wide.begin(), wide.end());  // most significant byte first, as the index
      if (wide.compare(0, 8, std::string(8, '\0')) != 0) id = std::move(wide);
    }
  }
  FileIdentity identity(identityBytes(file.dwVolumeSerialNumber), std::move(id), std::move(birth));
  char former[40];
  std::snprintf(former, sizeof former, "%llx-%llx",
                static_cast<unsigned long long>(file.dwVolumeSerialNumber),
                static_cast<unsigned long long>(index));
  identity.setFormerKey(former);
  identity.setBornAt(bornAt);
  return identity;
}

// What an open handle is. linkItself: the handle was opened on a link, not through it.
InfoResult infoOfHandle(HANDLE handle, bool linkItself) {
  InfoResult result;
  FileInfo& info = result.info;
  ::SetLastError(ERROR_SUCCESS);
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS) return failed<InfoResult>();
  if (type == FILE_TYPE_CHAR) {
    info.type = FileType::device;
    return result;
  }
  if (type == FILE_TYPE_PIPE) {
    info.type = FileType::fifo;
    return result;
  }
  if (type != FILE_TYPE_DISK) {
    info.type = FileType::other;
    return result;
  }
  BY_HANDLE_FILE_INFORMATION file{};
  if (!::GetFileInformationByHandle(handle, &file)) return failed<InfoResult>();
  const DWORD attributes = file.dwFileAttributes;
  if (linkItself && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    info.type = FileType::symlink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.type = FileType::directory;
  } else {
    info.type = FileType::regular;
    info.size = (std::uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow;
  }
  info.identity = identityOf(handle, file);
  info.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  info.links = file.nNumberOfLinks;
  info.permissions = attributes;
  return result;
}

// Where a failed open leaves the user: a folder cannot be opened as a file, and Windows says
// "access denied" for it.
IoResult openError(const std::wstring& path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return errorOf(kErrorDirectoryNotSupported, IoError::notAFile);
    }
  }
  return systemError(error);
}

bool startsWith(const std::wstring& text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

// The length of the longest start of bytes that ends with a whole UTF-8 sequence; all of them
// when none does.
std::size_t wholeUtf8Start(std::span<const std::uint8_t> bytes) {
  const std::size_t end = bytes.size();
  for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
    const std::uint8_t byte = bytes[end - back];
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back && end - back > 0) return end - back;
    break;
  }
  return end;
}

// A console takes text, not bytes: the UTF-8 is shown as the characters it encodes, whatever
// the console's code page. A character split between two writes waits for the second.
TransferResult writeConsole(HANDLE console, std::span<const std::uint8_t> bytes) {
  const std::size_t whole =
      wholeUtf8Start(bytes.first(std::min<std::size_t>(bytes.size(), 1u << 20)));
  const std::wstring text =
      wideFromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), whole));
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data() + done, static_cast<DWORD>(text.size() - done),
                         &written, nullptr)) {
      return failed<TransferResult>();
    }
    done += written;
  }
  TransferResult result;
  result.bytes = whole;
  return result;
}

// --- Temporaries removed on an interruption ---

// The temporaries being written, for the console's control handler, which runs on a thread of
// its own. A temporary is opened with FILE_SHARE_DELETE, so that the handler can remove it while
// it is open; Windows removes it when the process ends.
std::mutex pendingMutex;
std::vector<std::wstring>* pendingTemporaries() {
  static auto* pending = new std::vector<std::wstring>();  // never destroyed: see the handler
  return pending;
}

BOOL WINAPI removeTemporariesAndGoOn(DWORD) {
  const std::lock_guard lock(pendingMutex);
  for (const std::wstring& path : *pendingTemporaries()) ::DeleteFileW(path.c_str());
  pendingTemporaries()->clear();
  return FALSE;  // the next handler, in the end the system's, ends the process
}

void notePending(const std::wstring& path) {
  const std::lock_guard lock(pendingMutex);
  pendingTemporaries()->push_back(path);
}

void clearPending(const std::wstring& path) {
  const std::lock_guard lock(pendingMutex);
  std::erase(*pendingTemporaries(), path);
}

// --- The environment ---

// LOCALAPPDATA as the environment gives it; empty when unset.
std::wstring localAppData() {
  std::wstring value(32768, L'\0');
  const DWORD length =
      ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

// A drive's path (C:\...) or a network one (\\server\...).
bool isAbsolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || startsWith(path, L"\\\\");
}

// --- Folders ---

// The folder a path lies in, or empty at a root.
std::wstring parentOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash == 0) return {};
  return path.substr(0, slash);
}

IoResult createFolders(const std::wstring& path) {
  if (::CreateDirectoryW(path.c_str(), nullptr)) return {};
  DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {};
    }
    return systemError(error);
  }
  if (error != ERROR_PATH_NOT_FOUND) return systemError(error);
  const std::wstring parent = parentOf(path);
  if (parent.empty() || parent.size() >= path.size()) return systemError(error);
  if (IoResult made = createFolders(parent); !made.ok()) return made;
  if (::CreateDirectoryW(path.c_str(), nullptr)) return {};
  error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS ? IoResult{} : systemError(error);
}

}  // namespace

std::wstring systemPath(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  if (wide.empty() || startsWith(wide, L"\\\\?\\") || startsWith(wide, L"\\\\.\\")) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  if (startsWith(full, L"\\\\.\\")) return full;  // a device: NUL, CON, COM1
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

void removeTemporariesOnInterrupt() {
  static std::once_flag installed;
  std::call_once(installed, [] { ::SetConsoleCtrlHandler(removeTemporariesAndGoOn, TRUE); });
}

// --- Existing regular files ---

OpenResult WindowsFileIo::openFile(const std::string& path, Access access) {
  // Windows locks by share mode, taken with the open itself: a shared reader lets other readers
  // in and keeps writers off; an exclusive reader and a writer share nothing.
  const bool read = access != Access::readWriteExclusive;
  const std::wstring name = systemPath(path);
  const HANDLE handle =
      ::CreateFileW(name.c_str(), read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                    access == Access::readShared ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed<OpenResult>(openError(name, ::GetLastError()));
  OpenResult opened;
  opened.handle = fileOf(handle);
  return opened;
}

InfoResult WindowsFileIo::info(FileHandle file) {
  return infoOfHandle(handleOf(file), true);
}

TransferResult WindowsFileIo::readAt(FileHandle file, std::uint64_t offset,
                                     std::span<std::uint8_t> out) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const auto count = static_cast<DWORD>(std::min<std::size_t>(out.size(), 1u << 30));
  DWORD done = 0;
  if (!::ReadFile(handleOf(file), out.data(), count, &done, &at)) {
    const DWORD error = ::GetLastError();
    // Reading at or past the end is the end of the file, not a failure.
    if (error != ERROR_HANDLE_EOF) return failed<TransferResult>(error);
    done = 0;
  }
  TransferResult result;
  result.bytes = done;
  return result;
}

TransferResult WindowsFileIo::writeAt(FileHandle file, std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  DWORD done = 0;
  if (!::WriteFile(handleOf(file), bytes.data(), count, &done, &at)) {
    return failed<TransferResult>();
  }
  TransferResult result;
  result.bytes = done;
  return result;
}

TransferResult WindowsFileIo::write(FileHandle file, std::span<const std::uint8_t> bytes) {
  if (!file.valid()) return failed<TransferResult>(ERROR_INVALID_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(handleOf(file), &mode)) return writeConsole(handleOf(file), bytes);
  const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  DWORD done = 0;
  if (!::WriteFile(handleOf(file), bytes.data(), count, &done, nullptr)) {
    return failed<TransferResult>();
  }
  TransferResult result;
  result.bytes = done;
  return result;
}

IoResult WindowsFileIo::flush(FileHandle file) {
  // A device or a pipe has nothing to make durable (and FlushFileBuffers on a pipe would wait
  // for its reader).
  if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK) return {};
  if (!::FlushFileBuffers(handleOf(file))) return systemError();
  return {};
}

IoResult WindowsFileIo::close(FileHandle file) {
  if (!::CloseHandle(handleOf(file))) return systemError();
  return {};
}

InfoResult WindowsFileIo::pathInfo(const std::string& path, bool followLinks) {
  // Opened for its attributes only: that is no access that a share mode refuses, so a file
  // another program (or this one) holds is still seen.
  const std::wstring name = systemPath(path);
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle =
      ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed<InfoResult>();
  InfoResult result = infoOfHandle(handle, !followLinks);
  ::CloseHandle(handle);
  return result;
}

std::string WindowsFileIo::absolutePath(const std::string& path, bool resolveLinks) {
  const std::wstring name = systemPath(path);
  if (resolveLinks) {
    // The final path of the file itself, when it exists: links and junctions on the way
    // resolved, and the name as the folder spells it.
    const HANDLE handle =
        ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      std::wstring resolved(32768, L'\0');
      const DWORD length = ::GetFinalPathNameByHandleW(handle, resolved.data(),
                                                       static_cast<DWORD>(resolved.size()), 0);
      ::CloseHandle(handle);
      if (length > 0 && length < resolved.size()) {
        resolved.resize(length);
        // \\?\C:\... and \\?\UNC\server\... as the user writes them.
        if (startsWith(resolved, L"\\\\?\\UNC\\")) {
          resolved = L"\\\\" + resolved.substr(8);
        } else if (startsWith(resolved, L"\\\\?\\")) {
          resolved = resolved.substr(4);
        }
        return utf8FromWide(resolved);
      }
    }
  }
  // As the user would write it: from the current folder, without the long-path prefix.
  const std::wstring given = wideFromUtf8(path);
  std::wstring full(32768, L'\0');
  const DWORD length =
      ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return utf8FromWide(full);
}

// --- Output files ---

OpenResult WindowsFileIo::createTemporary(const std::string& path, NewFilePermissions) {
  // A new file inherits its folder's access rights: in the user's own folders (the state folder
  // under local application data) that is private to the user already.
  removeTemporariesOnInterrupt();
  const std::wstring name = systemPath(path);
  // Noted before it exists: removing a name not yet made costs nothing.
  notePending(name);
  // CREATE_NEW: a name that exists, even as a link planted there, is never opened.
  const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    clearPending(name);
    return failed<OpenResult>(openError(name, error));
  }
  OpenResult opened;
  opened.handle = fileOf(handle);
  return opened;
}

IoResult WindowsFileIo::keepPermissions(FileHandle file, const FileInfo& like) {
  // Windows has no mode bits; what the replaced file had of its own are its attributes (hidden,
  // system). Its access rights are its folder's, as the new file's are.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = like.permissions & kKeptAttributes;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(handleOf(file), FileBasicInfo, &basic, sizeof basic)) {
    return systemError();
  }
  return {};
}

IoResult WindowsFileIo::moveIntoPlace(const std::string& from, const std::string& to) {
  const std::wstring source = systemPath(from);
  if (!::MoveFileExW(source.c_str(), systemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return systemError();
  }
  clearPending(source);
  return {};
}

IoResult WindowsFileIo::remove(const std::string& path) {
  const std::wstring name = systemPath(path);
  const BOOL done = ::DeleteFileW(name.c_str());
  const DWORD error = ::GetLastError();
  clearPending(name);
  if (!done) return systemError(error);
  return {};
}

OpenResult WindowsFileIo::openWriteThrough(const std::string& path) {
  const std::wstring name = systemPath(path);
  const HANDLE handle =
      ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed<OpenResult>(openError(name, ::GetLastError()));
  OpenResult opened;
  opened.handle = fileOf(handle);
  return opened;
}

FileHandle WindowsFileIo::standardOutput() {
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // A program started without one has none: writing then fails, as it should.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  return fileOf(handle);
}

FileHandle WindowsFileIo::standardInput() {
  const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  return fileOf(handle);
}

// --- Journals ---

JournalOpenResult WindowsFileIo::openJournal(const std::string& path, JournalAccess access) {
  JournalOpenResult result;
  // Looked at before it is opened: a device is never opened, whatever opening it would do.
  if (const InfoResult found = pathInfo(path, false);
      found.ok() && found.info.type != FileType::regular) {
    result.info = found.info;
    static_cast<IoResult&>(result) =
        failure(found.info.type == FileType::symlink ? IoError::isLink : IoError::notAFile);
    return result;
  }
  // Never through a link: FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is refused.
  // Shared with every other journal user, so that a reader never keeps a writer off and old
  // segments can be removed while read.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  const std::wstring name = systemPath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (access == JournalAccess::read) {
    handle =
        ::CreateFileW(name.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
  } else {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end, whoever else
    // appends; reads at an offset still go where they are told. Created exclusively first, so
    // that the caller learns that the folder changed; a journal removed between the two opens
    // is created on the next round.
    constexpr DWORD kAppend = GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE;
    for (int attempt = 0; attempt < 3 && handle == INVALID_HANDLE_VALUE; ++attempt) {
      handle = ::CreateFileW(name.c_str(), kAppend, kShare, nullptr, CREATE_NEW, kFlags, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        result.created = true;
      } else if (::GetLastError() == ERROR_FILE_EXISTS) {
        handle =
            ::CreateFileW(name.c_str(), kAppend, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) continue;
      }
      break;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    static_cast<IoResult&>(result) = systemError(error);
    // Say what stands in the way, put there since the look: a link, a folder.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      if (const InfoResult found = pathInfo(path, false); found.ok()) {
        result.info = found.info;
        if (found.info.type == FileType::symlink) {
          static_cast<IoResult&>(result) = failure(IoError::isLink);
        } else if (found.info.type != FileType::regular) {
          static_cast<IoResult&>(result) = failure(IoError::notAFile);
        }
      }
    }
    result.created = false;
    return result;
  }
  const InfoResult opened = infoOfHandle(handle, true);
  result.info = opened.info;
  if (!opened.ok() || opened.info.type != FileType::regular) {
    static_cast<IoResult&>(result) = !opened.ok() ? IoResult(opened)
                                     : opened.info.type == FileType::symlink
                                         ? failure(IoError::isLink)
                                         : failure(IoError::notAFile);
    ::CloseHandle(handle);
    result.created = false;
    return result;
  }
  result.handle = fileOf(handle);
  return result;
}

// --- Folders ---

ListResult WindowsFileIo::listFolder(const std::string& path) {
  const std::wstring pattern = systemPath(path) + L"\\*";
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
  ListResult result;
  if (search == INVALID_HANDLE_VALUE) {
    // An empty root folder has no entry at all, not even "." and "..".
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return result;
    return failed<ListResult>();
  }
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") result.names.push_back(utf8FromWide(name));
  } while (::FindNextFileW(search, &entry));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return failed<ListResult>(error);
  return result;
}

IoResult WindowsFileIo::createFolder(const std::string& path) {
  // Folders made under the user's local application data are the user's own by inheritance.
  return createFolders(systemPath(path));
}

IoResult WindowsFileIo::flushFolder(const std::string&) {
  // NTFS journals its folders' entries itself, and the moves into place are written through
  // (MOVEFILE_WRITE_THROUGH): there is nothing left to flush, and Windows offers no call for it.
  return {};
}

std::string WindowsFileIo::stateFolder() {
  // %LOCALAPPDATA% as the environment gives it, as XDG_STATE_HOME is taken on POSIX; the
  // system's own known folder when it is unset or not absolute.
  std::wstring base = localAppData();
  if (!isAbsolute(base)) {
    base.clear();
    wchar_t* known = nullptr;
    if (SUCCEEDED(
            ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &known))) {
      base = known;
    }
    ::CoTaskMemFree(known);
  }
  if (base.empty()) return {};
  if (base.back() != L'\\') base += L'\\';
  return utf8FromWide(base + L"zentrax");
}

// --- The rest ---

UtcTime WindowsFileIo::utcNow() {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

IoResult WindowsFileIo::failure(IoError error) {
  if (error == IoError::none) return {};
  return errorOf(codeFor(error), error);
}

FileIo& systemFileIo() {
  static WindowsFileIo io;
  return io;
}

std::string describeStateFolder() {
  const std::string folder = systemFileIo().stateFolder();
  if (folder.empty()) {
    return "LOCALAPPDATA is not set and Windows knows no local application data folder";
  }
  std::string text = "restore points go to " + folder;
  // Windows sets the variable for every user; a value that is ignored is worth a word.
  if (const std::wstring value = localAppData(); !value.empty() && !isAbsolute(value)) {
    text += "; LOCALAPPDATA (\"" + utf8FromWide(value) +
            "\") is not an absolute path, so it is ignored";
  }
  return text;
}

}  // namespace zentrax
