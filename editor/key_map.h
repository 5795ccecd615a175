// The key map and its stored form: section "Controls" of qv4.ini, keys
// Key1..Key255. The list that shows the map is built by whoever loads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The highest virtual-key code; codes run from 1 to it, and 0 names no key.
constexpr int kLastKeyCode = 255;

// A table with one entry for each key code 1 to kLastKeyCode; there is no
// entry 0.
template <class T>
class KeyTable {
 public:
  KeyTable() = default;
  explicit KeyTable(const T& value) { entries_.fill(value); }
  T& operator[](int code) { return entries_.at(static_cast<size_t>(code - 1)); }
  const T& operator[](int code) const { return entries_.at(static_cast<size_t>(code - 1)); }
  void Fill(const T& value) { entries_.fill(value); }

 private:
  std::array<T, kLastKeyCode> entries_{};
};

// KeyMap[k] is the code key k acts as; k itself when it is not remapped.
extern KeyTable<uint8_t> KeyMap;
// Whether KeyMap holds a map: loaded at start-up, or reset by Clear.
extern bool KeyMapValid;
// The program's folder with its separator (UTF-8), where its qv4.ini and
// qv4lang.ini lie.
extern std::string AppPath;

extern const char* const kControlsSection;

// "Key" followed by the code in decimal.
std::string KeyValueName(int code);

// What builds the list while the map is read: a row step right after each
// key has been read, the prompt-row step after the last.
class KeyMapRows {
 public:
  virtual void RowStep(uint8_t Key) = 0;
  virtual void PromptRowStep() = 0;

 protected:
  ~KeyMapRows() = default;
};

// Fills KeyMap from qv4.ini and, key by key, has `rows` build the list.
void LoadKeyMap(KeyMapRows& rows);
// Writes KeyMap to qv4.ini: an entry for each remapped key, none for the
// others. Throws EIniFileException when the file cannot be written.
void SaveKeyMap();

// The map and the program folder back to their start values.
void ResetKeyMap();
