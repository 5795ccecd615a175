// The editor's start-up in one process, part by part, against the same
// window and controls made with plain Win32 calls (same_window.h) in the
// same run, and against the same window with the program's icon and the
// editor's 41 rows made with plain Win32 calls (what the platform charges
// for what the editor shows). The editor's parts are its own code, called as FormCreate calls
// it: the window and controls, the title and smallest size, the captions
// lookup, the key map read from qv4.ini, the key names of the remapped
// keys, filling the list, and showing the window until it has painted.
// Process start, DLL loading and the runtime's start are what
// startup_bench adds on top.
// Usage: startup_parts FOLDER [runs]   (FOLDER holds the qv4.ini to read)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "bench_timing.h"
#include "key_map.h"
#include "key_text.h"
#include "kit_files.h"
#include "paths.h"
#include "same_window.h"
#include "settings_file.h"
#include "win32/win32_backend.h"

namespace {

// Serves what is queued: the painting of the first show included, as the
// queue hands out WM_PAINT once it holds nothing else.
void Serve() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Paints what is still invalid (the parts Wine exposes once the window is
// mapped): the window as the player first sees it.
void Paint(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Serve();
}

// Times the three parts of showing a window: the show calls, serving the
// events they queued, painting what is left.
template <typename ShowCalls>
void TimeShow(ShowCalls show, HWND window, double* shown, double* served, double* painted) {
  double t = Now();
  show();
  *shown = Now() - t;
  t = Now();
  Serve();
  *served = Now() - t;
  t = Now();
  Paint(window);
  *painted = Now() - t;
}

// Reads the map as the editor does and builds no rows.
class NoRows : public KeyMapRows {
 public:
  void RowStep(uint8_t) override {}
  void PromptRowStep() override {}
};

volatile size_t g_sink;

// The reading half of the captions lookup: the eight texts looked up in
// qv4.ini, then qv4lang.ini, as LoadCaptions looks them up, none set.
void ReadCaptions(const std::string& folder) {
  SettingsFile lang(paths::Joined(folder, kit_files::kLanguage));
  SettingsFile ini(paths::Joined(folder, kit_files::kSettings));
  size_t bytes = 0;
  for (const char* key : {"Title", "AppTitle", "PressKey", "ButtonOk", "ButtonCancel", "LabelNote",
                          "OldKey", "NewKey"})
    for (SettingsFile* file : {&ini, &lang}) {
      const std::string value = file->ReadText("QV4Controls", key, "_");
      bytes += value.size();
      if (value != "_" || file->ReadText("QV4Controls", key, "1") != "1") break;
    }
  g_sink = bytes;
}

LRESULT CALLBACK PassOn(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// As the window layer takes a control's messages: in place of its window
// procedure.
WNDPROC g_listProc;
LRESULT CALLBACK PassOnReplaced(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProcW(g_listProc, hwnd, msg, wp, lp);
}

// The floor of filling the list: the same number of rows into the plain
// list while it does not paint, texts asked for when painted, only the last
// row selected; or each row selected as it goes in, as the editor's row
// steps do. Seconds.
double FillPlainList(HWND list, int rows, bool select_each) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  const double t = Now();
  for (int i = 0; i < rows; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (select_each || i == rows - 1) {
      LVITEMA state{};
      state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
    }
  }
  return Now() - t;
}

struct FillPieces {
  double add, texts, select;
};

// Where filling the list goes: the row steps' calls into the window layer,
// grouped (all rows added, then their texts set, then each selected as
// FillRow selects it), on a form of its own made as the editor makes it.
FillPieces TimeFillPieces(const std::string& folder) {
  ResetEditorState();
  AppPath = folder;
  auto backend = std::make_unique<Win32Backend>(kAppWindowClassName);
  auto application = std::make_unique<TApplication>();
  auto* form = new TForm1();
  form->OnCreate = nullptr;
  form->CreateHandle();
  Form1 = form;
  NoRows no_rows;
  LoadKeyMap(no_rows);
  std::vector<uint8_t> keys;
  for (int k = 1; k <= 255; ++k)
    if (KeyMap[k] != k) keys.push_back(static_cast<uint8_t>(k));
  std::vector<TListItem*> items;
  FillPieces pieces;
  double t = Now();
  for (size_t i = 0; i <= keys.size(); ++i) items.push_back(form->ListView1->Add());
  pieces.add = Now() - t;
  t = Now();
  for (size_t i = 0; i < keys.size(); ++i) {
    items[i]->SetCaption(KeyText(keys[i]));
    items[i]->AddSubItem(KeyText(KeyMap[keys[i]]));
  }
  items.back()->SetCaption(PressKeyText);
  pieces.texts = Now() - t;
  t = Now();
  for (TListItem* item : items) form->SelectItem(item);
  pieces.select = Now() - t;
  delete form;
  Form1 = nullptr;
  application.reset();
  backend.reset();
  Serve();
  ResetEditorState();
  return pieces;
}

enum Quantity {
  kSameMade,
  kSameShow,
  kSameServe,
  kSamePaint,
  kRowsMade,
  kRowsShow,
  kRowsServe,
  kRowsPaint,
  kSameFill,
  kSameFillSelecting,
  kSameFillSubclassed,
  kSameFillReplaced,
  kPieceAdd,
  kPieceTexts,
  kPieceSelect,
  kEditorMade,
  kEditorShown,
  kWindow,
  kTitle,
  kCaptions,
  kCaptionsRead,
  kMapRead,
  kNames,
  kFill,
  kShow,
  kServe,
  kPaint,
  kQuantities
};

struct Series {
  std::vector<double> v;
  double Min() const { return *std::min_element(v.begin(), v.end()); }
  double Med() const { return Median(v); }
};

// One run of each; false when the editor's window could not be made.
// Times a plain Win32 peer made, shown, served and painted, into the four
// quantities from `made` on.
void TimeSameWindow(HINSTANCE instance, bool withRows, int made, Series* out) {
  const double t = Now();
  const SameWindow same = MakeSameWindow(instance, withRows);
  if (withRows) FillSameWindow(same);
  out[made].v.push_back(Now() - t);
  double shown, served, painted;
  TimeShow([&] { ShowSameWindow(same); }, same.form, &shown, &served, &painted);
  out[made + 1].v.push_back(shown);
  out[made + 2].v.push_back(served);
  out[made + 3].v.push_back(painted);
  DestroyWindow(same.app);
  DeleteObject(same.font);
  Serve();
}

bool RunOnce(const std::string& folder, Series* out) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);

