/*
 * Hands each loader notification to the installer, which patches only on attach.
 */
#include "installer.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return HandleLoaderNotification(reason, ProcessEnvironment()) ? TRUE : FALSE;
}
