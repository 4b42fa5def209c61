// What the load and patch actions work with: the lasting state, the dialogs, the file seam and
// the window's controls as far as the actions need them.
#pragma once

#include <QString>

#include "editor/controls.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_state.h"
#include "io/file_io.h"

namespace zentrax::editor {

// The window's controls, addressed by id.
class EditorView {
 public:
  // Texts of the path field and the value fields; an empty text for any other id. Setting a text
  // never runs an action.
  virtual QString text(ControlId id) const = 0;
  virtual void setText(ControlId id, const QString& text) = 0;
  virtual void setButtonEnabled(ControlId id, bool enabled) = 0;
  // Whether the control has the keyboard focus, and giving it the focus.
  virtual bool controlHasFocus(ControlId id) const = 0;
  virtual void focusControl(ControlId id) = 0;
  // The loaded values or the conflicts in the state have changed: the pending edits are shown
  // afresh.
  virtual void pendingChanged() = 0;
  // The file in the path field, or its restore points, may have changed: its history is shown
  // afresh.
  virtual void historyChanged() = 0;

 protected:
  ~EditorView() = default;
};

struct EditorContext {
  EditorState& state;
  EditorDialogs& dialogs;
  FileIo& io;
  EditorView& view;
};

}  // namespace zentrax::editor
