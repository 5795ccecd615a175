// The floor of the editor's start-up benchmark as a program of its own: the
// editor's window and controls (same_window.h), shown, serving events; built
// with SAME_WINDOW_ROWS, the same window with its icon and the editor's rows.
#include "same_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef SAME_WINDOW_ROWS
  const SameWindow made = MakeSameWindow(instance, true);
  FillSameWindow(made);
#else
  const SameWindow made = MakeSameWindow(instance);
#endif
  ShowSameWindow(made);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DeleteObject(made.font);
  return 0;
}
