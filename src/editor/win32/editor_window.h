// The editor's window made of Windows' own controls, and a view of the editor session: every
// control of the control table at its place, with its id, text and Tab order, showing what the
// session holds and passing every click, edit, step and dropped file on to it. What any of it
// means is the session's business.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/session/controls.h"
#include "editor/session/editor_dialogs.h"
#include "editor/session/editor_session.h"
#include "io/file_io.h"

namespace zentrax::win32 {

using editor::ControlId;

// How a value field is tinted.
enum class FieldTint {
  none,     // shows the loaded value, or nothing is loaded
  edited,   // will be written by a patch
  warning,  // what is written is not what the text says
};

class EditorWindow final : public editor::SessionObserver {
 public:
  // The window's messages and file dialogs go to dialogs, its file work to io; both must
  // outlive the window.
  EditorWindow(editor::EditorDialogs& dialogs, editor::SessionOptions options, FileIo& io);
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // Builds the window and all its controls, showing what the session holds, and centres it on
  // its screen; false when the window cannot be made.
  bool create(HINSTANCE instance);
  void show(int showCommand);
  HWND handle() const { return window_; }
  // Takes the window's messages until it is closed; the program's only loop.
  void run();

  // Loads the file as "view" does once its dialog has chosen it: for a file given on the
  // command line or dropped on the window.
  void loadFile(const editor::FileName& path);

  editor::EditorSession& session() { return session_; }
  const editor::EditorSession& session() const { return session_; }

  void changed(unsigned parts) override;
  void patchRunning(bool running) override;

  // The path field's and the value fields' texts; empty for any other id.
  std::string text(ControlId id) const;

 private:
  // Sets a text without passing it on as the user's; an unchanged text is left alone, caret and
  // all.
  void setText(ControlId id, std::string_view text);
  // The lines of a panel.
  void setLines(ControlId panel, const std::vector<std::string>& lines);
  void setButtonEnabled(ControlId id, bool enabled);
  void setFieldLook(int stat, FieldTint tint, std::string_view toolTip);
  // Where the field's arrows stand: at 0 the down arrow, at the slot's top the up arrow, stops.
  void setFieldPosition(int stat, std::uint32_t value);
  bool hasFocus(ControlId id) const;
  void focus(ControlId id);

  // What the user does, passed on to the session. A button was clicked, or pressed with Space,
  // Enter or its key.
  void clicked(ControlId button);
  // The user changed a value field's text: typed, pasted, cut or undid.
  void fieldEdited(int stat, const std::string& text);
  // The arrows, Up/Down (1), PageUp/PageDown (10) or the wheel over the focused field.
  void fieldStepped(int stat, int steps);

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK fieldProc(HWND field, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                    DWORD_PTR self);
  static LRESULT CALLBACK panelProc(HWND panel, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                    DWORD_PTR self);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void createControls();
  // Sizes and places the window in a screen's work area: the whole layout at its dots per inch
  // where it fits, else as much as fits with scroll bars; centred when asked.
  void fitInto(const RECT& work, bool centre);
  // Scrolls the client area to show the layout from (x, y), held to what there is to show.
  void scrollTo(int x, int y);
  void scroll(int bar, WPARAM request);
  // Scrolls a control wholly into view.
  void showWhole(HWND child);
  // Places every control and sets the fonts for the window's dots per inch.
  void layOut();
  void makeFonts();
  // Width of a value field's text box inside its border.
  int fieldTextRoom() const;
  void command(WPARAM w, LPARAM l);
  LRESULT notify(const NMHDR& header);
  // Enter and Return press the focused button, as Space does.
  bool pressFocusedButton(const MSG& message);
  HWND control(ControlId id) const;
  std::wstring panelText(ControlId panel) const;
  // The brush of a tint, made on first use for the current window colour.
  HBRUSH tintBrush(std::size_t tint);
  int statOf(HWND field) const;
  int scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  // Names each control to screen readers as the control table does.
  void nameControls();

  editor::EditorSession session_;
  // "patch rom" had the focus when a patch began: it gets it back when the patch ends.
  bool patchHadFocus_ = false;
  // An action is running.
  bool acting_ = false;
  HWND window_ = nullptr;
  HWND toolTips_ = nullptr;
  HACCEL keys_ = nullptr;
  UINT dpi_ = 96;
  // How far the client area is scrolled over the layout, when it is smaller than the layout.
  POINT scrolled_{0, 0};
  HFONT guiFont_ = nullptr;
  HFONT headerFont_ = nullptr;
  HFONT labelFont_ = nullptr;
  HFONT byteFont_ = nullptr;
  HFONT wordFont_ = nullptr;
  int byteMargin_ = 0;
  int wordMargin_ = 0;
  std::array<HBRUSH, 3> tintBrushes_{};
  std::array<COLORREF, 3> tintColours_{};
  // True while the program sets a value field's text: the change is not the user's.
  bool settingText_ = false;
  HWND focusBeforeDeactivation_ = nullptr;
  std::wstring dropped_;

  struct Control {
    ControlId id;
    HWND window;
    HWND arrows;  // a value field's up-down control
  };
  std::vector<Control> controls_;
  struct FieldLook {
    FieldTint tint = FieldTint::none;
    std::wstring toolTip;
  };
  std::array<FieldLook, kStatCount> looks_{};
};

}  // namespace zentrax::win32
