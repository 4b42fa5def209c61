// The Windows window as a view of the editor session: it shows what the session holds and passes
// every click, edit, step and dropped file on to it. No editor behaviour lives here.
#pragma once

#include "editor/session/editor_session.h"
#include "editor/win32/dialogs.h"
#include "editor/win32/editor_window.h"

namespace zentrax::win32 {

class SessionWindow final : public WindowEvents, public editor::SessionObserver {
 public:
  SessionWindow(editor::EditorSession& session, EditorWindow& window);
  ~SessionWindow();
  SessionWindow(const SessionWindow&) = delete;
  SessionWindow& operator=(const SessionWindow&) = delete;

  // Shows everything the session holds.
  void showAll() { changed(pathPart | fieldsPart | pendingPart | historyPart); }

  void clicked(ControlId button) override;
  void fieldEdited(int stat, const std::string& text) override;
  void fieldStepped(int stat, int steps) override;
  void fileDropped(const std::wstring& path) override;

  void changed(unsigned parts) override;
  void patchRunning(bool running) override;

 private:
  editor::EditorSession& session_;
  EditorWindow& window_;
  // "patch rom" had the focus when a patch began: it gets it back when the patch ends.
  bool patchHadFocus_ = false;
  // An action is running.
  bool acting_ = false;
};

}  // namespace zentrax::win32
