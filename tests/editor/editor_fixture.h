// An editor run on the in-memory backend, in a throwaway program folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "headless/headless.h"
#include "key_map.h"
#include "key_text.h"
#include "test_files.h"

class EditorTest : public testing::Test {
 protected:
  ~EditorTest() override;

  // Program folder files, before Start().
  void WriteIni(const std::string& text) { WriteBytes(Ini(), text); }
  void WriteLang(const std::string& text) { WriteBytes(Lang(), text); }
  std::string Ini() const { return dir.File("qv4.ini"); }
  std::string Lang() const { return dir.File("qv4lang.ini"); }

  // Makes the window as the program does, then shows it.
  void Start();

  // The user's side.
  void Press(int vk, TShiftState shift = 0) { backend->PressKey(vk, shift); }
  void PressKeys(const std::vector<int>& keys) {
    for (int k : keys) Press(k);
  }

  // The list as (old key, new key) texts; the prompt row has no second.
  std::vector<std::vector<std::string>> Rows() const;
  int SelectedRow() const;
  // The list's invariants: rows match KeyMap and the capture state, row
  // positions match RowIndex, the prompt row is last exactly in Idle, and
  // the selection marks the row being worked on.
  void ExpectConsistent() const;

  // A key row as the list shows it.
  static std::vector<std::string> Row(int key, int target) {
    return {KeyText(key), KeyText(target)};
  }
  static std::vector<std::string> CapturingRow(int key) { return {KeyText(key), PressKeyText}; }
  static std::vector<std::string> PromptRow() { return {PressKeyText}; }

  TempDir dir;
  std::unique_ptr<HeadlessBackend> backend;
  std::unique_ptr<TApplication> app;
};
