// The peer of a check box: an automatic check box, which changes its own
// state on a click or Space.
#include "win32_peers.h"

class Win32CheckBox : public Win32Control, public TCheckBoxPeer {
 public:
  Win32CheckBox(Win32Backend* backend, TCheckBox* box) : Win32Control(backend, box), box_(box) {}
  WindowArgs Args() const override { return {"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0}; }

  // The state the program gave before the window existed.
  void Created() override { SetChecked(box_->Checked()); }
  bool Checked() const override {
    return hwnd_ && SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void SetChecked(bool checked) override {
    if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  void Command(int code) override {
    if (code == BN_CLICKED) Application->Dispatch([&] { box_->Click(); });
  }

 private:
  TCheckBox* box_;
};

std::unique_ptr<TControlPeer> MakeWin32CheckBox(Win32Backend* backend, TCheckBox* box) {
  return std::make_unique<Win32CheckBox>(backend, box);
}
