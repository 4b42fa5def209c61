// What the editor asks of the user and tells them: the file dialogs and the message boxes. Every
// window the editor has implements this; tests script it. Plain strings only, no toolkit types.
#pragma once

#include <string>
#include <vector>

namespace zentrax::editor {

// A file's name as the program hands it to src/io: on POSIX systems the bytes the file system
// stores (not necessarily UTF-8), on Windows UTF-8. A window turns it into its own string type
// only to show it, and hands back exactly what its dialog or its command line gave.
using FileName = std::string;

// The four file dialogs the editor shows.
enum class FileDialogKind {
  openRom,         // "view": the chosen file need not exist, only its folder
  savePatch,       // "save patch as…": an existing file is replaced
  exportStats,     // "export stats…": an existing file is replaced
  importDocument,  // "import stats…": an existing stats document or IPS/BPS/UPS patch
};

// How to set up one file dialog.
struct FileDialogSetup {
  FileDialogKind kind = FileDialogKind::openRom;
  std::string title;      // UTF-8, e.g. "set path to Zentrax Nes rom file"
  FileName startFolder;   // where the dialog starts; empty: wherever the window likes
  FileName proposedName;  // the name it proposes, without a folder; empty for none
  // The one filter entry: its description, e.g. "rom file (*.nes)", and its patterns ("*.nes").
  // Patterns match regardless of case (a .NES file is listed too).
  std::string filterName;
  std::vector<std::string> patterns;
};

// A modal message box with a single OK button and no icon.
struct Message {
  std::string title;  // UTF-8
  std::string text;   // UTF-8, lines separated by '\n'
  bool operator==(const Message&) const = default;
};

class EditorDialogs {
 public:
  virtual ~EditorDialogs() = default;
  // Shows a modal file dialog. The chosen full path, or an empty name when the user cancels (or
  // the dialog fails).
  virtual FileName askFileName(const FileDialogSetup& setup) = 0;
  // Shows a modal message box and returns once the user has dismissed it.
  virtual void showMessage(const Message& message) = 0;
};

}  // namespace zentrax::editor
