// The key editor, started from the size window: the copy in the game's
// folder, which keeps its map in the qv4.ini beside it, the one the game
// reads.
#pragma once

#include <windows.h>

#include <string>

// The editor's full path in `folder` when a file of its name lies there;
// empty otherwise.
std::wstring EditorIn(const std::wstring& folder);

// Starts the editor at `path` with `folder` as its current folder and
// returns its process; nullptr when Windows did not start it, with the
// player's sentence for why in `refused`. *again says that a start Wine
// refused in passing was made again (win32::StartProcess).
HANDLE StartEditor(const std::wstring& path, const std::wstring& folder, std::wstring* refused,
                   bool* again);
