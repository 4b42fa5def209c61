// The Windows editor as its wWinMain starts it, reporting when it is ready for the user.
#include <windows.h>
// The common controls' header needs windows.h first.
#include <commctrl.h>
#include <objbase.h>

#include <utility>

#include "editor/win32/dialogs.h"
#include "editor/win32/editor_window.h"
#include "win32_probe.h"

int main() {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  {
    zentrax::win32::Dialogs dialogs;
    zentrax::editor::SessionOptions options;
    options.shell = zentrax::editor::CommandShell::cmd;
    zentrax::win32::EditorWindow window(dialogs, std::move(options), zentrax::systemFileIo());
    if (!window.create(GetModuleHandleW(nullptr))) return 1;
    dialogs.setOwner(window.handle());
    window.show(SW_SHOWNORMAL);
    zentrax::bench::reportWhenIdle(window.handle());
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
