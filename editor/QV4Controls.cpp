// Program entry of the key-remapping editor.
#include <windows.h>

#include <exception>
#include <string>

#include "Unit1.h"
#include "key_map.h"
#include "paths.h"
#include "text_encoding.h"
#include "win32/win32_backend.h"
#include "win32_helpers.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The program's path cut after its folder's separator, whole however long
  // (a cut path would name another folder), in UTF-8 as file paths are: a
  // folder named outside the code page is found.
  const std::wstring program = win32::ProgramPath();
  AppPath = text_encoding::WideToUtf8(program.substr(0, paths::NameStart<wchar_t>(program)));
  int code = 0;
  {
    Win32Backend backend(kAppWindowClassName);
    TApplication application;
    try {
      Application->Initialize();
      Application->CreateForm(Form1);
      Application->Run();
    } catch (const std::exception& e) {
      // Only a window that cannot be made ends up here.
      Application->ShowException(e);
      code = 1;
    }
  }
  Form1 = nullptr;
  // The editor's own data: the prompt text first, the program folder last.
  std::string().swap(PressKeyText);
  std::string().swap(AppPath);
  return code;
}
