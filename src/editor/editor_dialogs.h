// The modal dialogs of the editor, behind a seam so that tests can script them.
#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace zentrax::editor {

class EditorDialogs {
 public:
  virtual ~EditorDialogs() = default;
  // The chosen full path, or an empty string when the user cancels. The file need not exist.
  virtual QString openRomPath(const QString& title, const QString& startDir,
                              const QString& proposedName, const QString& filter) = 0;
  // The full path to write a file to, or an empty string when the user cancels. The file need
  // not exist; an existing one is replaced.
  virtual QString saveFilePath(const QString& title, const QString& startDir,
                               const QString& proposedName, const QString& filter) = 0;
  // An existing document to read, or an empty string when the user cancels.
  virtual QString openDocumentPath(const QString& title, const QString& startDir,
                                   const QString& filter) = 0;
  // A message box with a single OK button and no icon.
  virtual void message(const QString& title, const QString& text) = 0;
};

// QFileDialog and QMessageBox, modal to the parent window. The window is built after its
// dialogs, so it is named to them afterwards.
class WidgetDialogs final : public EditorDialogs {
 public:
  explicit WidgetDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParentWindow(QWidget* parent) { parent_ = parent; }
  QString openRomPath(const QString& title, const QString& startDir, const QString& proposedName,
                      const QString& filter) override;
  QString saveFilePath(const QString& title, const QString& startDir, const QString& proposedName,
                       const QString& filter) override;
  QString openDocumentPath(const QString& title, const QString& startDir,
                           const QString& filter) override;
  void message(const QString& title, const QString& text) override;

 private:
  QWidget* parent_ = nullptr;
};

// Sets up an open dialog as openRomPath shows it.
void configureOpenDialog(QFileDialog& dialog, const QString& title, const QString& startDir,
                         const QString& proposedName, const QString& filter);

// Qt's file dialog keeps its history in the user's settings when it closes; the editor keeps
// nothing between runs, so every setting of the process goes to a folder of its own that is
// removed at exit. Called once, before any dialog is made.
void keepSettingsOutOfTheUsersConfiguration();

// The least width of a message box that shows this title in full in a window manager's caption.
int messageBoxWidthFor(const QString& title);

// Where the open dialog starts for the path in the path field: the folder before its last "/"
// ("/" itself for a file in the root) and the name after it, or no folder and the whole path
// as the name when it holds no "/". The name is empty when it is not a usable file name.
struct DialogStart {
  QString dir;
  QString name;
};
DialogStart dialogStart(const QString& path);

}  // namespace zentrax::editor
