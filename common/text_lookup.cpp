/*
 * Looks up a program's texts in two settings files and falls back to the built-in text. Only lang_
 * is ever written to; ini_ is just read, and first, so its texts win.
 */
#include "text_lookup.h"

#include "kit_files.h"
#include "paths.h"

TextLookup::TextLookup(const std::string& folder, std::string section)
    : section_(std::move(section)),
      lang_(paths::Joined(folder, kit_files::kLanguage)),
      ini_(paths::Joined(folder, kit_files::kSettings)) {}

bool TextLookup::Find(const char* key, std::string* value) {
  for (SettingsFile* file : {&ini_, &lang_}) {
    // Two reads with different defaults tell a missing key from one that
    // holds the first default.
    *value = file->ReadText(section_, key, "_");
    if (*value != "_") return true;
    if (file->ReadText(section_, key, "1") != "1") return true;
  }
  // After a miss *value holds "_", the first default, which is why Text returns `built_in` and not
  // the value.
  return false;
}

void TextLookup::AddToTemplate(const char* key, const std::string& built_in) {
  lang_.WriteText(section_, key, built_in);
}

std::string TextLookup::Text(const char* key, const std::string& built_in) {
  std::string value;
  if (Find(key, &value)) return value;
  AddToTemplate(key, built_in);
  return built_in;
}

void TextLookup::Release() {
  lang_.Release();
  ini_.Release();
}
