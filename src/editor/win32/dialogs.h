// The common dialogs and message boxes of Windows, modal to the editor's window: what the session
// asks of the user and tells them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/session/editor_dialogs.h"

namespace zentrax::win32 {

class Dialogs final : public editor::EditorDialogs {
 public:
  // The owner is named once the window exists.
  void setOwner(HWND owner) { owner_ = owner; }

  // The rom's open dialog takes names of at most 260 characters with the terminating null: a
  // longer proposed name is cut, and choosing a longer path counts as a cancel. The others take
  // long paths. Saving over a file is confirmed first.
  editor::FileName askFileName(const editor::FileDialogSetup& setup) override;
  // A message box with a single OK button and no icon.
  void showMessage(const editor::Message& message) override;

 private:
  HWND owner_ = nullptr;
};

// The folder a file dialog is told to start in: the one given, or none when the dialog cannot
// take it (MAX_PATH characters or more), so that it opens where it likes instead of never.
std::wstring dialogStartFolder(const std::string& folder);

// One filter entry as the dialogs take it: the description, a null, the patterns each followed by
// ";", a null, and one more null at the end: "rom file (*.nes)\0*.nes;\0\0".
std::wstring dialogFilter(std::string_view name, const std::vector<std::string>& patterns);

}  // namespace zentrax::win32
