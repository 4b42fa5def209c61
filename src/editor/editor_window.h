// The editor's only window: the path field, the two buttons and the grid of 60 value fields.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

#include "editor/controls.h"
#include "editor/editor_context.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_state.h"
#include "io/file_io.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zentrax::editor {

class ValueField;

class EditorWindow : public QWidget, public EditorView {
  Q_OBJECT

 public:
  // The window's messages and its open dialog go to dialogs, its file work to io.
  explicit EditorWindow(EditorDialogs& dialogs, FileIo& io = systemFileIo());
  ~EditorWindow() override;

  // The control with this id, or nullptr.
  QWidget* control(ControlId id) const;
  // The id of a control, or of the control a widget belongs to (a value field's text box); -1
  // for anything else.
  ControlId controlId(const QWidget* widget) const;

  QString text(ControlId id) const override;
  void setText(ControlId id, const QString& text) override;
  void setButtonEnabled(ControlId id, bool enabled) override;
  bool controlHasFocus(ControlId id) const override;
  void focusControl(ControlId id) override;
  void pendingChanged() override;
  void historyChanged() override;

  // Loads the file as "view" does once its dialog has chosen it: for a file given on the
  // command line or dropped on the window.
  void loadFile(const QString& path);
  // The lines of the pending-edits panel.
  QStringList pendingLines() const;
  // The lines of the restore-point list, as shown.
  QStringList historyShown() const;

  // What the actions have left behind, for looking at.
  const EditorState& state() const { return state_; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void centreOnScreen();
  void addShortcuts();
  QPushButton* button(ControlId id) const;
  // The tint and tooltip of one field, from its text and the loaded value.
  void markField(int stat);
  void showPending();
  EditorContext context() { return {state_, dialogs_, io_, *this}; }

  EditorDialogs& dialogs_;
  FileIo& io_;
  EditorState state_;

  QLineEdit* pathField_ = nullptr;
  QPushButton* viewButton_ = nullptr;
  QPushButton* patchButton_ = nullptr;
  std::vector<std::pair<ControlId, QPushButton*>> extraButtons_;
  QPlainTextEdit* pendingPanel_ = nullptr;
  QPlainTextEdit* historyList_ = nullptr;
  // In kStats order, as kStatSlots.
  std::array<ValueField*, kStatCount> valueFields_{};
  std::vector<std::pair<ControlId, QLabel*>> labels_;
};

}  // namespace zentrax::editor
