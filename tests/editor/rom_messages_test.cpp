/*
 * Checks, case by case, the title and text that loadMessage and patchMessage build from a
 * FileResult, compared as Qt strings. Each case pairs a status, with or without the system's
 * reason from strerror, with the exact words expected. The load texts stay fixed whatever the
 * reason. Most patch failures add the reason, either on its own line after the open-failure text
 * or in parentheses after the others. A last test checks that write and flush failures on a full
 * disk name the reason and warn of a partly patched file.
 */
#include "editor/rom_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace zentrax::editor {
namespace {

// A failure with the system's words for error, as the file seam gives them on this system.
FileResult withReason(FileStatus status, int error) {
  // The kind is left at other in every case, since the expected texts here differ only by status
  // and reason. strerror's words for EWOULDBLOCK, ENOENT and the rest match the expected strings
  // only where the C library words them as on Linux.
  return {status, IoError::other, std::strerror(error)};
}

// One row of expectations: name labels the row in failure output through SCOPED_TRACE, and title
// and text are compared whole against the message made from result.
struct MessageCase {
  const char* name;
  FileResult result;
  const char* title;
  const char* text;
};

// Even where a reason is present the load texts carry none of it. The empty and not-recognised
// rows have no reason at all, and their texts are fixed too.
TEST(LoadMessage, KeepsTheFixedTextsForEveryFailure) {
  const MessageCase cases[] = {
      {"missing", withReason(FileStatus::missing, ENOENT), "Error!", "Cant read file"},
      {"busy", withReason(FileStatus::busy, EWOULDBLOCK), "Error!", "Cant read file"},
      {"access denied", withReason(FileStatus::accessDenied, EACCES), "Error!", "Cant read file"},
      {"read failed", withReason(FileStatus::readFailed, EIO), "Error!", "Cant read file"},
      {"empty", {FileStatus::empty}, "Error!", "Rom file is empty (0 bytes)"},
      {"out of memory", withReason(FileStatus::outOfMemory, ENOMEM), "Error!",
       "Programm cant allocate free memory"},
      {"not recognised", {FileStatus::notRecognised}, "Error!", "Unknown ROM"},
  };
  // The trace names the row, so a failure shows which status broke and not just the loop's line.
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorMessage message = loadMessage(c.result);
    // The expected C strings are turned into QString through UTF-8, so both sides compare as Qt
    // strings.
    EXPECT_EQ(message.title, QString::fromUtf8(c.title));
    EXPECT_EQ(message.text, QString::fromUtf8(c.text));
  }
}

TEST(PatchMessage, SaysPatchedOnlyOnSuccess) {
  // The bare open-failure text. With a reason it gains a newline and then the reason, as in the
  // five texts that follow.
  const char* cantOpen = "cant open rom file. file is bussy or not exists";
  const char* cantOpenBusy =
      "cant open rom file. file is bussy or not exists\nResource temporarily unavailable";
  const char* cantOpenMissing =
      "cant open rom file. file is bussy or not exists\nNo such file or directory";
  const char* cantOpenDenied = "cant open rom file. file is bussy or not exists\nPermission denied";
  const char* cantOpenTooMany =
      "cant open rom file. file is bussy or not exists\nToo many open files";
  const char* cantOpenIo = "cant open rom file. file is bussy or not exists\nInput/output error";
  // Shared by the empty and notRecognised rows: at patch time either status means the file no
  // longer holds the loaded image, and the EIO reason they carry is dropped.
  const char* notTheRom =
      "the file on disk is no longer the Zentrax rom that was loaded; nothing was written";
  // tooShort and outOfMemory also drop any reason. readFailed, writeFailed, flushFailed and
  // closeFailed add it in parentheses, and leave the parentheses out when there is none, as the
  // last row shows.
  const MessageCase cases[] = {
      {"success", {FileStatus::ok}, "attention", "rom patched"},
      // The fixed text stays whole; the system's reason follows on its own line.
      {"busy", withReason(FileStatus::busy, EWOULDBLOCK), "error", cantOpenBusy},
      {"missing", withReason(FileStatus::missing, ENOENT), "error", cantOpenMissing},
      {"access denied", withReason(FileStatus::accessDenied, EACCES), "error", cantOpenDenied},
      {"open failed", withReason(FileStatus::openFailed, EMFILE), "error", cantOpenTooMany},
      {"not a file", withReason(FileStatus::notAFile, EIO), "error", cantOpenIo},
      {"open failed without a reason", {FileStatus::openFailed}, "error", cantOpen},
      {"file too short for the tables, as it was at the load",
       {FileStatus::tooShort},
       "error",
       "the rom file is too short to hold every stat table; nothing was written"},
      {"file too short, with a reason", withReason(FileStatus::tooShort, EIO), "error",
       "the rom file is too short to hold every stat table; nothing was written"},
      {"emptied since the load", withReason(FileStatus::empty, EIO), "error", notTheRom},
      {"another image since the load", withReason(FileStatus::notRecognised, EIO), "error",
       notTheRom},
      {"out of memory", withReason(FileStatus::outOfMemory, EIO), "error",
       "Programm cant allocate free memory"},
      {"read failed", withReason(FileStatus::readFailed, EIO), "error",
       "reading the rom file failed; nothing was written (Input/output error)"},
      {"write failed", withReason(FileStatus::writeFailed, EIO), "error",
       "writing the rom file failed; the file may be partly patched (Input/output error)"},
      {"flush failed", withReason(FileStatus::flushFailed, EIO), "error",
       "the patched bytes could not be saved to disk; the file may be partly patched "
       "(Input/output error)"},
      {"close failed", withReason(FileStatus::closeFailed, EIO), "error",
       "closing the rom file failed; the file may be partly patched (Input/output error)"},
      {"write failed without a reason",
       {FileStatus::writeFailed},
       "error",
       "writing the rom file failed; the file may be partly patched"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorMessage message = patchMessage(c.result);
    EXPECT_EQ(message.title, QString::fromUtf8(c.title));
    EXPECT_EQ(message.text, QString::fromUtf8(c.text));
  }
}

// ENOSPC's words are taken from strerror on the running system, not written out, so this check
// holds whatever the C library calls a full disk.
TEST(PatchMessage, NamesTheSystemsReasonWhenTheFileMayBeHalfWritten) {
  for (FileStatus status : {FileStatus::writeFailed, FileStatus::flushFailed}) {
    const EditorMessage message = patchMessage(withReason(status, ENOSPC));
    // The reason is decoded with fromLocal8Bit because strerror gives its words in the locale's
    // encoding; on failure the whole text is printed.
    EXPECT_TRUE(message.text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains("partly patched")) << message.text.toStdString();
  }
}

}  // namespace
}  // namespace zentrax::editor
