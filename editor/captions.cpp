// The window's texts, replaceable from section "QV4Controls" of qv4.ini or
// of the language file qv4lang.ini (see text_lookup.h). A text that neither
// file holds is written into qv4lang.ini as a template for translators.
#include <string>

#include "Unit1.h"
#include "key_map.h"
#include "text_lookup.h"

namespace {
const char* const kCaptionSection = "QV4Controls";
}  // namespace

void TForm1::LoadCaptions() {
  TextLookup texts(AppPath, kCaptionSection);
  auto Translate = [&](const char* key, const std::string& builtIn) {
    return texts.Text(key, builtIn);
  };

  SetCaption(Translate("Title", Caption()));
  Application->SetTitle(Translate("AppTitle", Application->Title()));
  PressKeyText = Translate("PressKey", PressKeyText);
  Button1->SetCaption(Translate("ButtonOk", Button1->Caption()));
  Button2->SetCaption(Translate("ButtonCancel", Button2->Caption()));
  Label1->SetCaption(Translate("LabelNote", Label1->Caption()));
  ListView1->SetColumnCaption(0, Translate("OldKey", ListView1->ColumnCaption(0)));
  ListView1->SetColumnCaption(1, Translate("NewKey", ListView1->ColumnCaption(1)));

  texts.Release();
}
