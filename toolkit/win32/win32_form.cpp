// The peer of a form: its top-level window, the DPI it is laid out for,
// and the messages its controls send it (commands, notifications, drawing).
#include "win32_peers.h"

#include <cstring>
#include <vector>

using win32_peers::Instance;
using win32_peers::SetClassIcons;
using win32_peers::WindowDpi;

class Win32Form : public Win32Control, public TFormPeer {
 public:
  Win32Form(Win32Backend* backend, TForm* form, int dpi)
      : Win32Control(backend, form), form_(form), dpi_(dpi) {}
  // Its window is made by Create, from the form's parameters.
  WindowArgs Args() const override { return {nullptr, 0, 0}; }
  ~Win32Form() override {
    if (backend_->running_ == form_) backend_->running_ = nullptr;
    if (hwnd_) {
      SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
      DestroyWindow(hwnd_);
      hwnd_ = nullptr;
    }
    if (font_) DeleteObject(font_);
  }

  // The font of the window and all its controls, at the window's DPI.
  HFONT Font() {
    if (!font_) font_ = MakeFont();
    return font_;
  }

  int ClientWidth() const override { return ClientRect().right; }
  int ClientHeight() const override { return ClientRect().bottom; }
  int WindowWidth() const override {
    RECT r = WindowRect();
    return r.right - r.left;
  }
  int WindowHeight() const override {
    RECT r = WindowRect();
    return r.bottom - r.top;
  }
  // Kept as the client area it leaves, at the DPI of the moment, so that it
  // follows the window to a monitor with another DPI and back exactly.
  void SetMinWindowSize(int width, int height) override {
    minClientWidth_ = width - (WindowWidth() - ClientWidth());
    minClientHeight_ = height - (WindowHeight() - ClientHeight());
    minDpi_ = dpi_;
  }
  int Dpi() const override { return dpi_; }
  int Scale(int designPixels) const { return ScalePixels(designPixels, dpi_); }
  void Close() override {
    if (hwnd_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  }
  void SetEnabled(bool enabled) override {
    if (hwnd_) EnableWindow(hwnd_, enabled);
  }
  bool Enabled() const override { return hwnd_ && IsWindowEnabled(hwnd_); }
  void BringToFront() override {
    if (hwnd_) SetForegroundWindow(hwnd_);
  }

  void Create(const TCreateParams& params, HWND owner, const char* className, DWORD style,
              DWORD exStyle) {
    RECT r{0, 0, Scale(params.Width), Scale(params.Height)};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    HWND hwnd = CreateWindowExA(exStyle, className, params.Caption.c_str(), style, x, y, w, h,
                                owner, nullptr, Instance(), this);
    if (!hwnd) throw std::runtime_error("Cannot create the main window");
    // The monitor may have another DPI than the system's: size the window
    // for it before the controls are made.
    const int dpi = static_cast<int>(WindowDpi(hwnd));
    if (dpi > 0 && dpi != dpi_) {
      dpi_ = dpi;
      const int fw = WindowWidth() - ClientWidth(), fh = WindowHeight() - ClientHeight();
      const int cw = Scale(params.Width) + fw, ch = Scale(params.Height) + fh;
      SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - cw) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - ch) / 2, cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* self = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
      self->hwnd_ = hwnd;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      self->hwnd_ = nullptr;
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    return self->FormMessage(msg, wp, lp);
  }

  bool ready = false;  // the controls exist

 private:
  RECT ClientRect() const {
    RECT r{};
    if (hwnd_) GetClientRect(hwnd_, &r);
    return r;
  }
  RECT WindowRect() const {
    RECT r{};
    if (hwnd_) GetWindowRect(hwnd_, &r);
    return r;
  }

