// The peer of a push button.
#include "win32_peers.h"

class Win32Button : public Win32Control {
 public:
  using Win32Control::Win32Control;
  WindowArgs Args() const override { return {"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0}; }

  void Command(int code) override {
    if (code != BN_CLICKED) return;
    auto* button = static_cast<TButton*>(control_);
    Application->Dispatch([&] { button->Click(); });
  }

 protected:
  LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) override {
    // No button is a default button: Enter presses the one that has the
    // focus, as Space does.
    if (msg == WM_KEYDOWN && wp == VK_RETURN) {
      swallowChar_ = true;
      SendMessageA(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), BN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd_));
      return 0;
    }
    return Win32Control::Message(msg, wp, lp);
  }
};

std::unique_ptr<TControlPeer> MakeWin32Button(Win32Backend* backend, TButton* button) {
  return std::make_unique<Win32Button>(backend, button);
}
