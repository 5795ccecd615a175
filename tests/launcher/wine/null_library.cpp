// A library that loads and does nothing: a wrong file under the patch
// library's name.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
