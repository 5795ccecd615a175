// The window layer's contract on the Win32 backend: real windows, real
// input (SendInput), under wine64.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>

#include "events.h"
#include "toolkit_contract.h"
#include "win32/win32_backend.h"

namespace {

void Pump(DWORD idleMs = 40, DWORD limitMs = 2000) { PumpEvents(idleMs, limitMs); }

// Pumps after each stroke, so that its messages are taken in before the next stroke is sent.
void Key(WORD vk, bool up) {
  SendKey(vk, up);
  Pump(20);
}

class Win32Driver : public ContractDriver {
 public:
  ContractForm* Start() override {
    backend_ = std::make_unique<Win32Backend>("QV4 Contract Application");
    app_ = std::make_unique<TApplication>();
    ContractForm* form = nullptr;
    app_->CreateForm(form);
    backend_->Show(form);
    Pump();
    form_ = form;
    return form;
  }
  void Stop() override {
    // The application destroys its forms, and with them the controls and their peers, so it goes
    // while the backend still exists.
    app_.reset();
    backend_.reset();
    Pump();
  }
  // Shift goes down before the key and up after it. The list therefore sees key 16 first, and Tab
  // arrives with Shift held.
  void PressKey(int vk, TShiftState shift) override {
    if (shift & ssShift) Key(VK_SHIFT, false);
    Key(static_cast<WORD>(vk), false);
    Key(static_cast<WORD>(vk), true);
    if (shift & ssShift) Key(VK_SHIFT, true);
    Pump();
  }
  void ClickButton(TButton* button) override {
    HWND hwnd = WindowHandle(button);
    RECT r;
    GetClientRect(hwnd, &r);
    // A client rectangle starts at 0, 0, so half of right and bottom is the centre: (32, 12) for
    // 65 by 25.
    SendClick(hwnd, POINT{r.right / 2, r.bottom / 2});
    // A themed button under the pointer keeps a hover timer going.
    Pump(200, 200);
    SetCursorPos(0, 0);
    Pump();
  }
  TControl* Focused() override {
    // GetFocus knows only windows of the calling thread. Focus on none of the form's controls
    // gives null.
    HWND focus = GetFocus();
    for (TControl* c : form_->Controls())
      if (WindowHandle(c) == focus) return c;
    return nullptr;
  }

 private:
  std::unique_ptr<Win32Backend> backend_;
  std::unique_ptr<TApplication> app_;
  ContractForm* form_ = nullptr;
};

TEST(ToolkitContract, Win32Backend) {
  Win32Driver driver;
  RunContract(driver);
}

}  // namespace
