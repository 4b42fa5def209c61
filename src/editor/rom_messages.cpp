#include "editor/rom_messages.h"

#include <array>
#include <cstring>

namespace zentrax::editor {
namespace {

constexpr const char* kLoadTitle = "Error!";
constexpr const char* kCantRead = "Cant read file";
constexpr const char* kCantOpen = "cant open rom file. file is bussy or not exists";
constexpr const char* kNotTheRom =
    "the file on disk is no longer the Zentrax rom that was loaded; nothing was written";
constexpr const char* kNoMemory = "Programm cant allocate free memory";

enum class Reason {
  none,
  inParentheses,
  // The fixed text stays whole; the reason follows on a line of its own.
  onNextLine,
};

struct MessageRow {
  FileStatus status;
  const char* loadTitle;
  const char* loadText;
  const char* patchTitle;
  const char* patchText;
  Reason patchReason;  // where the system's reason goes in the patch's text
};

// One row per status: the load's messages are the fixed ones the user knows; the patch names the
// system's reason where the file may have been left half written.
constexpr std::array kMessages{
    MessageRow{FileStatus::ok, "", "", "attention", "rom patched", Reason::none},
    MessageRow{FileStatus::missing, kLoadTitle, kCantRead, "error", kCantOpen, Reason::onNextLine},
    MessageRow{FileStatus::notAFile, kLoadTitle, kCantRead, "error", kCantOpen, Reason::onNextLine},
    MessageRow{FileStatus::accessDenied, kLoadTitle, kCantRead, "error", kCantOpen,
               Reason::onNextLine},
    MessageRow{FileStatus::busy, kLoadTitle, kCantRead, "error", kCantOpen, Reason::onNextLine},
    MessageRow{FileStatus::openFailed, kLoadTitle, kCantRead, "error", kCantOpen,
               Reason::onNextLine},
    MessageRow{FileStatus::empty, kLoadTitle, "Rom file is empty (0 bytes)", "error", kNotTheRom,
               Reason::none},
    MessageRow{FileStatus::tooLarge, kLoadTitle, kNoMemory, "error", kNotTheRom, Reason::none},
    MessageRow{FileStatus::outOfMemory, kLoadTitle, kNoMemory, "error", kNoMemory, Reason::none},
    MessageRow{FileStatus::readFailed, kLoadTitle, kCantRead, "error",
               "reading the rom file failed; nothing was written", Reason::inParentheses},
    MessageRow{FileStatus::tooShort, kLoadTitle, "Rom file is too short for the stat tables",
               "error", "the rom file is too short to hold every stat table; nothing was written",
               Reason::none},
    MessageRow{FileStatus::notRecognised, kLoadTitle, "Unknown ROM", "error", kNotTheRom,
               Reason::none},
    MessageRow{FileStatus::writeFailed, kLoadTitle, kCantRead, "error",
               "writing the rom file failed; the file may be partly patched",
               Reason::inParentheses},
    MessageRow{FileStatus::flushFailed, kLoadTitle, kCantRead, "error",
               "the patched bytes could not be saved to disk; the file may be partly patched",
               Reason::inParentheses},
    MessageRow{FileStatus::closeFailed, kLoadTitle, kCantRead, "error",
               "closing the rom file failed; the file may be partly patched",
               Reason::inParentheses},
    MessageRow{FileStatus::restorePointFailed, kLoadTitle, kCantRead, "error",
               "the restore point could not be recorded; nothing was written",
               Reason::inParentheses},
    MessageRow{FileStatus::replacedWhileWriting, kLoadTitle, kCantRead, "error",
               "the rom file was replaced while it was patched; the change went into the "
               "replaced copy",
               Reason::none},
    MessageRow{FileStatus::sameAsInput, kLoadTitle, kCantRead, "error",
               "the output is the rom file itself; nothing was written", Reason::none},
};

// The rows stand in the order of the statuses, so that a status is its own row number.
constexpr bool inStatusOrder() {
  for (std::size_t i = 0; i < kMessages.size(); ++i) {
    if (static_cast<std::size_t>(kMessages[i].status) != i) return false;
  }
  return true;
}
static_assert(inStatusOrder());
static_assert(kMessages.size() == static_cast<std::size_t>(FileStatus::sameAsInput) + 1);

const MessageRow& rowFor(FileStatus status) {
  const auto row = static_cast<std::size_t>(status);
  // A status that has no row yet reads as a failed open.
  return row < kMessages.size() ? kMessages[row]
                                : kMessages[static_cast<std::size_t>(FileStatus::openFailed)];
}

}  // namespace

EditorMessage loadMessage(const FileResult& result) {
  const MessageRow& row = rowFor(result.status);
  return {QString::fromUtf8(row.loadTitle), QString::fromUtf8(row.loadText)};
}

EditorMessage patchMessage(const FileResult& result) {
  const MessageRow& row = rowFor(result.status);
  QString text = QString::fromUtf8(row.patchText);
  if (result.error != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(result.error));
    if (row.patchReason == Reason::inParentheses) text += QStringLiteral(" (%1)").arg(reason);
    if (row.patchReason == Reason::onNextLine) text += u'\n' + reason;
  }
  return {QString::fromUtf8(row.patchTitle), text};
}

EditorMessage noPathMessage() {
  return {QStringLiteral("error"),
          QStringLiteral("you didnt set path to rom file, or file size of rom is 0bytes")};
}

EditorMessage notLoadedMessage() {
  return {QStringLiteral("error"),
          QStringLiteral("the file in the path field was not loaded as a Zentrax rom; "
                         "load it with view first, nothing was written")};
}

}  // namespace zentrax::editor
