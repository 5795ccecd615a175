// What the Win32 backend and the peers of its controls share: the base of
// every peer (a subclassed window whose keys and focus reach the peer), a
// few platform helpers, and how the backend makes each kind of peer. Each
// kind lives in a file of its own beside the backend (win32_button.cpp,
// win32_label.cpp, win32_check_box.cpp, win32_list_view.cpp, win32_form.cpp).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "win32_backend.h"

namespace win32_peers {

// A message of the layer's own. Registered, so that it meets neither the
// program's range (WM_APP) nor that of the system's controls (WM_USER).
UINT Registered(const char* name);
// Posted to a list after it lost the focus to another control of its
// window: the focus change is complete by then, so OnExit may move the
// focus back.
UINT WmListExit();
// Posted to a list whose client area changed: runs OnResize.
UINT WmListResize();

HINSTANCE Instance();
// The program's icon in both sizes the desktop shows, each from its own
// image in the icon resource, so the small one is not a scaled-down copy.
void SetClassIcons(WNDCLASSEXA& wc);
// The DPI of the monitor a window is on, where the system knows it per
// monitor (Windows 10 and later); 0 elsewhere. Looked up at run time, so
// the program still starts on older systems.
UINT WindowDpi(HWND hwnd);
TShiftState ShiftNow();

}  // namespace win32_peers

// ---------------------------------------------------------------- peers

class Win32Control : public virtual TControlPeer {
 public:
  Win32Control(Win32Backend* backend, TControl* control) : backend_(backend), control_(control) {}
  ~Win32Control() override {
    if (hwnd_) {
      HWND h = hwnd_;
      Unhook();
      DestroyWindow(h);
    }
  }

  void SetText(const std::string& text) override {
    if (hwnd_) SetWindowTextA(hwnd_, text.c_str());
  }
  void SetBounds(const TRect& r) override {
    if (hwnd_)
      SetWindowPos(hwnd_, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetFocus() override {
    if (hwnd_) ::SetFocus(hwnd_);
  }
  bool Focused() const override { return hwnd_ && GetFocus() == hwnd_; }

  HWND hwnd() const { return hwnd_; }
  TControl* control() const { return control_; }

  // What makes a control's window: class and styles, per kind.
  struct WindowArgs {
    const char* className;
    DWORD style, exStyle;
  };
  virtual WindowArgs Args() const = 0;
  // Makes the control's window, subclassed so that keys and focus reach
  // this peer, in the control's font.
  void CreateChild(HWND parent, int id, const TRect& r, HFONT font) {
    const WindowArgs a = Args();
    HWND hwnd = CreateWindowExA(
        a.exStyle, a.className, control_->Caption().c_str(), WS_CHILD | WS_VISIBLE | a.style,
        r.Left, r.Top, r.Width(), r.Height(), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), win32_peers::Instance(), nullptr);
    if (!hwnd) throw std::runtime_error("Cannot create a control window");
    Hook(hwnd);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    Created();
  }
  // Once all controls of the window exist.
  virtual void AllCreated() {}
  // Just before the window first shows.
  virtual void BeforeFirstShow() {}

  // Messages of the parent window that concern this control.
  virtual bool Notify(NMHDR*, LRESULT*) { return false; }
  // The window was just made.
  virtual void Created() {}
  virtual void Command(int) {}
  virtual void DrawItem(DRAWITEMSTRUCT*) {}

 protected:
  virtual LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) {
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && wp == VK_TAB && TabNavigates()) {
      swallowChar_ = true;
      backend_->Navigate(control_->Owner(), hwnd_, GetKeyState(VK_SHIFT) < 0);
      return 0;
    }
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) swallowChar_ = false;
    if ((msg == WM_CHAR || msg == WM_SYSCHAR) && swallowChar_) return 0;
    return CallOriginal(msg, wp, lp);
  }

  // The control's own handling of a message; none once the window is gone.
  LRESULT CallOriginal(UINT msg, WPARAM wp, LPARAM lp) const {
    return hook_ ? Forward(*hook_, hwnd_, msg, wp, lp) : 0;
  }

  // Tab without Ctrl or Alt moves the focus.
  static bool TabNavigates() { return GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0; }

  // From here on the window's messages go straight to the control.
  void Unhook() {
    if (hook_) hook_->peer = nullptr;
    hook_ = nullptr;
    hwnd_ = nullptr;
  }

  Win32Backend* backend_;
  TControl* control_;
  HWND hwnd_ = nullptr;
  bool swallowChar_ = false;  // the char of a key-down that was taken

 private:
  // The peer takes the control's messages in place of its window procedure,
  // which it then calls. Not SetWindowSubclass: that looks its chain up in a
  // window property for every message, and under Wine each lookup is a call
  // to the server, which made the controls' every message, the rows' insertion
  // and the first show and paint several times dearer than the control's own
  // work. The hook outlives the peer until the window is gone, so a window
  // destroyed after its peer still reaches its own procedure.
  struct WindowHook {
    WNDPROC original;
    bool unicode;
    Win32Control* peer;
  };

  // The window keeps its character set: its procedure is replaced by one
  // of the same kind.
  void Hook(HWND hwnd) {
    const bool unicode = IsWindowUnicode(hwnd) != FALSE;
    auto* hook = new WindowHook{nullptr, unicode, this};
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hook));
    const auto proc = reinterpret_cast<LONG_PTR>(&Win32Control::HookProc);
    hook->original =
        reinterpret_cast<WNDPROC>(unicode ? SetWindowLongPtrW(hwnd, GWLP_WNDPROC, proc)
                                          : SetWindowLongPtrA(hwnd, GWLP_WNDPROC, proc));
    hook_ = hook;
    hwnd_ = hwnd;
  }

  static LRESULT Forward(const WindowHook& hook, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return hook.unicode ? CallWindowProcW(hook.original, hwnd, msg, wp, lp)
                        : CallWindowProcA(hook.original, hwnd, msg, wp, lp);
  }

  static LRESULT CALLBACK HookProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* hook = reinterpret_cast<WindowHook*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) {
      if (hook->peer) hook->peer->Unhook();
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      const LRESULT r = Forward(*hook, hwnd, msg, wp, lp);
      delete hook;
      return r;
    }
    return hook->peer ? hook->peer->Message(msg, wp, lp) : Forward(*hook, hwnd, msg, wp, lp);
  }

  WindowHook* hook_ = nullptr;
};

std::unique_ptr<TControlPeer> MakeWin32Button(Win32Backend* backend, TButton* button);
std::unique_ptr<TControlPeer> MakeWin32Label(Win32Backend* backend, TLabel* label);
std::unique_ptr<TControlPeer> MakeWin32CheckBox(Win32Backend* backend, TCheckBox* box);
std::unique_ptr<TControlPeer> MakeWin32ListView(Win32Backend* backend, TListView* list);
// Makes the form's window, owned by `owner` and of the class
// params.WinClassName (registered here), then the windows of its controls.
void CreateWin32Form(Win32Backend* backend, TForm* form, const TCreateParams& params, HWND owner,
                     int dpi);
