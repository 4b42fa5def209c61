/*
 * Checks the std::string titles and texts that loadMessage, patchMessage and
 * incompletePointMessage build from file results and write outcomes. The reasons are passed in as
 * fixed strings worded as on Linux, with an IoError kind chosen per case, so the expected texts do
 * not depend on the running system. Load failures keep fixed texts whatever the reason. Open
 * failures at patch time join the reason on a new line, and failures after the file was touched
 * put it in parentheses with a warning that the file may be partly patched. The last test walks
 * one restore point through three outcomes.
 */
#include "editor/session/session_messages.h"

#include <gtest/gtest.h>

namespace zentrax::editor {
namespace {

// A failure with the system's words for error, as the file seam gives them on this system.
// A failed result with the system's words for it, as the file seam hands them on (here glibc's,
// so that the expected texts read as on Linux; the messages only pass them on).
FileResult withReason(FileStatus status, IoError error, const char* reason) {
  // A plain aggregate of status, kind and reason. Rows that need no reason give only the status in
  // braces instead.
  return {status, error, reason};
}

// Each row names itself for SCOPED_TRACE and holds the exact title and text expected. Here Message
// holds std::string, so the expected C strings compare with == directly.
struct MessageCase {
  const char* name;
  FileResult result;
  const char* title;
  const char* text;
};

// The kind changes from row to row, yet every load text stays the same: no row here is swayed by
// the kind or the reason.
TEST(LoadMessage, KeepsTheFixedTextsForEveryFailure) {
  const MessageCase cases[] = {
      {"missing", withReason(FileStatus::missing, IoError::notFound, "No such file or directory"),
       "Error!", "Cant read file"},
      {"busy", withReason(FileStatus::busy, IoError::busy, "Resource temporarily unavailable"),
       "Error!", "Cant read file"},
      {"access denied",
       withReason(FileStatus::accessDenied, IoError::accessDenied, "Permission denied"), "Error!",
       "Cant read file"},
      {"read failed", withReason(FileStatus::readFailed, IoError::io, "Input/output error"),
       "Error!", "Cant read file"},
      {"empty", {FileStatus::empty}, "Error!", "Rom file is empty (0 bytes)"},
      {"out of memory",
       withReason(FileStatus::outOfMemory, IoError::noMemory, "Cannot allocate memory"), "Error!",
       "Programm cant allocate free memory"},
      {"not recognised", {FileStatus::notRecognised}, "Error!", "Unknown ROM"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Message message = loadMessage(c.result);
    EXPECT_EQ(message.title, c.title);
    EXPECT_EQ(message.text, c.text);
  }
}

// Only the ok row gets the attention title and the words rom patched; every failure row is titled
// error.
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
  // Empty or notRecognised at patch time both mean the file is no longer the loaded image. Both
  // rows therefore expect this one text, with the reason dropped.
  const char* notTheRom =
      "the file on disk is no longer the Zentrax rom that was loaded; nothing was written";
  // tooShort and outOfMemory drop any reason. The read, write, flush and close failures add it in
  // parentheses, and without a reason they end at the fixed words, as the last row shows.
  const MessageCase cases[] = {
      {"success", {FileStatus::ok}, "attention", "rom patched"},
      // The fixed text stays whole; the system's reason follows on its own line.
      {"busy", withReason(FileStatus::busy, IoError::busy, "Resource temporarily unavailable"),
       "error", cantOpenBusy},
      {"missing", withReason(FileStatus::missing, IoError::notFound, "No such file or directory"),
       "error", cantOpenMissing},
      {"access denied",
       withReason(FileStatus::accessDenied, IoError::accessDenied, "Permission denied"), "error",
       cantOpenDenied},
      {"open failed", withReason(FileStatus::openFailed, IoError::other, "Too many open files"),
       "error", cantOpenTooMany},
      {"not a file", withReason(FileStatus::notAFile, IoError::io, "Input/output error"), "error",
       cantOpenIo},
      {"open failed without a reason", {FileStatus::openFailed}, "error", cantOpen},
      {"file too short for the tables, as it was at the load",
       {FileStatus::tooShort},
       "error",
       "the rom file is too short to hold every stat table; nothing was written"},
      {"file too short, with a reason",
       withReason(FileStatus::tooShort, IoError::io, "Input/output error"), "error",
       "the rom file is too short to hold every stat table; nothing was written"},
      {"emptied since the load", withReason(FileStatus::empty, IoError::io, "Input/output error"),
       "error", notTheRom},
      {"another image since the load",
       withReason(FileStatus::notRecognised, IoError::io, "Input/output error"), "error",
       notTheRom},
      {"out of memory", withReason(FileStatus::outOfMemory, IoError::io, "Input/output error"),
       "error", "Programm cant allocate free memory"},
      {"read failed", withReason(FileStatus::readFailed, IoError::io, "Input/output error"),
       "error", "reading the rom file failed; nothing was written (Input/output error)"},
      {"write failed", withReason(FileStatus::writeFailed, IoError::io, "Input/output error"),
       "error", "writing the rom file failed; the file may be partly patched (Input/output error)"},
      {"flush failed", withReason(FileStatus::flushFailed, IoError::io, "Input/output error"),
       "error",
       "the patched bytes could not be saved to disk; the file may be partly patched "
       "(Input/output error)"},
      {"close failed", withReason(FileStatus::closeFailed, IoError::io, "Input/output error"),
       "error", "closing the rom file failed; the file may be partly patched (Input/output error)"},
      {"write failed without a reason",
       {FileStatus::writeFailed},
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

// Both statuses after which bytes may already be on disk are checked with noSpace, so the warning
// and the system's words must appear together.
TEST(PatchMessage, NamesTheSystemsReasonWhenTheFileMayBeHalfWritten) {
  for (FileStatus status : {FileStatus::writeFailed, FileStatus::flushFailed}) {
    const Message message =
        patchMessage(withReason(status, IoError::noSpace, "No space left on device"));
    // find is used instead of a whole-text match, so only the presence of the reason and of the
    // warning is pinned down; the full text is printed on failure.
    EXPECT_NE(message.text.find("No space left on device"), std::string::npos) << message.text;
    EXPECT_NE(message.text.find("partly patched"), std::string::npos) << message.text;
  }
}

// Point 4 is checked three ways: with its journal result left as built, then with the flush of its
// end record failed, then marked complete.
TEST(IncompletePointMessage, SaysWhatTheListShows) {
  WriteOutcome outcome;
  outcome.restorePoint = 4;
  EXPECT_TRUE(incompletePointMessage(outcome).text.find("could not be marked complete; the list "
                                                        "shows it as interrupted") !=
              std::string::npos);
  // The end record written, its flush failed: the list shows the point complete.
  outcome.journal.result = {FileStatus::flushFailed, IoError::io, "Input/output error"};
  // With the flush failed the text is matched whole. It names point 4 and says that undo last
  // patch reverts it whether the list shows it as complete or as interrupted.
  EXPECT_EQ(incompletePointMessage(outcome).text,
            "restore point 4 was marked complete, but the mark may not have reached the disk; the "
            "list shows it as complete, or after a crash as interrupted, and \"undo last patch\" "
            "reverts it either way");
  // Once the point is complete the text is empty, meaning nothing needs saying.
  outcome.pointComplete = true;
  EXPECT_TRUE(incompletePointMessage(outcome).text.empty());
}

}  // namespace
}  // namespace zentrax::editor
