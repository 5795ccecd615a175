// The launcher and the editor name the same qv4.ini in a folder whose name
// Windows allows but UTF-16 cannot pair (a lone surrogate): each turns its
// wide folder into a UTF-8 path, and file_io and the library's read turn it
// back. The launcher's size window writes the size, the editor its keys,
// and each reads back what both wrote, from the one file.
#include <gtest/gtest.h>

#include <vector>

#include "file_io.h"
#include "file_names.h"
#include "headless_size_form.h"
#include "key_codes.h"
#include "key_map.h"
#include "kit_files.h"
#include "paths.h"
#include "test_files.h"
#include "text_encoding.h"
#include "window_settings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The folder's entries, wide, as a player's program finds them.
std::vector<std::wstring> Entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
#ifdef _WIN32
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(paths::Joined(folder, L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
#else
  if (DIR* dir = opendir(text_encoding::WideToUtf8(folder).c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(text_encoding::Utf8ToWide(name));
    }
    closedir(dir);
  }
#endif
  return names;
}

bool MakeFolderW(const std::wstring& folder) {
#ifdef _WIN32
  return CreateDirectoryW(folder.c_str(), nullptr) != 0;
#else
  return mkdir(text_encoding::WideToUtf8(folder).c_str(), 0777) == 0;
#endif
}

void RemoveFolderW(const std::wstring& folder, const std::wstring& file) {
#ifdef _WIN32
  DeleteFileW(paths::Joined(folder, file).c_str());
  RemoveDirectoryW(folder.c_str());
#else
  unlink(text_encoding::WideToUtf8(paths::Joined(folder, file)).c_str());
  rmdir(text_encoding::WideToUtf8(folder).c_str());
#endif
}

class NoRows : public KeyMapRows {
 public:
  void RowStep(uint8_t) override {}
  void PromptRowStep() override {}
};

// Wine makes no file name that UTF-8 cannot hold (it keeps names as UTF-8
// on the Unix side), so there the name outside any code page is made alone.
bool UnderWine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// The launcher's size window and the editor's keys, each written and read
// back by both, in `folder`.
void ShareTheFileIn(const std::wstring& folder) {
  const std::wstring settings_name = text_encoding::Utf8ToWide(kit_files::kSettings);

  // The launcher: the game's folder to a path once, the size window's Start.
  const std::string settings = SettingsFileIn(text_encoding::WideToUtf8(folder));
  WindowSize chosen{};
  {
    HeadlessSizeForm window(SizeFormInputs{{{1920, 1080}, {1920, 1080}},
                                           window_settings::Read(settings.c_str()),
                                           settings,
                                           file_io::ShownPath(settings)});
    window.backend.PressKey(kVkDown);
    window.backend.PressKey(kVkReturn);
    ASSERT_TRUE(window.form->Started());
    EXPECT_TRUE(window.backend.errorBoxes.empty());
    chosen = window.form->Chosen().mode.size;
  }

  // The editor: its program's folder, its keys read, one changed, saved.
  AppPath = text_encoding::WideToUtf8(
      paths::FolderOf(paths::Joined(folder, text_encoding::Utf8ToWide(kit_files::kEditor))));
  NoRows rows;
  LoadKeyMap(rows);
  KeyMap['A'] = 'B';
  SaveKeyMap();
  ResetKeyMap();

  // Each reads what both wrote, the library's allocation-free read included.
  const window_settings::SizeKeys size = window_settings::Read(settings.c_str());
  EXPECT_EQ(size.Width(), chosen.width);
  EXPECT_EQ(size.Height(), chosen.height);
  AppPath = text_encoding::WideToUtf8(folder);
  LoadKeyMap(rows);
  EXPECT_EQ(KeyMap['A'], 'B');
  ResetKeyMap();
  EXPECT_EQ(Entries(folder), std::vector<std::wstring>{settings_name});

  RemoveFolderW(folder, settings_name);
  EXPECT_TRUE(Entries(folder).empty());
}

TEST(OneSettingsFile, TheLauncherAndTheEditorShareItInAFolderNamedOutsideAnyCodePage) {
  TempDir dir;
  const std::wstring base = text_encoding::Utf8ToWide(dir.Path());
  const std::wstring lone(1, static_cast<wchar_t>(0xD800));
  struct Case {
    const char* what;
    std::wstring name;
  };
  const Case cases[] = {
      {"a lone surrogate", L"QV4 " + lone + L" Game"},
      {"a star and Cyrillic", L"QV4 \u2605 \u0418\u0433\u0440\u0430"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring folder = paths::Joined(base, c.name);
    if (!MakeFolderW(folder)) {
      EXPECT_TRUE(UnderWine() && c.name.find(lone) != std::wstring::npos);
      continue;
    }
    ShareTheFileIn(folder);
  }
}

}  // namespace
