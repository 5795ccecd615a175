// What the Win32 backend and the peers of its controls share: the base of
// every peer (a subclassed window whose keys and focus reach the peer), a
// few platform helpers, and how the backend makes each kind of peer. Each
// kind lives in a file of its own beside the backend (win32_button.cpp,
// win32_label.cpp, win32_list_view.cpp, win32_form.cpp).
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
    if (!SetWindowSubclass(hwnd, &Win32Control::SubclassProc, 1,
                           reinterpret_cast<DWORD_PTR>(this))) {
      DestroyWindow(hwnd);
      throw std::runtime_error("Cannot subclass a control window");
    }
    hwnd_ = hwnd;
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
    return DefSubclassProc(hwnd_, msg, wp, lp);
  }

  // Tab without Ctrl or Alt moves the focus.
  static bool TabNavigates() { return GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0; }

  void Unhook() {
    if (hwnd_) RemoveWindowSubclass(hwnd_, &Win32Control::SubclassProc, 1);
    hwnd_ = nullptr;
  }

  Win32Backend* backend_;
  TControl* control_;
  HWND hwnd_ = nullptr;
  bool swallowChar_ = false;  // the char of a key-down that was taken

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                       DWORD_PTR ref) {
    auto* self = reinterpret_cast<Win32Control*>(ref);
    if (msg == WM_NCDESTROY) {
      self->Unhook();
      return DefSubclassProc(hwnd, msg, wp, lp);
    }
    return self->Message(msg, wp, lp);
  }
};

std::unique_ptr<TControlPeer> MakeWin32Button(Win32Backend* backend, TButton* button);
std::unique_ptr<TControlPeer> MakeWin32Label(Win32Backend* backend, TLabel* label);
std::unique_ptr<TControlPeer> MakeWin32ListView(Win32Backend* backend, TListView* list);
// Makes the form's window, owned by `owner` and of the class
// params.WinClassName (registered here), then the windows of its controls.
void CreateWin32Form(Win32Backend* backend, TForm* form, const TCreateParams& params, HWND owner,
                     int dpi);
