#include "cli/status_text.h"

#include <cstring>

namespace zentrax {
namespace {

struct StatusText {
  FileStatus status;
  const char* message;
  int exitCode;
  bool withReason;  // whether the system's reason tells the user more than the message does
};

constexpr StatusText kStatusTexts[] = {
    {FileStatus::ok, "done", kExitOk, false},
    {FileStatus::missing, "no such file", kExitUnreadable, false},
    {FileStatus::notAFile, "not a regular file", kExitUnreadable, false},
    {FileStatus::accessDenied, "access denied", kExitUnreadable, true},
    {FileStatus::busy, "the file is busy: another program is using it", kExitBusy, false},
    {FileStatus::openFailed, "cannot open the file", kExitUnreadable, true},
    {FileStatus::empty, "the file is empty", kExitUnreadable, false},
    {FileStatus::tooLarge, "the file is too large to be a cartridge image", kExitUnreadable, false},
    {FileStatus::outOfMemory, "not enough memory to read the file", kExitUnreadable, false},
    {FileStatus::readFailed, "cannot read the file", kExitUnreadable, true},
    {FileStatus::tooShort, "the file is too short to hold every stat table", kExitNotRecognised,
     false},
    {FileStatus::notRecognised, "not a recognised Zentrax image", kExitNotRecognised, false},
    {FileStatus::writeFailed, "write failed", kExitWriteFailed, true},
    {FileStatus::flushFailed, "cannot flush the written bytes to disk", kExitWriteFailed, true},
    {FileStatus::closeFailed, "closing the file failed", kExitWriteFailed, true},
    {FileStatus::restorePointFailed, "cannot record the restore point; nothing was written",
     kExitWriteFailed, true},
    {FileStatus::replacedWhileWriting,
     "the file was replaced while it was written; the change went into the replaced copy",
     kExitWriteFailed, false},
    {FileStatus::sameAsInput, "the output is the same file as an input; nothing was written",
     kExitWriteFailed, false},
};

const StatusText* find(FileStatus status) {
  for (const StatusText& text : kStatusTexts) {
    if (text.status == status) return &text;
  }
  return nullptr;
}

}  // namespace

std::string describe(const FileResult& result) {
  const StatusText* text = find(result.status);
  if (text == nullptr) return "unexpected failure";
  std::string message = text->message;
  if (text->withReason && result.error != 0)
    message += std::string(": ") + std::strerror(result.error);
  return message;
}

int exitCodeFor(FileStatus status) {
  const StatusText* text = find(status);
  return text == nullptr ? kExitWriteFailed : text->exitCode;
}

bool hasMessage(FileStatus status) {
  return find(status) != nullptr;
}

}  // namespace zentrax
