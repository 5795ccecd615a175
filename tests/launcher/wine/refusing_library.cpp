// A DLL whose entry refuses the load: a library under the patch library's
// name whose headers pass the launcher's check, yet the game cannot load.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