  // The floor: the same window and controls, plain Win32; then the same
  // with the icon and the rows.
  TimeSameWindow(instance, false, kSameMade, out);
  TimeSameWindow(instance, true, kRowsMade, out);
  double t, shown, served, painted;

  // Others, never shown, for the plain list's fill.
  for (const Quantity q : {kSameFill, kSameFillSelecting, kSameFillSubclassed, kSameFillReplaced}) {
    const SameWindow hidden = MakeSameWindow(instance);
    // A window layer's two ways to take a control's messages.
    if (q == kSameFillSubclassed) SetWindowSubclass(hidden.list, &PassOn, 1, 0);
    if (q == kSameFillReplaced)
      g_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          hidden.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PassOnReplaced)));
    out[q].v.push_back(FillPlainList(hidden.list, 41, q != kSameFill));
    DestroyWindow(hidden.app);
    DeleteObject(hidden.font);
    Serve();
  }

  // The editor as its WinMain starts it: backend, application, the form
  // (FormCreate included), then shown.
  ResetEditorState();
  AppPath = folder;
  {
    t = Now();
    auto backend = std::make_unique<Win32Backend>(kAppWindowClassName);
    auto application = std::make_unique<TApplication>();
    application->Initialize();
    application->CreateForm(Form1);
    out[kEditorMade].v.push_back(Now() - t);
    t = Now();
    backend->Show(Form1);
    Serve();
    Paint(WindowHandle(Form1));
    out[kEditorShown].v.push_back(Now() - t);
    application.reset();
    Form1 = nullptr;
    backend.reset();
    Serve();
  }

  // The same, part by part: the form made without its OnCreate, then what
  // FormCreate does, one part at a time.
  ResetEditorState();
  AppPath = folder;
  {
    t = Now();
    auto backend = std::make_unique<Win32Backend>(kAppWindowClassName);
    auto application = std::make_unique<TApplication>();
    auto* form = new TForm1();
    form->OnCreate = nullptr;
    form->CreateHandle();
    Form1 = form;
    out[kWindow].v.push_back(Now() - t);
    if (!WindowHandle(form)) return false;

    t = Now();
    form->SetTitleAndSmallestSize();
    out[kTitle].v.push_back(Now() - t);

    t = Now();
    form->LoadCaptions();
    out[kCaptions].v.push_back(Now() - t);
    // Not a part of its own: how much of the lookup is reading.
    t = Now();
    ReadCaptions(folder);
    out[kCaptionsRead].v.push_back(Now() - t);

    t = Now();
    NoRows no_rows;
    LoadKeyMap(no_rows);
    out[kMapRead].v.push_back(Now() - t);

    // Each remapped key's row shows two labels: the key and what it acts as.
    t = Now();
    size_t bytes = 0;
    for (int k = 1; k <= 255; ++k)
      if (KeyMap[k] != k)
        bytes += KeyText(static_cast<uint8_t>(k)).size() + KeyText(KeyMap[k]).size();
    out[kNames].v.push_back(Now() - t);
    g_sink = bytes;

    t = Now();
    for (int k = 1; k <= 255; ++k) form->RowStep(static_cast<uint8_t>(k));
    form->PromptRowStep();
    out[kFill].v.push_back(Now() - t);

    TimeShow([&] { backend->Show(form); }, WindowHandle(form), &shown, &served, &painted);
    out[kShow].v.push_back(shown);
    out[kServe].v.push_back(served);
    out[kPaint].v.push_back(painted);

    delete form;
    Form1 = nullptr;
    application.reset();
    backend.reset();
    Serve();
  }
  const FillPieces pieces = TimeFillPieces(folder);
  out[kPieceAdd].v.push_back(pieces.add);
  out[kPieceTexts].v.push_back(pieces.texts);
  out[kPieceSelect].v.push_back(pieces.select);
  return true;
}

