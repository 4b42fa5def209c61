// The editor's only window: the path field, the two buttons and the grid of 60 value fields, with
// the panel of pending edits and the restore points beside them. A view of an EditorSession: it
// shows the session, forwards the user's input to it, and asks through the session's dialogs.
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

#include "editor/session/controls.h"
#include "editor/session/editor_dialogs.h"
#include "editor/session/editor_session.h"
#include "io/file_io.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace zentrax::editor {

class ValueField;

class EditorWindow : public QWidget,
                     public SessionObserver,
                     private QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  // The window's messages and file dialogs go to dialogs, its file work to io.
  explicit EditorWindow(EditorDialogs& dialogs, FileIo& io);
  ~EditorWindow() override;

  // The control with this id, or nullptr.
  QWidget* control(ControlId id) const;
  // The id of a control, or of the control a widget belongs to (a value field's text box); -1
  // for anything else.
  ControlId controlId(const QWidget* widget) const;

  // The text a control shows: the path field and the value fields; empty for any other id.
  QString text(ControlId id) const;
  // Sets a value field's text as the user would type it (the session follows); the path field's
  // text only as the window shows it, until the session names another file.
  void setText(ControlId id, const QString& text);

  // Loads the file as "view" does once its dialog has chosen it: for a file given on the
  // command line or dropped on the window.
  void loadFile(const FileName& path);
  // The lines of the pending-edits panel, as shown.
  QStringList pendingLines() const;
  // The lines of the restore-point list, as shown.
  QStringList historyShown() const;

  EditorSession& session() { return session_; }
  const EditorSession& session() const { return session_; }

  void changed(unsigned parts) override;
  void patchRunning(bool running) override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  // Gives every control its accessible name, description and label: at once when assistive
  // technology is active, else when it becomes so.
  void describeControls();
  void accessibilityActiveChanged(bool active) override;
  void centreOnScreen();
  void addShortcuts();
  QPushButton* button(ControlId id) const;
  // What a click on a button runs.
  void run(ControlId id);

  EditorSession session_;

  // The scroll area that fills the window and the canvas of the layout's size it shows.
  QScrollArea* scroller_ = nullptr;
  QWidget* canvas_ = nullptr;
  QLineEdit* pathField_ = nullptr;
  QPushButton* viewButton_ = nullptr;
  QPushButton* patchButton_ = nullptr;
  std::vector<std::pair<ControlId, QPushButton*>> extraButtons_;
  QPlainTextEdit* pendingPanel_ = nullptr;
  QPlainTextEdit* historyList_ = nullptr;
  // In kStats order, as kStatSlots.
  std::array<ValueField*, kStatCount> valueFields_{};
  std::vector<std::pair<ControlId, QLabel*>> labels_;
  // Set while the window shows the session's texts, so that they are not forwarded back.
  bool showing_ = false;
  // Whether "patch rom" had the focus when its patch began.
  bool patchHadFocus_ = false;
  bool described_ = false;
};

// Where the window goes in a screen's available area (logical pixels) and how large its client
// area is: the whole layout, centred, where the area holds it with a frame around; else the top
// left of the area and as much of the layout as it holds, the rest scrolled to.
QRect windowPlace(const QRect& available, const QSize& layout);

}  // namespace zentrax::editor
