// The parts of a path, one rule for every shape a player's path takes, in
// narrow (file_io's UTF-8) and wide (Win32) text alike.
#include "paths.h"

#include <gtest/gtest.h>

namespace {

// Widens char by char, which is right for ASCII only, so the tables must stay ASCII.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A root keeps its separator, because "C:" and "C:\" are different folders: the first is the
// current folder on that drive. Elsewhere the separators before the name are dropped, doubled ones
// included, and a path without a folder gives ".".
TEST(Paths, TheFolderAndTheNameOfEachShape) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\Games\\QV4\\qv4.exe", "C:\\Games\\QV4", "qv4.exe"},
      {"C:/Games/QV4/qv4.exe", "C:/Games/QV4", "qv4.exe"},
      {"C:\\Games\\QV4\\", "C:\\Games\\QV4", ""},
      {"C:\\Games\\\\qv4.exe", "C:\\Games", "qv4.exe"},
      {"C:\\qv4.exe", "C:\\", "qv4.exe"},
      {"C:\\", "C:\\", ""},
      {"C:qv4.exe", "C:", "qv4.exe"},
      {"C:", "C:", ""},
      {"\\\\server\\share\\QV4\\qv4.exe", "\\\\server\\share\\QV4", "qv4.exe"},
      {"\\\\server\\share\\qv4.exe", "\\\\server\\share\\", "qv4.exe"},
      {"\\\\server\\share", "\\\\server\\share", ""},
      {"\\\\?\\C:\\qv4.ini", "\\\\?\\C:\\", "qv4.ini"},
      {"\\qv4.exe", "\\", "qv4.exe"},
      {"/tmp/qv4/qv4.ini", "/tmp/qv4", "qv4.ini"},
      {"/qv4.ini", "/", "qv4.ini"},
      {"QV4\\qv4.exe", "QV4", "qv4.exe"},
      {"qv4.exe", ".", "qv4.exe"},
      {"", ".", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paths::FolderOf(std::string(c.path)), c.folder);
    EXPECT_EQ(paths::NameOf(std::string(c.path)), c.name);
    EXPECT_EQ(paths::FolderOf(Wide(c.path)), Wide(c.folder));
    EXPECT_EQ(paths::NameOf(Wide(c.path)), Wide(c.name));
  }
}

TEST(Paths, ANameJoinsAFolderOfEachShapeWithOneSeparator) {
  // "." has no separator to imitate, so the answer shows which one Joined falls back on.
  const char* const sep = paths::Joined(std::string("."), "x") == ".\\x" ? "\\" : "/";
  struct Case {
    const char* folder;
    std::string path;
  };
  // The folder's own style decides on either platform: "/tmp/qv4" gets a slash, "C:\Games\QV4" a
  // backslash. "C:" and "" get none, since one would turn them into a root.
  const Case cases[] = {
      {"C:\\Games\\QV4", "C:\\Games\\QV4\\qv4.ini"},
      {"C:\\Games\\QV4\\", "C:\\Games\\QV4\\qv4.ini"},
      {"C:\\", "C:\\qv4.ini"},
      {"C:", "C:qv4.ini"},
      {"\\\\server\\share", "\\\\server\\share\\qv4.ini"},
      {"/tmp/qv4", "/tmp/qv4/qv4.ini"},
      {"/tmp/qv4/", "/tmp/qv4/qv4.ini"},
      {"/", "/qv4.ini"},
      // No separator to follow: the platform's.
      {"QV4", std::string("QV4") + sep + "qv4.ini"},
      {"", "qv4.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(paths::Joined(c.folder, "qv4.ini"), c.path);
    EXPECT_EQ(paths::Joined(Wide(c.folder), L"qv4.ini"), Wide(c.path));
  }
#ifdef _WIN32
  // The expected separator came from Joined itself, so the rows alone would accept either; this
  // ties it to the platform.
  EXPECT_STREQ(sep, "\\");
#else
  EXPECT_STREQ(sep, "/");
#endif
}

}  // namespace
