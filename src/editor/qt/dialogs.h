// The editor's dialogs and message boxes as Qt shows them.
#pragma once

#include <QString>

#include "editor/session/editor_dialogs.h"
#include "io/file_io.h"

class QFileDialog;
class QWidget;

namespace zentrax::editor {

// QFileDialog and QMessageBox, modal to the parent window. The window is built after its
// dialogs, so it is named to them afterwards. A chosen name is looked up through io.
class WidgetDialogs final : public EditorDialogs {
 public:
  explicit WidgetDialogs(FileIo& io, QWidget* parent = nullptr) : io_(io), parent_(parent) {}
  void setParentWindow(QWidget* parent) { parent_ = parent; }
  FileName askFileName(const FileDialogSetup& setup) override;
  void showMessage(const Message& message) override;

 private:
  FileIo& io_;
  QWidget* parent_ = nullptr;
};

// Sets up a file dialog as askFileName shows it.
void configureFileDialog(QFileDialog& dialog, const FileDialogSetup& setup);

// Qt's file dialog keeps its history in the user's settings when it closes; the editor keeps
// nothing between runs, so every setting of the process goes to a folder of its own that is
// removed at exit. Called once, before any dialog is made.
void keepSettingsOutOfTheUsersConfiguration();

// The least width of a message box that shows this title in full in a window manager's caption.
int messageBoxWidthFor(const QString& title);
// A message's text as its box shows it: a word longer than a line (a path) may break after each
// of its separators.
QString wrappableText(const QString& text);

// A file name as the system spells it, for a name Qt gives as text. Qt reads a name that is not
// valid UTF-8 with a replacement character in place of each stray byte, which names no file; such
// a name is matched, part by part, against the folder's own entries as io lists them.
FileName nativeFileName(const QString& path, FileIo& io);
// A name as Qt shows it.
QString shownFileName(const FileName& name);

}  // namespace zentrax::editor
