// The window's texts, replaceable from section "QV4Controls" of qv4.ini or
// of the language file qv4lang.ini. A text that neither file holds is
// written into qv4lang.ini as a template for translators.
#include <string>

#include "Unit1.h"
#include "key_map.h"
#include "settings_file.h"

namespace {
const char* const kCaptionSection = "QV4Controls";
const char* const kLanguageFileName = "qv4lang.ini";
}  // namespace

void TForm1::LoadCaptions() {
  SettingsFile lang(AppPath + kLanguageFileName);
  SettingsFile ini(AppPath + kSettingsFileName);

  auto Translate = [&](const char* key, const std::string& builtIn) -> std::string {
    for (SettingsFile* file : {&ini, &lang}) {
      // Two reads with different defaults tell a missing key from one that
      // holds the first default.
      std::string value = file->ReadText(kCaptionSection, key, "_");
      if (value != "_") return value;
      if (file->ReadText(kCaptionSection, key, "1") != "1") return value;
    }
    lang.WriteText(kCaptionSection, key, builtIn);
    return builtIn;
  };

  SetCaption(Translate("Title", Caption()));
  Application->SetTitle(Translate("AppTitle", Application->Title()));
  PressKeyText = Translate("PressKey", PressKeyText);
  Button1->SetCaption(Translate("ButtonOk", Button1->Caption()));
  Button2->SetCaption(Translate("ButtonCancel", Button2->Caption()));
  Label1->SetCaption(Translate("LabelNote", Label1->Caption()));
  ListView1->SetColumnCaption(0, Translate("OldKey", ListView1->ColumnCaption(0)));
  ListView1->SetColumnCaption(1, Translate("NewKey", ListView1->ColumnCaption(1)));

  lang.Release();
  ini.Release();
}
