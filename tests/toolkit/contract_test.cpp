// The window layer's contract on the in-memory backend.
#include <gtest/gtest.h>

#include <memory>

#include "headless/headless.h"
#include "key_codes.h"
#include "toolkit_contract.h"

namespace {

class HeadlessDriver : public ContractDriver {
 public:
  ContractForm* Start() override {
    backend_ = std::make_unique<HeadlessBackend>();
    app_ = std::make_unique<TApplication>();
    ContractForm* form = nullptr;
    app_->CreateForm(form);
    app_->Run();
    return form;
  }
  void Stop() override {
    app_.reset();
    backend_.reset();
  }
  // As on a real keyboard, a modifier is a key of its own, pressed first.
  void PressKey(int vk, TShiftState shift) override {
    if (shift & ssShift) backend_->PressKey(kVkShift, ssShift);
    backend_->PressKey(vk, shift);
  }
  void ClickButton(TButton* button) override { backend_->ClickButton(button); }
  TControl* Focused() override { return backend_->FocusedControl(); }

 private:
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<TApplication> app_;
};

TEST(ToolkitContract, InMemoryBackend) {
  HeadlessDriver driver;
  RunContract(driver);
}

}  // namespace