void Row(const char* what, const Series& s) {
  std::printf("  %-62s %7.2f %7.2f\n", what, s.Min() * 1e3, s.Med() * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_parts FOLDER [runs]\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  Series series[kQuantities];
  // A first run warms the caches and writes the captions' template.
  if (!RunOnce(folder, series)) return 1;
  for (Series& s : series) s.v.clear();
  for (int i = 0; i < runs; ++i)
    if (!RunOnce(folder, series)) {
      std::fprintf(stderr, "the editor's window was not made\n");
      return 1;
    }

  Series same, rows, editor, parts;
  for (int i = 0; i < runs; ++i) {
    same.v.push_back(series[kSameMade].v[i] + series[kSameShow].v[i] + series[kSameServe].v[i] +
                     series[kSamePaint].v[i]);
    rows.v.push_back(series[kRowsMade].v[i] + series[kRowsShow].v[i] + series[kRowsServe].v[i] +
                     series[kRowsPaint].v[i]);
    editor.v.push_back(series[kEditorMade].v[i] + series[kEditorShown].v[i]);
    double sum = 0;
    for (int q = kWindow; q <= kPaint; ++q)
      if (q != kCaptionsRead) sum += series[q].v[i];
    parts.v.push_back(sum);
  }
  std::printf(
      "in one process, %d alternating runs (ms)                                 min  median\n",
      runs);
  Row("same window and controls, plain Win32: made", series[kSameMade]);
  Row("  shown (ShowWindow, SetForegroundWindow, SetFocus)", series[kSameShow]);
  Row("  its events served (the first paint included)", series[kSameServe]);
  Row("  what was left painted", series[kSamePaint]);
  Row("  in all", same);
  Row("the same with its icon and the 41 rows, painted: made and filled", series[kRowsMade]);
  Row("  shown (ShowWindow, SetForegroundWindow, SetFocus)", series[kRowsShow]);
  Row("  its events served (the first paint of 41 rows included)", series[kRowsServe]);
  Row("  what was left painted", series[kRowsPaint]);
  Row("  in all", rows);
  Row("the editor as WinMain starts it: made (FormCreate included)", series[kEditorMade]);
  Row("  shown and painted (41 rows)", series[kEditorShown]);
  Row("  in all", editor);
  std::printf("the editor part by part:\n");
  Row("window and controls (backend, form, no FormCreate)", series[kWindow]);
  Row("title and smallest window size", series[kTitle]);
  Row("captions lookup (8 texts: qv4.ini, then qv4lang.ini)", series[kCaptions]);
  Row("  of which reading the two files (the same lookups, no text set)", series[kCaptionsRead]);
  Row("key map read (qv4.ini of 40 remapped keys, Key1..Key255)", series[kMapRead]);
  Row("key names (two labels for each of the 40 keys)", series[kNames]);
  Row("filling the list (255 row steps and the prompt, names included)", series[kFill]);
  Row("  its calls grouped: 41 rows added (TListView::Add)", series[kPieceAdd]);
  Row("  their texts set (SetCaption, AddSubItem; names included)", series[kPieceTexts]);
  Row("  each selected and put in view (SelectItem)", series[kPieceSelect]);
  Row("  peer: 41 rows into the plain list, hidden, the last selected", series[kSameFill]);
  Row("  peer: the same, each row selected as it goes in", series[kSameFillSelecting]);
  Row("  peer: the same, the list subclassed (SetWindowSubclass)", series[kSameFillSubclassed]);
  Row("  peer: the same, its procedure replaced (as the window layer does)",
      series[kSameFillReplaced]);
  Row("shown (Show: the list's first layout, ShowWindow, foreground)", series[kShow]);
  Row("its events served (the first paint of 41 rows included)", series[kServe]);
  Row("what was left painted", series[kPaint]);
  Row("sum of the parts", parts);
  std::printf(
      "ratio editor / same window, in one process: %.2f of medians, %.2f of minimums "
      "(what the editor adds beyond a process start)\n",
      editor.Med() / same.Med(), editor.Min() / same.Min());
  std::printf(
      "ratio editor / the same with its icon and the 41 rows, in one process: %.2f of medians, "
      "%.2f of minimums (what the editor's own code adds)\n",
      editor.Med() / rows.Med(), editor.Min() / rows.Min());
  std::printf("ratio window and controls / same window made: %.2f of medians (the window layer)\n",
              series[kWindow].Med() / series[kSameMade].Med());
  return 0;
}
