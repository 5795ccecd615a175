// The two routines the game calls once patched: its window procedure and
// its ScreenToClient. C names, so the 32-bit build shows them with their
// stdcall argument sizes.
#pragma once

#include <windows.h>

extern "C" {
LRESULT CALLBACK ScaledWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ScaledScreenToClient(HWND window, LPPOINT point);
}
