/*
 * Carries the key map between the settings file and KeyMap; a key without an entry maps to itself.
 */
#include "key_map.h"

#include "kit_files.h"
#include "paths.h"
#include "settings_file.h"

KeyTable<uint8_t> KeyMap;
bool KeyMapValid = false;
std::string AppPath;

const char* const kControlsSection = "Controls";

std::string KeyValueName(int code) { return "Key" + std::to_string(code); }

void LoadKeyMap(KeyMapRows& rows) {
  SettingsFile ini(paths::Joined(AppPath, kit_files::kSettings));
  for (int k = 1; k <= kLastKeyCode; ++k) {
    // Only the low 8 bits of the stored number count.
    KeyMap[k] = static_cast<uint8_t>(ini.ReadNumber(kControlsSection, KeyValueName(k), k));
    // The row step reads KeyMap[k], so the entry is stored first.
    rows.RowStep(static_cast<uint8_t>(k));
  }
  rows.PromptRowStep();
  // Set last, so a first load that throws leaves it false and OK refuses to save.
  KeyMapValid = true;
}

void SaveKeyMap() {
  SettingsFile ini(paths::Joined(AppPath, kit_files::kSettings));
  for (int k = 1; k <= kLastKeyCode; ++k) {
    // Removing the entry, not just skipping it, undoes a remap saved earlier.
    if (KeyMap[k] == k) ini.RemoveKey(kControlsSection, KeyValueName(k));
    else ini.WriteNumber(kControlsSection, KeyValueName(k), KeyMap[k]);
  }
  ini.Release();
}

void ResetKeyMap() {
  KeyMap.Fill(0);
  KeyMapValid = false;
  AppPath.clear();
}
