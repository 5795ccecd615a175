// A form's teardown as a backend sees it. On Win32 a control's window sends
// its parent last notifications while it is destroyed (a list view its
// LVN_DELETEALLITEMS and LVN_DELETEITEMs), and the form's peer looks the
// sender up among the form's controls: every control that walk reaches must
// still be alive. Here each peer makes that walk as it goes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend.h"

namespace {

std::set<const TControl*>* g_alive = nullptr;

template <class Control>
class Tracked : public Control {
 public:
  explicit Tracked(TForm* owner) : Control(owner) { g_alive->insert(this); }
  ~Tracked() override { g_alive->erase(this); }
};

// What a walk of the form's controls met that it must not: a control
// deleted already or being deleted (the one whose peer goes).
std::vector<std::string>* g_faults = nullptr;

class WalkingPeer : public virtual TControlPeer {
 public:
  explicit WalkingPeer(TControl* control) : control_(control) {}
  ~WalkingPeer() override {
    TForm* form = control_->Owner();
    if (!form) return;
    // Only the address is looked up: reading the control is the fault.
    for (TControl* c : form->Controls())
      if (!g_alive->count(c))
        g_faults->push_back(control_->Caption() + "'s teardown met a deleted control");
  }
  void SetText(const std::string&) override {}
  void SetBounds(const TRect&) override {}
  void SetFocus() override {}
  bool Focused() const override { return false; }

 private:
  TControl* control_;
};

class WalkingFormPeer : public WalkingPeer, public TFormPeer {
 public:
  using WalkingPeer::WalkingPeer;
  int ClientWidth() const override { return 200; }
  int ClientHeight() const override { return 100; }
  int WindowWidth() const override { return 200; }
  int WindowHeight() const override { return 100; }
  void SetMinWindowSize(int, int) override {}
  int Dpi() const override { return 96; }
  void Close() override {}
  void SetEnabled(bool) override {}
  bool Enabled() const override { return true; }
  void BringToFront() override {}
};

class WalkingBackend : public TBackend {
 public:
  WalkingBackend() { SetBackend(this); }
  ~WalkingBackend() override { SetBackend(nullptr); }
  void SetAppTitle(const std::string&) override {}
  void CreateWindows(TForm* form, const TCreateParams&) override {
    form->AttachPeer(std::make_unique<WalkingFormPeer>(form));
    for (TControl* c : form->Controls()) c->AttachPeer(c->MakePeer(*this));
  }
  std::unique_ptr<TControlPeer> MakeListView(TListView* list) override { return Make(list); }
  std::unique_ptr<TControlPeer> MakeButton(TButton* button) override { return Make(button); }
  std::unique_ptr<TControlPeer> MakeLabel(TLabel* label) override { return Make(label); }
  std::unique_ptr<TControlPeer> MakeCheckBox(TCheckBox* box) override { return Make(box); }
  void Run(TForm*) override {}
  void ShowErrorBox(const std::string&, const std::string&) override {}
  bool KeyHeld(int) const override { return false; }

 private:
  static std::unique_ptr<TControlPeer> Make(TControl* c) {
    return std::make_unique<WalkingPeer>(c);
  }
};

// The editor's and the size window's order: a label, the list, buttons.
class TeardownForm : public TForm {
 public:
  TeardownForm() {
    (new Tracked<TLabel>(this))->SetCaption("label");
    (new Tracked<TListView>(this))->SetCaption("list");
    (new Tracked<TButton>(this))->SetCaption("first button");
    (new Tracked<TButton>(this))->SetCaption("second button");
  }
};

TEST(FormTeardown, APeerThatGoesMeetsOnlyLiveControlsAmongTheForms) {
  std::set<const TControl*> alive;
  std::vector<std::string> faults;
  g_alive = &alive;
  g_faults = &faults;
  {
    WalkingBackend backend;
    TApplication app;
    TeardownForm* form = nullptr;
    app.CreateForm(form);
    ASSERT_EQ(alive.size(), 4u);
  }
  EXPECT_TRUE(alive.empty());
  EXPECT_EQ(faults, std::vector<std::string>{});
  g_alive = nullptr;
  g_faults = nullptr;
}

}  // namespace
