// Tells the Windows benchmark script when a window is on screen and its message queue is empty.
#pragma once

#include <windows.h>

namespace zentrax::bench {

// Takes the thread's messages until none is left, then prints "ready_ns=<Unix time in ns>
// peak_kb=<peak working set>" and closes the window.
void reportWhenIdle(HWND window);

}  // namespace zentrax::bench
