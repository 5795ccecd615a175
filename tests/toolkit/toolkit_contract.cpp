/*
 * Builds one small form whose handlers append to Log, and a table of cases that each backend's
 * driver is put through. A case acts through the driver, then RunContract compares the log, the
 * focus and the row selection with what the case expects. Each case needs a new form from Start,
 * because the start-up events are compared with the whole log and a case may change the form's
 * flags.
 */
#include "toolkit_contract.h"

#include <gtest/gtest.h>

#include "key_codes.h"

ContractForm::ContractForm() {
  SetCaption("Contract");
  DesignClientWidth = 240;
  DesignClientHeight = 200;
  List = new TListView(this);
  List->Left = 8, List->Top = 8, List->Width = 224, List->Height = 150;
  List->Anchors = akLeft | akTop | akRight | akBottom;
  List->TabOrder = 0;
  List->Columns = {{"One", 100}, {"Two", 100}};
  First = new TButton(this);
  First->Left = 8, First->Top = 166, First->Width = 65, First->Height = 25;
  First->TabOrder = 1;
  First->SetCaption("First");
  Second = new TButton(this);
  Second->Left = 80, Second->Top = 166, Second->Width = 65, Second->Height = 25;
  // The tie with First is part of the contract: TabList sorts stably, so the control made first
  // comes first.
  Second->TabOrder = 1;
  Second->SetCaption("Second");
  Note = new TLabel(this);
  Note->Left = 152, Note->Top = 170, Note->Width = 80, Note->Height = 13;
  Note->SetCaption("Note");

  OnCreate = [this](TObject*) {
    Log.push_back("create");
    for (const char* caption : {"a", "b", "c"}) List->Add()->SetCaption(caption);
    // The guard refuses state changes while AllowState is false. Without raising it here row 0
    // would stay unselected, and the selection check after each case would fail.
    AllowState = true;
    List->Item(0)->SetSelected(true);
    AllowState = false;
  };
  List->OnResize = [this](TObject*) { Log.push_back("resize"); };
  List->OnChanging = [this](TObject*, TListItem*, TItemChange change, bool& allow) {
    // Text changes keep the incoming value of allow, so captions can be set while the selection is
    // locked.
    if (change == ctState) allow = AllowState;
  };
  List->OnExit = [this](TObject*) { Log.push_back("exit"); };
  List->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
    Log.push_back("keydown " + std::to_string(key));
    // The log is written first, so it holds the code the user pressed. Zero tells the backend to
    // skip its own handling of the key.
    if (TakeKeys) key = 0;
  };
  First->OnClick = [this](TObject*) { Log.push_back("click first"); };
  Second->OnClick = [this](TObject*) { Log.push_back("click second"); };
}

const std::vector<ContractCase>& ContractCases() {
  using L = std::vector<std::string>;
  static const std::vector<ContractCase> cases = {
      {"a key in the list goes to OnKeyDown",
       [](ContractDriver& d, ContractForm&) { d.PressKey('A'); }, L{"keydown 65"},
       [](ContractForm& f) { return f.List; }},
      {"a key left to the list moves the selection only through the guard",
       [](ContractDriver& d, ContractForm& f) {
         // Down aims at row 1 and C at row 2, but the guard refuses both moves, so row 0 must
         // still be selected at the end.
         f.TakeKeys = false;
         d.PressKey(kVkDown);
         d.PressKey('C');
       },
       L{"keydown 40", "keydown 67"}, [](ContractForm& f) { return f.List; }},
      {"Tab leaves the list; equal tab orders go in the order the controls were made",
       [](ContractDriver& d, ContractForm&) { d.PressKey(kVkTab); }, L{"exit"},
       [](ContractForm& f) { return f.First; }},
      {"Shift+Tab leaves the list for the last in tab order; Shift itself is a key",
       [](ContractDriver& d, ContractForm&) { d.PressKey(kVkTab, ssShift); },
       L{"keydown 16", "exit"}, [](ContractForm& f) { return f.Second; }},
      {"a click on a button takes the focus from the list, then clicks",
       [](ContractDriver& d, ContractForm& f) { d.ClickButton(f.Second); },
       L{"exit", "click second"}, [](ContractForm& f) { return f.Second; }},
  };
  return cases;
}

void RunContract(ContractDriver& driver) {
  for (const ContractCase& c : ContractCases()) {
    SCOPED_TRACE(c.name);
    ContractForm* form = driver.Start();
    // The list's first sizing comes before OnCreate; the first activation
    // focuses the first control in tab order.
    EXPECT_EQ(form->Log, (std::vector<std::string>{"resize", "create"}));
    EXPECT_EQ(driver.Focused(), form->List);
    form->Log.clear();
    c.act(driver, *form);
    EXPECT_EQ(form->Log, c.log);
    EXPECT_EQ(driver.Focused(), c.focus(*form));
    // Only the program selects rows.
    EXPECT_TRUE(form->List->Item(0)->Selected());
    EXPECT_FALSE(form->List->Item(1)->Selected());
    EXPECT_FALSE(form->List->Item(2)->Selected());
    driver.Stop();
  }
}
