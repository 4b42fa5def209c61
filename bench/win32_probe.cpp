#include "win32_probe.h"

#include <psapi.h>

#include <cstdint>
#include <cstdio>

namespace zentrax::bench {

void reportWhenIdle(HWND window) {
  // Shown and painted: what the show, the first paint and the controls posted is handled once the
  // queue runs dry.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  // 100 ns ticks since 1601 to ns since 1970.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const std::uint64_t unixNs = (ticks - 116444736000000000ULL) * 100;
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("ready_ns=%llu peak_kb=%llu\n", static_cast<unsigned long long>(unixNs),
              static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024));
  std::fflush(stdout);
  DestroyWindow(window);
}

}  // namespace zentrax::bench
