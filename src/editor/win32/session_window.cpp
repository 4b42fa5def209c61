#include "editor/win32/session_window.h"

#include <charconv>

#include "io/windows/wide_text.h"

namespace zentrax::win32 {
namespace {

using editor::FieldMark;
using editor::kStatSlots;

FieldTint tintOf(FieldMark mark) {
  switch (mark) {
    case FieldMark::none:
      return FieldTint::none;
    case FieldMark::edited:
      return FieldTint::edited;
    case FieldMark::warning:
    case FieldMark::conflict:
      return FieldTint::warning;
  }
  return FieldTint::none;
}

// Where a field's arrows stand: the number they step from, as the session reads the text.
std::uint32_t arrowsPosition(const std::string& text, int stat) {
  const std::string held = editor::stepFieldText(text, stat, 0);
  std::uint32_t value = 0;
  std::from_chars(held.data(), held.data() + held.size(), value);
  return value;
}

}  // namespace

SessionWindow::SessionWindow(editor::EditorSession& session, EditorWindow& window)
    : session_(session), window_(window) {
  session_.setObserver(this);
}

SessionWindow::~SessionWindow() {
  session_.setObserver(nullptr);
}

void SessionWindow::clicked(ControlId button) {
  // A modal dialog's loop also delivers the window's posted messages: no action starts inside
  // another.
  if (acting_) return;
  acting_ = true;
  switch (button) {
    case editor::kViewButton:
      session_.load();
      break;
    case editor::kPatchButton:
      session_.patchRom();
      break;
    case editor::kSavePatchButton:
      session_.savePatch();
      break;
    case editor::kExportButton:
      session_.exportStats();
      break;
    case editor::kImportButton:
      session_.importStats();
      break;
    case editor::kUndoButton:
      session_.undoLastPatch();
      break;
    default:
      break;
  }
  acting_ = false;
}

void SessionWindow::fieldEdited(int stat, const std::string& text) {
  session_.setFieldText(stat, text);
}

void SessionWindow::fieldStepped(int stat, int steps) {
  const std::string text = editor::stepFieldText(session_.fieldText(stat), stat, steps);
  window_.setText(kStatSlots[static_cast<std::size_t>(stat)].id, text);
  session_.setFieldText(stat, text);
}

void SessionWindow::fileDropped(const std::wstring& path) {
  if (acting_) return;
  acting_ = true;
  session_.loadFile(utf8FromWide(path));
  acting_ = false;
}

void SessionWindow::changed(unsigned parts) {
  if ((parts & pathPart) != 0) window_.setText(editor::kPathField, session_.pathText());
  if ((parts & (fieldsPart | pendingPart)) != 0) {
    for (int stat = 0; stat < kStatCount; ++stat) {
      const editor::FieldView field = session_.field(stat);
      if ((parts & fieldsPart) != 0) {
        window_.setText(kStatSlots[static_cast<std::size_t>(stat)].id, field.text);
      }
      window_.setFieldLook(stat, tintOf(field.mark), field.toolTip);
      window_.setFieldPosition(stat, arrowsPosition(field.text, stat));
    }
    window_.setLines(editor::kPendingPanel, session_.pendingLines());
  }
  if ((parts & historyPart) != 0) window_.setLines(editor::kHistoryList, session_.historyLines());
}

void SessionWindow::patchRunning(bool running) {
  if (running) {
    patchHadFocus_ = window_.hasFocus(editor::kPatchButton);
    window_.setButtonEnabled(editor::kPatchButton, false);
    return;
  }
  window_.setButtonEnabled(editor::kPatchButton, true);
  if (patchHadFocus_) window_.focus(editor::kPatchButton);
  patchHadFocus_ = false;
}

}  // namespace zentrax::win32
