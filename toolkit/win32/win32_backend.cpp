// The Win32 backend itself: the hidden application window, the loop, the
// error box and the focus order. The peers of the controls are beside it.
#include <algorithm>
#include <vector>

#include "win32_peers.h"

using win32_peers::Instance;
using win32_peers::Registered;
using win32_peers::SetClassIcons;

namespace {

// Posted to the application window when it was activated: passes the
// activation on to the main form (or its modal box).
UINT WmActivateMain() {
  static const UINT msg = Registered("QV4 Toolkit Activate Main");
  return msg;
}

}  // namespace

// ---------------------------------------------------------------- backend

Win32Backend::Win32Backend(const char* appWindowClass) : appClass_(appWindowClass) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;
  SetBackend(this);
}

Win32Backend::~Win32Backend() {
  if (appWnd_) DestroyWindow(appWnd_);
  SetBackend(nullptr);
}

void Win32Backend::EnsureAppWindow() {
  if (appWnd_) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32Backend::AppWndProc;
  wc.hInstance = Instance();
  SetClassIcons(wc);
  wc.lpszClassName = appClass_.c_str();
  // A first application window of this process may have registered it.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the application window class");
  // No size: only its taskbar button shows, under the application title.
  appWnd_ = CreateWindowExA(0, appClass_.c_str(), appTitle_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, Instance(), this);
  if (!appWnd_) throw std::runtime_error("Cannot create the application window");
  SetWindowLongPtrA(appWnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK Win32Backend::AppWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  HWND main = self && self->running_ ? WindowHandle(self->running_) : nullptr;
  switch (msg) {
    case WM_CLOSE:
      // Close on the taskbar button closes the program's main window, unless
      // it waits, disabled, for another window.
      if (main && IsWindowEnabled(main)) PostMessageA(main, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_RESTORE && main && IsIconic(hwnd)) {
        // Back from the taskbar: the main form shows again.
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        ShowWindow(main, SW_SHOW);
        SetForegroundWindow(main);
        return r;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && main) PostMessageA(hwnd, WmActivateMain(), 0, 0);
      return 0;
    default:
      if (msg == WmActivateMain()) {
        if (main && GetActiveWindow() == hwnd && !IsIconic(hwnd)) {
          HWND to = IsWindowEnabled(main) ? main : GetLastActivePopup(main);
          if (to && IsWindowVisible(to)) SetActiveWindow(to);
        }
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

void Win32Backend::SetAppTitle(const std::string& title) {
  appTitle_ = title;
  if (appWnd_) SetWindowTextA(appWnd_, title.c_str());
}

void Win32Backend::CreateWindows(TForm* form, const TCreateParams& params) {
  EnsureAppWindow();
  CreateWin32Form(this, form, params, appWnd_, dpi_);
}

std::unique_ptr<TControlPeer> Win32Backend::MakeListView(TListView* list) {
  return MakeWin32ListView(this, list);
}
std::unique_ptr<TControlPeer> Win32Backend::MakeButton(TButton* button) {
  return MakeWin32Button(this, button);
}
std::unique_ptr<TControlPeer> Win32Backend::MakeLabel(TLabel* label) {
  return MakeWin32Label(this, label);
}
std::unique_ptr<TControlPeer> Win32Backend::MakeCheckBox(TCheckBox* box) {
  return MakeWin32CheckBox(this, box);
}

void Win32Backend::Show(TForm* form) {
  running_ = form;
  HWND hwnd = WindowHandle(form);
  for (TControl* c : form->Controls())
    if (auto* peer = dynamic_cast<Win32Control*>(c->Peer())) peer->BeforeFirstShow();
  if (appWnd_) ShowWindow(appWnd_, SW_SHOWNOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // No UpdateWindow: the loop paints the window once it runs. Under Wine
  // the window is exposed again once it is mapped, and rows painted before
  // that would be painted twice.
  SetForegroundWindow(hwnd);
}

void Win32Backend::Run(TForm* mainForm) {
  if (!WindowHandle(mainForm)) return;  // closed before the loop began
  Show(mainForm);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  running_ = nullptr;
}

bool Win32Backend::ServeUntilSignalled(HANDLE object) {
  for (;;) {
    // The queue is emptied before each wait: a wait wakes only for what
    // arrives after the last look at the queue.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD woke = MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) return true;  // signalled, or nothing left to wait for
  }
}

void Win32Backend::ShowErrorBox(const std::string& title, const std::string& text) {
  HWND owner = nullptr;
  if (Application && Application->MainForm()) owner = WindowHandle(Application->MainForm());
  MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

bool Win32Backend::KeyHeld(int virtualKey) const { return GetKeyState(virtualKey) < 0; }

void Win32Backend::Navigate(TForm* form, HWND from, bool backwards) {
  std::vector<TControl*> order;
  for (TControl* c : form->TabList()) {
    HWND h = WindowHandle(c);
    if (h && IsWindowVisible(h) && IsWindowEnabled(h)) order.push_back(c);
  }
  if (order.empty()) return;
  const int n = static_cast<int>(order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (WindowHandle(order[i]) == from) at = i;
  const int next = at < 0 ? 0 : (at + (backwards ? n - 1 : 1)) % n;
  ::SetFocus(WindowHandle(order[static_cast<size_t>(next)]));
}
