// Program entry of the key-remapping editor.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "Unit1.h"
#include "key_map.h"
#include "text_encoding.h"
#include "win32/win32_backend.h"

namespace {

// The folder of the running program, with its trailing separator, in
// UTF-8 as file paths are: a folder named outside the code page is found.
std::string ProgramFolder() {
  // Grow the buffer until the whole path fits: a cut path would name
  // another folder.
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD n = 0;
  for (;;) {
    n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size() || buffer.size() >= 32768) break;
    buffer.resize(buffer.size() * 2);
  }
  const std::wstring_view path(buffer.data(), n);
  const size_t cut = path.find_last_of(L"\\:");
  if (cut == std::wstring_view::npos) return std::string();
  return text_encoding::Utf16ToUtf8(
      std::string_view(reinterpret_cast<const char*>(path.data()), (cut + 1) * sizeof(wchar_t)));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  AppPath = ProgramFolder();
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
