#include "editor/win32/dialogs.h"

#include <commdlg.h>

#include <algorithm>

#include "io/windows/wide_text.h"

namespace zentrax::win32 {
namespace {

// Long paths for the dialogs that take them.
constexpr std::size_t kLongPath = 32768;

}  // namespace

std::wstring dialogStartFolder(const std::string& folder) {
  // The dialog takes a start folder of fewer than MAX_PATH characters: with a longer one it is
  // made but never shown, and its owner stays disabled. It then starts where it likes.
  std::wstring wide = wideFromUtf8(folder);
  if (wide.size() >= MAX_PATH) wide.clear();
  return wide;
}

std::wstring dialogFilter(std::string_view name, const std::vector<std::string>& patterns) {
  std::wstring filter = wideFromUtf8(name);
  filter.push_back(L'\0');
  for (const std::string& pattern : patterns) {
    filter += wideFromUtf8(pattern);
    filter.push_back(L';');
  }
  if (patterns.empty()) filter += L"*;";
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

editor::FileName Dialogs::askFileName(const editor::FileDialogSetup& setup) {
  using editor::FileDialogKind;
  const std::size_t capacity = setup.kind == FileDialogKind::openRom ? MAX_PATH : kLongPath;
  std::vector<wchar_t> name(capacity, L'\0');
  const std::wstring proposed = wideFromUtf8(setup.proposedName).substr(0, capacity - 1);
  std::copy(proposed.begin(), proposed.end(), name.begin());
  const std::wstring filter = dialogFilter(setup.filterName, setup.patterns);
  const std::wstring title = wideFromUtf8(setup.title);
  const std::wstring folder = dialogStartFolder(setup.startFolder);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(capacity);
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  // No default extension is added, and the process's current folder stays where it was.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  BOOL chosen = FALSE;
  switch (setup.kind) {
    case FileDialogKind::openRom:
      chosen = GetOpenFileNameW(&dialog);
      break;
    case FileDialogKind::importDocument:
      dialog.Flags |= OFN_FILEMUSTEXIST;
      chosen = GetOpenFileNameW(&dialog);
      break;
    case FileDialogKind::savePatch:
    case FileDialogKind::exportStats:
      dialog.Flags |= OFN_OVERWRITEPROMPT;
      chosen = GetSaveFileNameW(&dialog);
      break;
  }
  // A dialog that fails (a chosen name too long for it among others) is a cancel.
  if (chosen == FALSE) return {};
  return utf8FromWide(name.data());
}

void Dialogs::showMessage(const editor::Message& message) {
  MessageBoxW(owner_, wideFromUtf8(message.text).c_str(), wideFromUtf8(message.title).c_str(),
              MB_OK);
}

}  // namespace zentrax::win32
