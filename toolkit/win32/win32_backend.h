// The window layer on Win32 and the common controls: a top-level window
// with a SysListView32, push buttons, check boxes and a static label, and the hidden
// application window that carries the application title. The peers of the
// controls are in win32_peers.h and a file per kind.
#pragma once

#include <windows.h>

#include <string>

#include "backend.h"

// A canvas over a device context. Colours are system colours by role.
class DCCanvas : public TCanvas {
 public:
  explicit DCCanvas(HDC dc) : dc_(dc) {}
  void FillRect(const TRect& r) override;
  void TextRect(const TRect& r, int x, int y, const std::string& text) override;
  void DrawTextRight(const TRect& r, const std::string& text) override;

 private:
  void ApplyColours();
  HDC dc_;
};

class Win32Backend : public TBackend {
 public:
  // `appWindowClass`: the class of the hidden application window, the
  // program's own.
  explicit Win32Backend(const char* appWindowClass);
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  void SetAppTitle(const std::string& title) override;
  void CreateWindows(TForm* form, const TCreateParams& params) override;
  std::unique_ptr<TControlPeer> MakeListView(TListView* list) override;
  std::unique_ptr<TControlPeer> MakeButton(TButton* button) override;
  std::unique_ptr<TControlPeer> MakeLabel(TLabel* label) override;
  std::unique_ptr<TControlPeer> MakeCheckBox(TCheckBox* box) override;
  void Run(TForm* mainForm) override;
  void ShowErrorBox(const std::string& title, const std::string& text) override;
  bool KeyHeld(int virtualKey) const override;

  // Serves events, as Run does, until `object` is signalled (a process has
  // ended); false when the loop was told to quit meanwhile, whose quit is
  // then left for Run.
  bool ServeUntilSignalled(HANDLE object);

  // What Run does before it serves events: shows the application window and
  // the form and makes the form the active window. Tests pump themselves.
  void Show(TForm* form);

  // The window that owns the main form; its text is the application title.
  HWND AppWindow() const { return appWnd_; }
  // Pixels per inch of the system; a window follows the DPI of its monitor.
  int Dpi() const { return dpi_; }

  // Moves the focus to the next control of the form in tab order, or the
  // previous one.
  void Navigate(TForm* form, HWND from, bool backwards);

 private:
  friend class Win32Form;
  void EnsureAppWindow();
  static LRESULT CALLBACK AppWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  std::string appClass_;
  HWND appWnd_ = nullptr;
  int dpi_ = 96;
  std::string appTitle_;
  TForm* running_ = nullptr;  // the form whose closing ends Run
};

// The window of a control or form made by the Win32 backend; null before
// the window exists and after it is gone.
HWND WindowHandle(const TControl* control);
