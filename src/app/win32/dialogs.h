// The common dialogs and message boxes of Windows, modal to the editor's window.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zentrax::win32 {

class Dialogs {
 public:
  // The owner is named once the window exists.
  void setOwner(HWND owner) { owner_ = owner; }

  // The chosen full path, or an empty string when the user cancels. The file need not exist,
  // only its folder. Names are limited to 260 characters with the terminating null: a longer
  // proposed name is cut, and choosing a longer path counts as a cancel.
  std::wstring openRomPath(std::wstring_view title, std::wstring_view startDir,
                           std::wstring_view proposedName, std::wstring_view filter) const;
  // The full path to write a file to, or an empty string; replacing a file is confirmed first.
  std::wstring saveFilePath(std::wstring_view title, std::wstring_view startDir,
                            std::wstring_view proposedName, std::wstring_view filter) const;
  // An existing file to read, or an empty string.
  std::wstring openDocumentPath(std::wstring_view title, std::wstring_view startDir,
                                std::wstring_view filter) const;
  // A message box with a single OK button and no icon.
  void message(std::wstring_view title, std::wstring_view text) const;

 private:
  HWND owner_ = nullptr;
};

// A filter written as "rom file (*.nes)" (several joined by ";;") as the dialogs take it: each
// description, a null, its patterns each followed by ";", a null; one more null at the end.
std::wstring dialogFilter(std::wstring_view filter);

}  // namespace zentrax::win32
