/*
 * Asks the user for a file path through the Windows common file dialogs, and shows plain message
 * boxes, each owned by the window given to setOwner. The three path methods all pass through
 * askPath and differ only in the purpose they hand it, which picks the buffer size and the dialog
 * flags. askPath turns the ";;"-joined filter text into the dialog's null-separated list through
 * dialogFilter. An empty returned string stands for a cancel and for a failed dialog alike.
 */
#include "app/win32/dialogs.h"

#include <commdlg.h>

#include <vector>

namespace zentrax::win32 {
namespace {

// The rom dialog's names are of at most MAX_PATH characters; the others take long paths.
constexpr std::size_t kLongPath = 32768;

// openRom keeps the MAX_PATH buffer and no extra flag, save adds the overwrite prompt, and
// openDocument requires the chosen file to exist.
enum class Purpose { openRom, save, openDocument };

std::wstring askPath(HWND owner, Purpose purpose, std::wstring_view title,
                     std::wstring_view startDir, std::wstring_view proposedName,
                     std::wstring_view filter) {
  const std::size_t capacity = purpose == Purpose::openRom ? MAX_PATH : kLongPath;
  std::vector<wchar_t> name(capacity, L'\0');
  // One slot is kept for the terminating null, and the vector is zero-filled, so the copied name
  // stays terminated: with MAX_PATH of 260, at most 259 characters are copied.
  proposedName = proposedName.substr(0, capacity - 1);
  std::copy(proposedName.begin(), proposedName.end(), name.begin());
  const std::wstring filters = dialogFilter(filter);
  const std::wstring titleText(title);
  const std::wstring folder(startDir);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(capacity);
  // An empty start folder is passed as null, which leaves the choice of folder to the dialog.
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = titleText.c_str();
  // No default extension is added, and the process's current folder stays where it was.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  BOOL chosen = FALSE;
  switch (purpose) {
    case Purpose::openRom:
      chosen = GetOpenFileNameW(&dialog);
      break;
    case Purpose::openDocument:
      dialog.Flags |= OFN_FILEMUSTEXIST;
      chosen = GetOpenFileNameW(&dialog);
      break;
    case Purpose::save:
      dialog.Flags |= OFN_OVERWRITEPROMPT;
      chosen = GetSaveFileNameW(&dialog);
      break;
  }
  // A failed dialog (a chosen name too long for the buffer among them) is a cancel.
  if (chosen == FALSE) return {};
  // The dialog leaves a null-terminated path in the buffer, so the string stops at the first null
  // rather than taking the whole capacity.
  return std::wstring(name.data());
}

}  // namespace

// Example: "rom file (*.nes *.fds)" becomes "rom file (*.nes *.fds)", a null, "*.nes;*.fds;", a
// null, and then the final null.
std::wstring dialogFilter(std::wstring_view filter) {
  std::wstring out;
  while (!filter.empty()) {
    const std::size_t end = filter.find(L";;");
    const std::wstring_view entry = filter.substr(0, end);
    filter = end == std::wstring_view::npos ? std::wstring_view() : filter.substr(end + 2);
    out.append(entry);
    out.push_back(L'\0');
    const std::size_t open = entry.rfind(L'(');
    const std::size_t close = entry.rfind(L')');
    // The last '(' and ')' in the entry are used; when there is no '(' or the last ')' comes
    // before it, the entry matches every file.
    std::wstring_view patterns = open != std::wstring_view::npos && close > open
                                     ? entry.substr(open + 1, close - open - 1)
                                     : std::wstring_view(L"*");
    while (!patterns.empty()) {
      const std::size_t space = patterns.find(L' ');
      const std::wstring_view pattern = patterns.substr(0, space);
      patterns =
          space == std::wstring_view::npos ? std::wstring_view() : patterns.substr(space + 1);
      // Doubled spaces yield empty pieces, which are skipped so that no lone ";" is added.
      if (pattern.empty()) continue;
      out.append(pattern);
      out.push_back(L';');
    }
    out.push_back(L'\0');
  }
  out.push_back(L'\0');
  return out;
}

std::wstring Dialogs::openRomPath(std::wstring_view title, std::wstring_view startDir,
                                  std::wstring_view proposedName, std::wstring_view filter) const {
  return askPath(owner_, Purpose::openRom, title, startDir, proposedName, filter);
}

std::wstring Dialogs::saveFilePath(std::wstring_view title, std::wstring_view startDir,
                                   std::wstring_view proposedName, std::wstring_view filter) const {
  return askPath(owner_, Purpose::save, title, startDir, proposedName, filter);
}

std::wstring Dialogs::openDocumentPath(std::wstring_view title, std::wstring_view startDir,
                                       std::wstring_view filter) const {
  return askPath(owner_, Purpose::openDocument, title, startDir, {}, filter);
}

void Dialogs::message(std::wstring_view title, std::wstring_view text) const {
  const std::wstring titleText(title);
  const std::wstring body(text);
  MessageBoxW(owner_, body.c_str(), titleText.c_str(), MB_OK);
}

}  // namespace zentrax::win32
