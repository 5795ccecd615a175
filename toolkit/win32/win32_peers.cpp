// The helpers of win32_peers.h, and the handle behind a control.
#include "win32_peers.h"

#include "win32_helpers.h"

namespace win32_peers {

UINT Registered(const char* name) {
  const UINT msg = RegisterWindowMessageA(name);
  // Zero is the failure value and also WM_NULL, so it must not be handed out as a message number.
  if (!msg) throw std::runtime_error("Cannot register a window message");
  return msg;
}
UINT WmListExit() {
  // Registered on the first call and then reused; if that throws, the next call tries again.
  static const UINT msg = Registered("QV4 Toolkit List Exit");
  return msg;
}
UINT WmListResize() {
  static const UINT msg = Registered("QV4 Toolkit List Resize");
  return msg;
}
HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

void SetClassIcons(WNDCLASSEXA& wc) {
  const auto load = [](int cx, int cy) {
    // LR_SHARED leaves the icon to the system, so nothing here destroys it.
    return static_cast<HICON>(LoadImageA(Instance(), "MAINICON", IMAGE_ICON, GetSystemMetrics(cx),
                                         GetSystemMetrics(cy), LR_DEFAULTCOLOR | LR_SHARED));
  };
  wc.hIcon = load(SM_CXICON, SM_CYICON);
  wc.hIconSm = load(SM_CXSMICON, SM_CYSMICON);
  if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
}

UINT WindowDpi(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  static const Fn fn = win32::RoutineOf<Fn>(GetModuleHandleA("user32.dll"), "GetDpiForWindow");
  // Win32Form::Create takes 0 as unknown and keeps the DPI it was given.
  return fn ? fn(hwnd) : 0;
}

TShiftState ShiftNow() {
  TShiftState s = 0;
  // A negative state means the key was down as of the message being handled, not at this instant.
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

}  // namespace win32_peers

HWND WindowHandle(const TControl* control) {
  // The cast must be dynamic because TControlPeer is a virtual base; a null or foreign peer gives
  // null.
  auto* peer = control ? dynamic_cast<Win32Control*>(control->Peer()) : nullptr;
  return peer ? peer->hwnd() : nullptr;
}
