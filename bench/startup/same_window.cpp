// The floor of the editor's start-up benchmark as a program of its own: the
// editor's window and controls (same_window.h), shown, serving events.
#include "same_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const SameWindow made = MakeSameWindow(instance);
  ShowSameWindow(made);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DeleteObject(made.font);
  return 0;
}
