// The key map and the rest of the editor's program-wide state, with the
// stored form of the map: section "Controls" of qv4.ini, keys Key1..Key255.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// A table with one entry for each key code 1 to 255; there is no entry 0.
template <class T>
class KeyTable {
 public:
  KeyTable() = default;
  explicit KeyTable(const T& value) { entries_.fill(value); }
  T& operator[](int code) { return entries_.at(static_cast<size_t>(code - 1)); }
  const T& operator[](int code) const { return entries_.at(static_cast<size_t>(code - 1)); }
  void Fill(const T& value) { entries_.fill(value); }

 private:
  std::array<T, 255> entries_{};
};

// KeyMap[k] is the code key k acts as; k itself when it is not remapped.
extern KeyTable<uint8_t> KeyMap;
// Whether KeyMap holds a map: loaded at start-up, or reset by Clear.
extern bool KeyMapValid;
// The 0-based position of key k's row in the list, -1 when it has none.
extern KeyTable<int16_t> RowIndex;
// The key whose new value is being captured; 0 when none is.
extern uint8_t CaptureKey;
// The prompt text, "<press a key>" unless a caption replaces it.
extern std::string PressKeyText;
// The program's folder with its trailing separator.
extern std::string AppPath;

extern const char* const kControlsSection;
extern const char* const kSettingsFileName;

// "Key" followed by the code in decimal.
std::string KeyValueName(int code);

// Fills KeyMap from qv4.ini and, key by key, builds the list of Form1.
void LoadKeyMap();
// Writes KeyMap to qv4.ini: an entry for each remapped key, none for the
// others. Throws EIniFileException when the file cannot be written.
void SaveKeyMap();

// Back to the values the program starts with (tests make many "runs").
void ResetEditorState();
