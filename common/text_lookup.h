// The texts a player sees, replaceable by translators: a program looks up
// each of its texts by key in a section of its own, first in qv4.ini, then
// in the language file qv4lang.ini, both in one folder. A text that neither
// file holds keeps its built-in (English) value, which goes into
// qv4lang.ini as a template to translate. The editor ([QV4Controls]) and
// the launcher ([QV4Launcher]) share this.
#pragma once

#include <string>

#include "settings_file.h"

class TextLookup {
 public:
  // The files in `folder` (paths::Joined: a separator at its end or not),
  // UTF-8 as file paths are. Nothing is read yet.
  TextLookup(const std::string& folder, std::string section);

  // Whether qv4.ini or qv4lang.ini holds `key` (qv4.ini first); its value
  // in *value. An empty value, or one that looks like a default, counts.
  bool Find(const char* key, std::string* value);
  // Adds `key` with its built-in text to the template in qv4lang.ini.
  // Throws EIniFileException "Unable to write to <qv4lang.ini>" when that
  // file cannot be written.
  void AddToTemplate(const char* key, const std::string& built_in);
  // The text of `key`: what Find finds, else `built_in`, which is then
  // added to the template (and may throw, as AddToTemplate does).
  std::string Text(const char* key, const std::string& built_in);

  // Writes the template's additions, all at once (see SettingsFile).
  void Release();

 private:
  std::string section_;
  SettingsFile lang_, ini_;
};
