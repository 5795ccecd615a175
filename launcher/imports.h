// The DLLs a program file names in its import directory: what Windows
// loads with it before any of its code runs.
#pragma once

#include <string>
#include <vector>

#include "pe_headers.h"

// In the order of the file; empty for a file that is no PE image or has no
// imports. Reads the headers, the import directory and the names only.
std::vector<std::string> ImportedDlls(const pe::ReadAt& read);

// Whether a DLL of that name is one of the system's API sets
// ("api-ms-win-...", "ext-ms-..."), which no folder holds as a file.
bool IsApiSet(const std::string& name);

#ifdef _WIN32
// The first DLL that the game, or a DLL of its own folder that it loads,
// imports and that lies neither in the game's folder, nor in the system's
// folders, nor on PATH: where Windows looks for it. Empty when each is
// found (the cause then lies elsewhere).
std::wstring MissingDll(const std::wstring& game);
#endif
