// Real input for the Wine tests, and serving the window's events until the
// queue goes quiet.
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

// One key going down or up, as the keyboard sends it: with its scan code,
// and marked extended for the navigation keys.
inline void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags =
      (up ? KEYEVENTF_KEYUP : 0) | (vk >= VK_PRIOR && vk <= VK_DOWN ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &in, sizeof in);
}

// A click of the left button at a point of the window's client area.
inline void SendClick(HWND hwnd, POINT p) {
  ClientToScreen(hwnd, &p);
  SetCursorPos(p.x, p.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof in[0]);
}
