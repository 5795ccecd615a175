#include "key_map.h"

#include "Unit1.h"
#include "settings_file.h"

KeyTable<uint8_t> KeyMap;
bool KeyMapValid = false;
KeyTable<int16_t> RowIndex(-1);
uint8_t CaptureKey = 0;
std::string PressKeyText = "<press a key>";
std::string AppPath;

const char* const kControlsSection = "Controls";
const char* const kSettingsFileName = "qv4.ini";

std::string KeyValueName(int code) { return "Key" + std::to_string(code); }

void LoadKeyMap() {
  SettingsFile ini(AppPath + kSettingsFileName);
  for (int k = 1; k <= 255; ++k) {
    // Only the low 8 bits of the stored number count.
    KeyMap[k] = static_cast<uint8_t>(ini.ReadNumber(kControlsSection, KeyValueName(k), k));
    Form1->RowStep(static_cast<uint8_t>(k));
  }
  Form1->PromptRowStep();
  KeyMapValid = true;
}

void SaveKeyMap() {
  SettingsFile ini(AppPath + kSettingsFileName);
  for (int k = 1; k <= 255; ++k) {
    if (KeyMap[k] == k)
      ini.RemoveKey(kControlsSection, KeyValueName(k));
    else
      ini.WriteNumber(kControlsSection, KeyValueName(k), KeyMap[k]);
  }
  ini.Release();
}

void ResetEditorState() {
  KeyMap.Fill(0);
  KeyMapValid = false;
  RowIndex.Fill(-1);
  CaptureKey = 0;
  PressKeyText = "<press a key>";
  AppPath.clear();
}
