// Serving the window's events in the Wine tests, until the queue goes quiet.
#pragma once

#include <windows.h>

// Serves events until none has come for `idleMs`, or for at most `limitMs`
// (INFINITE: no limit).
inline void PumpEvents(DWORD idleMs = 40, DWORD limitMs = INFINITE) {
  const DWORD start = GetTickCount();
  DWORD idleSince = start;
  while (limitMs == INFINITE || GetTickCount() - start < limitMs) {
    MSG m;
    bool any = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (m.message == WM_QUIT) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (any) idleSince = GetTickCount();
    if (GetTickCount() - idleSince >= idleMs) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}