  HFONT MakeFont() const {
    return CreateFontA(-Scale(form_->FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, form_->FontName.c_str());
  }

  // The window moved to a monitor with another DPI (or that monitor's DPI
  // changed): font, layout and minimum size follow, and the window takes
  // the rectangle the system suggests.
  void DpiChanged(int dpi, const RECT& suggested) {
    if (dpi > 0 && dpi != dpi_) {
      dpi_ = dpi;
      HFONT old = font_;
      font_ = MakeFont();
      SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      for (TControl* c : form_->Controls())
        if (HWND h = WindowHandle(c))
          SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
      if (old) DeleteObject(old);
    }
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The client area may have kept its size; the layout still changed.
    form_->ClientResized();
  }

  Win32Control* ChildPeer(HWND child) const {
    for (TControl* c : form_->Controls())
      if (auto* p = dynamic_cast<Win32Control*>(c->Peer()); p && p->hwnd() == child) return p;
    return nullptr;
  }

  HWND FirstInTabOrder() const {
    const auto order = form_->TabList();
    return order.empty() ? nullptr : WindowHandle(order.front());
  }

  LRESULT FormMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_GETMINMAXINFO: {
        if (minDpi_ == 0) return 0;
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x =
            ScalePixels(minClientWidth_, dpi_, minDpi_) + WindowWidth() - ClientWidth();
        info->ptMinTrackSize.y =
            ScalePixels(minClientHeight_, dpi_, minDpi_) + WindowHeight() - ClientHeight();
        return 0;
      }
      case WM_DPICHANGED:
        DpiChanged(LOWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return 0;
      case WM_SIZE:
        if (ready && wp != SIZE_MINIMIZED) form_->ClientResized();
        return 0;
      case WM_ACTIVATE:
        // Like a dialog, the window keeps its focused control while it is
        // inactive; the first activation focuses the first in tab order.
        if (LOWORD(wp) == WA_INACTIVE) {
          HWND focus = GetFocus();
          if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        } else if (!HIWORD(wp)) {
          HWND to = lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : FirstInTabOrder();
          if (to) ::SetFocus(to);
        }
        return 0;
      case WM_SYSCOMMAND:
        // The application window stands for the program on the taskbar:
        // minimizing the main form hides it and minimizes that window.
        if ((wp & 0xFFF0) == SC_MINIMIZE && backend_->AppWindow() &&
            GetWindow(hwnd_, GW_OWNER) == backend_->AppWindow()) {
          ShowWindow(hwnd_, SW_HIDE);
          ShowWindow(backend_->AppWindow(), SW_MINIMIZE);
          return 0;
        }
        break;
      case WM_COMMAND:
        if (lp) {
          if (Win32Control* p = ChildPeer(reinterpret_cast<HWND>(lp))) p->Command(HIWORD(wp));
          return 0;
        }
        break;
      case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        LRESULT result = 0;
        if (Win32Control* p = ChildPeer(hdr->hwndFrom); p && p->Notify(hdr, &result)) return result;
        break;
      }
      case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (Win32Control* p = ChildPeer(dis->hwndItem)) {
          p->DrawItem(dis);
          return TRUE;
        }
        break;
      }
      case WM_DESTROY:
        if (backend_->running_ == form_) PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
  }

  TForm* form_;
  int dpi_;
  HFONT font_ = nullptr;
  int minClientWidth_ = 0, minClientHeight_ = 0, minDpi_ = 0;
  HWND lastFocus_ = nullptr;
};

namespace {

// Control IDs start above IDOK and IDCANCEL, which the platform sends for
// Enter and Esc in dialogs.
constexpr int kFirstControlId = 100;

}  // namespace

void CreateWin32Form(Win32Backend* backend, TForm* form, const TCreateParams& params, HWND owner,
                     int dpi) {
  char className[sizeof params.WinClassName + 1] = {};
  std::memcpy(className, params.WinClassName, sizeof params.WinClassName);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &Win32Form::WndProc;
  wc.hInstance = Instance();
  SetClassIcons(wc);
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(form->Color + 1));
  wc.lpszClassName = className;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the window class");

  auto owned = std::make_unique<Win32Form>(backend, form, dpi);
  Win32Form* formPeer = owned.get();
  const DWORD style = params.Style ? params.Style : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  formPeer->Create(params, owner, className, style, params.ExStyle | WS_EX_CONTROLPARENT);
  form->AttachPeer(std::move(owned));
  HWND parent = formPeer->hwnd();
  HFONT font = formPeer->Font();
  SendMessageA(parent, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  int id = kFirstControlId;
  std::vector<Win32Control*> made;
  for (TControl* c : form->Controls()) {
    std::unique_ptr<TControlPeer> peer = c->MakePeer(*backend);
    auto* child = dynamic_cast<Win32Control*>(peer.get());
    if (!child) throw std::runtime_error("A control of no kind this backend makes");
    child->CreateChild(parent, id++, form->ControlBounds(c), font);
    c->AttachPeer(std::move(peer));
    made.push_back(child);
  }
  formPeer->ready = true;
  for (Win32Control* child : made) child->AllCreated();
}
