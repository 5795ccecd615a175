// The window layer's contract, written once and run against both backends:
// a small form whose handlers write each event into a log, as Wine's tests
// record messages, a table of cases, and per backend a driver that plays
// the user.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit.h"

class ContractForm : public TForm {
 public:
  ContractForm();

  TListView* List;
  TButton* First;   // tab order 1, made first
  TButton* Second;  // tab order 1 as well, made second
  TLabel* Note;

  // OnKeyDown takes every key (sets it to 0) while this is set.
  bool TakeKeys = true;
  // Row state changes pass the guard only while this is set.
  bool AllowState = false;
  std::vector<std::string> Log;
};

class ContractDriver {
 public:
  virtual ~ContractDriver() = default;
  // Makes the backend, the application and the form, and shows the form.
  virtual ContractForm* Start() = 0;
  virtual void Stop() = 0;
  // A key pressed and released by the user, with the modifiers held.
  virtual void PressKey(int virtualKey, TShiftState shift = 0) = 0;
  virtual void ClickButton(TButton* button) = 0;
  virtual TControl* Focused() = 0;
};

struct ContractCase {
  const char* name;
  std::function<void(ContractDriver&, ContractForm&)> act;
  // The events after the start, in order.
  std::vector<std::string> log;
  // Where the focus is afterwards.
  std::function<TControl*(ContractForm&)> focus;
};

const std::vector<ContractCase>& ContractCases();

// Starts a form for each case, checks the start-up events, acts and
// checks the log, the focus and the selection (gtest expectations).
void RunContract(ContractDriver& driver);
