// The system's floor for the Windows editor's start-up: a fixed window with 60 plain edit controls.
#include <windows.h>

#include "win32_probe.h"

int main() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  // The default procedure handles every message, so the window adds nothing of its own.
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  type.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
  type.lpszClassName = L"BareWindow";
  if (RegisterClassExW(&type) == 0) return 1;
  // Without a sizing border or maximise box, the window stays 1000 by 700, placed at 100, 100.
  HWND window = CreateWindowExW(0, type.lpszClassName, L"bare",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 100, 100,
                                1000, 700, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  // Seven columns 50 apart from x = 80, rows 32 apart from y = 98: control 59 sits at x = 230, y =
  // 354.
  for (int i = 0; i < 60; ++i) {
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"0",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL,
                                80 + 50 * (i % 7), 98 + 32 * (i / 7), 45, 20, window, nullptr,
                                instance, nullptr);
    // FALSE skips a redraw, since nothing is shown yet.
    SendMessageW(edit, WM_SETFONT, font, FALSE);
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  // Handles the queued messages, prints the time and peak memory, then destroys the window; main
  // returns with no loop of its own.
  zentrax::bench::reportWhenIdle(window);
  return 0;
}
