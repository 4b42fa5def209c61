#include "editor/session/session_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace zentrax::editor {
namespace {

struct MessageCase {
  const char* name;
  FileResult result;
  const char* title;
  const char* text;
};

TEST(LoadMessage, KeepsTheFixedTextsForEveryFailure) {
  const MessageCase cases[] = {
      {"missing", {FileStatus::missing, ENOENT}, "Error!", "Cant read file"},
      {"busy", {FileStatus::busy, EWOULDBLOCK}, "Error!", "Cant read file"},
      {"access denied", {FileStatus::accessDenied, EACCES}, "Error!", "Cant read file"},
      {"read failed", {FileStatus::readFailed, EIO}, "Error!", "Cant read file"},
      {"empty", {FileStatus::empty, 0}, "Error!", "Rom file is empty (0 bytes)"},
      {"out of memory",
       {FileStatus::outOfMemory, ENOMEM},
       "Error!",
       "Programm cant allocate free memory"},
      {"not recognised", {FileStatus::notRecognised, 0}, "Error!", "Unknown ROM"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Message message = loadMessage(c.result);
    EXPECT_EQ(message.title, c.title);
    EXPECT_EQ(message.text, c.text);
  }
}

TEST(PatchMessage, SaysPatchedOnlyOnSuccess) {
  const char* cantOpen = "cant open rom file. file is bussy or not exists";
  const char* cantOpenBusy =
      "cant open rom file. file is bussy or not exists\nResource temporarily unavailable";
  const char* cantOpenMissing =
      "cant open rom file. file is bussy or not exists\nNo such file or directory";
  const char* cantOpenDenied = "cant open rom file. file is bussy or not exists\nPermission denied";
  const char* cantOpenTooMany =
      "cant open rom file. file is bussy or not exists\nToo many open files";
  const char* cantOpenIo = "cant open rom file. file is bussy or not exists\nInput/output error";
  const char* notTheRom =
      "the file on disk is no longer the Zentrax rom that was loaded; nothing was written";
  const MessageCase cases[] = {
      {"success", {FileStatus::ok, 0}, "attention", "rom patched"},
      // The fixed text stays whole; the system's reason follows on its own line.
      {"busy", {FileStatus::busy, EWOULDBLOCK}, "error", cantOpenBusy},
      {"missing", {FileStatus::missing, ENOENT}, "error", cantOpenMissing},
      {"access denied", {FileStatus::accessDenied, EACCES}, "error", cantOpenDenied},
      {"open failed", {FileStatus::openFailed, EMFILE}, "error", cantOpenTooMany},
      {"not a file", {FileStatus::notAFile, EIO}, "error", cantOpenIo},
      {"open failed without a reason", {FileStatus::openFailed, 0}, "error", cantOpen},
      {"file too short for the tables, as it was at the load",
       {FileStatus::tooShort, 0},
       "error",
       "the rom file is too short to hold every stat table; nothing was written"},
      {"file too short, with a reason",
       {FileStatus::tooShort, EIO},
       "error",
       "the rom file is too short to hold every stat table; nothing was written"},
      {"emptied since the load", {FileStatus::empty, EIO}, "error", notTheRom},
      {"another image since the load", {FileStatus::notRecognised, EIO}, "error", notTheRom},
      {"out of memory",
       {FileStatus::outOfMemory, EIO},
       "error",
       "Programm cant allocate free memory"},
      {"read failed",
       {FileStatus::readFailed, EIO},
       "error",
       "reading the rom file failed; nothing was written (Input/output error)"},
      {"write failed",
       {FileStatus::writeFailed, EIO},
       "error",
       "writing the rom file failed; the file may be partly patched (Input/output error)"},
      {"flush failed",
       {FileStatus::flushFailed, EIO},
       "error",
       "the patched bytes could not be saved to disk; the file may be partly patched "
       "(Input/output error)"},
      {"close failed",
       {FileStatus::closeFailed, EIO},
       "error",
       "closing the rom file failed; the file may be partly patched (Input/output error)"},
      {"write failed without a reason",
       {FileStatus::writeFailed, 0},
       "error",
       "writing the rom file failed; the file may be partly patched"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Message message = patchMessage(c.result);
    EXPECT_EQ(message.title, c.title);
    EXPECT_EQ(message.text, c.text);
  }
}

TEST(PatchMessage, NamesTheSystemsReasonWhenTheFileMayBeHalfWritten) {
  for (FileStatus status : {FileStatus::writeFailed, FileStatus::flushFailed}) {
    const Message message = patchMessage({status, ENOSPC});
    EXPECT_NE(message.text.find(std::strerror(ENOSPC)), std::string::npos) << message.text;
    EXPECT_NE(message.text.find("partly patched"), std::string::npos) << message.text;
  }
}

}  // namespace
}  // namespace zentrax::editor
