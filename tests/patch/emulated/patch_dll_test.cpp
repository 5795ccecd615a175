// The shipped 32-bit qv4_patch.dll, executed instruction by instruction:
// loaded from its file into an emulated game process, its real entry point
// run by the loader's rules, its two routines called by the game through
// the sites the library wrote.
//
// The DLL comes from the win32 build tree (QV4_PATCH_DLL overrides); its
// link map, beside it, names where the routines and globals lie.
#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

#include "mouse_lparam.h"

namespace {

using emu::Host;
using emu::Process;

constexpr uint32_t kProcessDetach = 0, kProcessAttach = 1, kThreadAttach = 2, kThreadDetach = 3;

std::filesystem::path DllPath() {
  if (const char* path = std::getenv("QV4_PATCH_DLL")) return path;
  return QV4_SHIPPED_PATCH_DLL;
}

// Addresses at the preferred base, from the linker's map.
struct Symbols {
  uint32_t scaled_window_proc = 0, scaled_screen_to_client = 0;
  uint32_t configured_width = 0, configured_height = 0, host_window_proc = 0;
};

Symbols ReadMap(const std::filesystem::path& map) {
  std::ifstream in(map);
  Symbols s;
  // Names with or without their stdcall decoration: the stack is checked by
  // running the routines, not by their names.
  const std::regex line(R"(^\s+0x([0-9a-fA-F]+)\s+_?(\w+?)(@\d+)?\s*$)");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    uint32_t address = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    const std::string name = m[2];
    if (name == "ScaledWindowProc") s.scaled_window_proc = address;
    if (name == "ScaledScreenToClient") s.scaled_screen_to_client = address;
    if (name == "ConfiguredWidth") s.configured_width = address;
    if (name == "ConfiguredHeight") s.configured_height = address;
    if (name == "HostWindowProc") s.host_window_proc = address;
  }
  return s;
}

// 40 remapped keys above the size, saved by Notepad (CRLF), as a player's file is.
std::string PlayersFile(const std::string& settings) {
  std::ostringstream text;
  text << "[Controls]\r\n";
  for (int key = 65; key < 105; ++key) text << "Key" << key << "=" << (key * 7) % 255 + 1 << "\r\n";
  text << "\r\n" << settings;
  return text.str();
}

class PatchDll : public testing::Test {
 protected:
  void SetUp() override {
    dll_ = DllPath();
    ASSERT_TRUE(std::filesystem::exists(dll_))
        << dll_ << " is missing: this test runs the shipped 32-bit library, so build it first "
        << "(cmake --preset win32 && cmake --build --preset win32 --target qv4_patch; "
        << "scripts/test does this), or name another with QV4_PATCH_DLL";
    std::filesystem::path map = dll_;
    map.replace_extension(".map");
    ASSERT_TRUE(std::filesystem::exists(map)) << map << " (the DLL's link map) is missing";
    symbols_ = ReadMap(map);
    ASSERT_NE(symbols_.scaled_window_proc, 0u) << "no ScaledWindowProc in " << map;
    ASSERT_NE(symbols_.scaled_screen_to_client, 0u) << "no ScaledScreenToClient in " << map;
    ASSERT_NE(symbols_.host_window_proc, 0u) << "no HostWindowProc in " << map;
    dir_ = std::filesystem::temp_directory_path() /
           ("qv4_emulated_" + std::to_string(getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteSettings(const std::string& text) {
    std::ofstream(dir_ / "qv4.ini", std::ios::binary) << text;
  }

  // A process of the given shape with the library loaded (mapped, not yet
  // notified).
  std::unique_ptr<Process> Make(Host host, uint32_t base = 0) {
    auto p = std::make_unique<Process>(host, dir_);
    p->Load(dll_, base);
    return p;
  }
  // The same, attached: the loader's process-attach notification has run.
  std::unique_ptr<Process> Attached(Host host = Host::Game, uint32_t base = 0) {
    auto p = Make(host, base);
    bool ok = p->Notify(kProcessAttach);
    EXPECT_TRUE(ok) << p->error;
    EXPECT_EQ(p->entry_result, 1u);
    return p;
  }

  uint32_t Relocated(const Process& p, uint32_t address) const {
    return address - p.image.preferred_base + p.image.base;
  }
  uint32_t Global(const Process& p, uint32_t address) const {
    return p.machine.Read32(Relocated(p, address));
  }

  std::filesystem::path dll_, dir_;
  Symbols symbols_;
};

// ---- the load ----

TEST_F(PatchDll, EntryWritesTheSixSitesFromTheSettings) {
  struct Case {
    const char* name;
    const char* settings;  // null: no file
    uint32_t width, height;
  };
  const Case cases[] = {
      {"no settings file", nullptr, 1024, 768},
      {"800 x 600", "[settings]\r\nwidth=800\r\nheight=600\r\n", 800, 600},
      {"width only", "[settings]\r\nwidth=800\r\n", 800, 768},
      {"the game's own 640 x 480", "[settings]\r\nwidth=640\r\nheight=480\r\n", 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "qv4.ini");
    if (c.settings) WriteSettings(PlayersFile(c.settings));
    auto p = Make(Host::Game);
    const auto protections = p->Protections();
    ASSERT_TRUE(p->Notify(kProcessAttach)) << p->error;
    EXPECT_EQ(p->entry_result, 1u);

    EXPECT_EQ(p->machine.Read32(emu::kHeightSite), c.height);
    EXPECT_EQ(p->machine.Read32(emu::kWidthSite), c.width);
    EXPECT_EQ(p->machine.Read32(emu::kWidthSite2), c.width);
    EXPECT_EQ(p->machine.Read32(emu::kHeightSite2), c.height);
    EXPECT_EQ(p->machine.Read32(emu::kScreenToClientSite),
              Relocated(*p, symbols_.scaled_screen_to_client));
    EXPECT_EQ(p->machine.Read32(emu::kWindowProcSite), Relocated(*p, symbols_.scaled_window_proc));
    EXPECT_EQ(Global(*p, symbols_.host_window_proc), emu::kHostWindowProc);
    EXPECT_EQ(Global(*p, symbols_.configured_width), c.width);
    EXPECT_EQ(Global(*p, symbols_.configured_height), c.height);

    // Every page as it was, the library's own included.
    EXPECT_EQ(p->Protections(), protections);
    // The settings file read from the current folder, and let go.
    ASSERT_FALSE(p->opened_files.empty());
    EXPECT_EQ(p->opened_files.front(), ".\\qv4.ini");
    EXPECT_EQ(p->open_handles(), 0);
    EXPECT_EQ(p->mapped_views(), 0);
  }
}

// Of the game's memory, the load reads site 6 alone, as the 4 bytes it is
// (a wider read would reach past the site, and at the end of a section past
// the game's image), and writes the six sites' 4 bytes each, nothing around
// them.
TEST_F(PatchDll, TheLoadReadsSite6AndWritesTheSitesOnly) {
  WriteSettings(PlayersFile("[settings]\r\nwidth=800\r\nheight=600\r\n"));
  auto p = Make(Host::Game);
  auto in_a_site = [](uint32_t at) {
    for (uint32_t site : emu::kSites)
      if (at >= site && at < site + 4) return true;
    return false;
  };
  // Something to lose around every site (sites 1 and 2 lie 5 bytes apart,
  // as two instructions' operands do).
  for (uint32_t site : emu::kSites)
    for (uint32_t at = site - 8; at < site + 12; ++at)
      if (!in_a_site(at)) p->machine.Write(at, "\xA5", 1);
  std::vector<uint8_t> before(emu::kGameEnd - emu::kGameBase);
  p->machine.Read(emu::kGameBase, before.data(), before.size());
  p->machine.WatchReads(emu::kGameBase, emu::kGameEnd);

  ASSERT_TRUE(p->Notify(kProcessAttach)) << p->error;
  EXPECT_EQ(p->machine.reads(), (std::vector<emu::Machine::Access>{{emu::kWindowProcSite, 4}}));
  std::vector<uint8_t> after(before.size());
  p->machine.Read(emu::kGameBase, after.data(), after.size());
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (!in_a_site(emu::kGameBase + static_cast<uint32_t>(i)) && before[i] != after[i] &&
        ++changed <= 8)
      ADD_FAILURE() << "changed outside the sites: " << std::hex << emu::kGameBase + i;
  EXPECT_EQ(changed, 0u);
  EXPECT_EQ(p->machine.Read32(emu::kWidthSite), 800u);
  EXPECT_EQ(p->machine.Read32(emu::kHeightSite2), 600u);
}

TEST_F(PatchDll, SitesAreLittleEndian) {
  WriteSettings(PlayersFile("[settings]\r\nwidth=800\r\nheight=600\r\n"));
  auto p = Attached();
  const uint8_t width[] = {0x20, 0x03, 0x00, 0x00}, height[] = {0x58, 0x02, 0x00, 0x00};
  uint8_t bytes[4];
  for (uint32_t site : {emu::kWidthSite, emu::kWidthSite2}) {
    p->machine.Read(site, bytes, 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>(width, width + 4));
  }
  for (uint32_t site : {emu::kHeightSite, emu::kHeightSite2}) {
    p->machine.Read(site, bytes, 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>(height, height + 4));
  }
}

// Each written range flushed from the instruction cache; the library pinned
// once the game depends on it.
TEST_F(PatchDll, FlushesEachSiteAndPinsItself) {
  auto p = Attached();
  ASSERT_EQ(p->flushes.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(p->flushes[i].process, 0xFFFFFFFFu) << i;
    EXPECT_EQ(p->flushes[i].address, emu::kSites[i]) << i;
    EXPECT_EQ(p->flushes[i].size, 4u) << i;
  }
  EXPECT_EQ(p->pinned, std::vector<uint32_t>{p->image.base});
}

TEST_F(PatchDll, LoadedAtAnotherBaseTheSitesHoldTheRoutinesWhereTheyAre) {
  auto p = Attached(Host::Game, 0x10000000);
  ASSERT_NE(p->image.base, p->image.preferred_base);
  EXPECT_EQ(p->machine.Read32(emu::kScreenToClientSite),
            Relocated(*p, symbols_.scaled_screen_to_client));
  EXPECT_EQ(p->machine.Read32(emu::kWindowProcSite), Relocated(*p, symbols_.scaled_window_proc));
  // And they run there.
  uint32_t lParam = Pack(1023, 767);
  emu::CallResult r = p->machine.Call(p->machine.Read32(emu::kWindowProcSite),
                                      {emu::kGameWindow, 0x200, 5, lParam});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(p->received.size(), 1u);
  EXPECT_EQ(p->received[0].lParam, Pack(639, 479));
}

TEST_F(PatchDll, ThreadAndProcessDetachChangeNothing) {
  WriteSettings("[settings]\r\nwidth=800\r\nheight=600\r\n");
  auto p = Attached();
  const auto sites = p->SiteBytes();
  const auto protections = p->Protections();
  const uint32_t globals[] = {Global(*p, symbols_.configured_width),
                              Global(*p, symbols_.configured_height),
                              Global(*p, symbols_.host_window_proc)};
  // Whatever the settings say now, nothing is read again.
  const size_t opened = p->opened_files.size();
  WriteSettings("[settings]\r\nwidth=1600\r\nheight=1200\r\n");
  for (uint32_t reason :
       {kThreadAttach, kThreadDetach, kThreadAttach, kThreadDetach, 4u, kProcessDetach}) {
    SCOPED_TRACE(testing::Message() << "reason " << reason);
    p->protects.clear();
    ASSERT_TRUE(p->Notify(reason)) << p->error;
    EXPECT_EQ(p->entry_result, 1u);
    EXPECT_EQ(p->SiteBytes(), sites);
    EXPECT_EQ(p->Protections(), protections);
    EXPECT_TRUE(p->protects.empty());
    EXPECT_EQ(Global(*p, symbols_.configured_width), globals[0]);
    EXPECT_EQ(Global(*p, symbols_.configured_height), globals[1]);
    EXPECT_EQ(Global(*p, symbols_.host_window_proc), globals[2]);
  }
  EXPECT_EQ(p->opened_files.size(), opened);
}

// Per-monitor awareness is asked for in the load itself: the launcher loads
// the library into the game before its first instruction, so before its
// first window. The best call the system has; a refusal (the awareness set
// already) leaves the process as it is, and no weaker call follows. The
// sites are written whatever the answer.
TEST_F(PatchDll, TheLoadMakesTheGameDpiAwareWithTheBestCallThereIs) {
  const std::set<std::string> kWin10 = {"SetProcessDpiAwarenessContext", "SetProcessDPIAware"};
  const std::set<std::string> kWin81 = {"SetProcessDPIAware", "SetProcessDpiAwareness"};
  struct Case {
    const char* what;
    std::set<std::string> routines;
    bool shcore, refused, v2_invalid;
    std::vector<std::string> calls;
    std::string awareness;
  };
  const Case cases[] = {
      {"Windows 10 1703 on",
       kWin10,
       false,
       false,
       false,
       {"SetProcessDpiAwarenessContext(-4)"},
       "per monitor v2"},
      {"V2 unknown",
       kWin10,
       false,
       false,
       true,
       {"SetProcessDpiAwarenessContext(-4)", "SetProcessDpiAwarenessContext(-3)"},
       "per monitor"},
      {"Wine, a manifest, a compatibility setting",
       kWin10,
       false,
       true,
       false,
       {"SetProcessDpiAwarenessContext(-4)"},
       "unaware"},
      {"8.1, shcore loaded",
       kWin81,
       true,
       false,
       false,
       {"SetProcessDpiAwareness(2)"},
       "per monitor"},
      {"8.1, shcore loaded, refused",
       kWin81,
       true,
       true,
       false,
       {"SetProcessDpiAwareness(2)"},
       "unaware"},
      {"8.1 without shcore loaded, Vista, 7",
       kWin81,
       false,
       false,
       false,
       {"SetProcessDPIAware()"},
       "system"},
      {"XP", {}, false, false, false, {}, "unaware"},
  };
  WriteSettings(PlayersFile("[settings]\r\nwidth=1280\r\nheight=960\r\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Make(Host::Game);
    p->dpi_routines = c.routines;
    p->shcore_loaded = c.shcore;
    p->dpi_refused = c.refused;
    p->v2_invalid = c.v2_invalid;
    ASSERT_TRUE(p->Notify(kProcessAttach)) << p->error;
    EXPECT_EQ(p->dpi_calls, c.calls);
    EXPECT_EQ(p->awareness, c.awareness);
    EXPECT_EQ(p->machine.Read32(emu::kWindowProcSite), Relocated(*p, symbols_.scaled_window_proc));
    EXPECT_EQ(p->machine.Read32(emu::kWidthSite), 1280u);
  }
}

// "dpiaware=0" leaves the game unaware, and in another program or build
// nothing is asked.
TEST_F(PatchDll, NoAwarenessWhereTheSettingsSayNotOrTheGameIsNotThere) {
  const struct {
    const char* what;
    Host host;
    const char* settings;
  } cases[] = {
      {"dpiaware=0", Host::Game, "[settings]\r\ndpiaware=0\r\n"},
      {"another build", Host::OtherBuild, "[settings]\r\n"},
      {"another program", Host::Unmapped, "[settings]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(c.settings);
    auto p = Attached(c.host);
    EXPECT_TRUE(p->dpi_calls.empty());
    EXPECT_EQ(p->awareness, "unaware");
  }
}

// A routine the process does not model stops the run and is named, so a
// new import is noticed the day it appears.
TEST_F(PatchDll, AnImportWithoutAModelFailsNamingIt) {
  for (const char* import : {"kernel32.dll!VirtualQuery", "kernel32.dll!VirtualProtect",
                             "kernel32.dll!CreateFileW", "msvcrt.dll!calloc"}) {
    SCOPED_TRACE(import);
    Process p(Host::Game, dir_, {import});
    p.Load(dll_);
    EXPECT_FALSE(p.Notify(kProcessAttach));
    const std::string name = std::string(import).substr(std::string(import).find('!') + 1);
    EXPECT_NE(p.error.find("!" + name + ", which the emulated process does not model"),
              std::string::npos)
        << p.error;
  }
}

// ---- the two routines, called as the game calls them ----

class PatchDllRoutines : public PatchDll {
 protected:
  // A stdcall call through the address the game finds in `site`: the
  // arguments popped, the callee-saved registers given back.
  emu::CallResult CallThrough(Process& p, uint32_t site, const std::vector<uint32_t>& args) {
    emu::CallResult r = p.machine.Call(p.machine.Read32(site), args);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.popped, static_cast<int32_t>(4 * args.size())) << "bytes popped";
    EXPECT_EQ(r.saved.ebx, r.before.ebx);
    EXPECT_EQ(r.saved.esi, r.before.esi);
    EXPECT_EQ(r.saved.edi, r.before.edi);
    EXPECT_EQ(r.saved.ebp, r.before.ebp);
    return r;
  }

  // One message through the game's patched window procedure; returns the
  // lParam the game's own received. wParam and the game's result pass as they are.
  uint32_t Deliver(Process& p, uint32_t message, uint32_t lParam) {
    static uint32_t serial = 0x5A000000;
    const uint32_t wParam = ++serial;
    p.received.clear();
    emu::CallResult r =
        CallThrough(p, emu::kWindowProcSite, {emu::kGameWindow, message, wParam, lParam});
    if (p.received.size() != 1) {
      ADD_FAILURE() << "the game's window procedure ran " << p.received.size() << " times";
      return 0;
    }
    const Process::Message& got = p.received[0];
    EXPECT_EQ(got.window, emu::kGameWindow);
    EXPECT_EQ(got.message, message);
    EXPECT_EQ(got.wParam, wParam);
    EXPECT_EQ(r.eax, Process::HostResult(got));
    return got.lParam;
  }

  // ScaledScreenToClient through the game's import site, on the screen
  // point that lies at client position (x, y).
  struct Converted {
    uint32_t result;
    int32_t x, y;
  };
  Converted Convert(Process& p, int32_t x, int32_t y) {
    uint32_t point = p.machine.Scratch(8);
    int32_t screen[2] = {x + p.client_left, y + p.client_top};
    p.machine.Write(point, screen, 8);
    emu::CallResult r = CallThrough(p, emu::kScreenToClientSite, {emu::kGameWindow, point});
    int32_t out[2];
    p.machine.Read(point, out, 8);
    return {r.eax, out[0], out[1]};
  }
};

TEST_F(PatchDllRoutines, WindowProcScalesClientMouseMessagesByTheLiveClientSize) {
  auto p = Attached();
  struct Case {
    int32_t width, height, x, y, expect_x, expect_y;
  };
  const Case cases[] = {
      {1024, 768, 1023, 767, 639, 479},
      {1024, 768, 512, 384, 320, 240},
      {1024, 768, 1, 1, 0, 0},
      {1024, 768, 2, 2, 1, 1},
      {800, 600, 799, 599, 639, 479},
      {320, 240, 319, 239, 638, 478},
      // Outside the client area, while the window holds the capture.
      {1024, 768, -1, -1, 0, 0},
      {1024, 768, -2048, 100, -1280, 62},
      {320, 240, 640, 480, 1280, 960},
  };
  // Each case after a resize: the next message already uses the new size.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    p->client_width = c.width;
    p->client_height = c.height;
    for (uint32_t message = 0x200; message <= 0x209; ++message) {
      int calls = p->get_client_rect_calls;
      EXPECT_EQ(Deliver(*p, message, Pack(c.x, c.y)), Pack(c.expect_x, c.expect_y)) << message;
      EXPECT_EQ(p->get_client_rect_calls, calls + 1);
    }
    for (uint32_t message : {0x1FFu, 0x20Au, 0x0Fu, 0x100u, 0xFFFFFFFFu})
      EXPECT_EQ(Deliver(*p, message, Pack(c.x, c.y)), Pack(c.x, c.y)) << message;
  }
}

TEST_F(PatchDllRoutines, WindowProcPassesPositionsOnWithoutAClientArea) {
  auto p = Attached();
  struct Case {
    const char* name;
    int32_t width, height;
    bool rect_fails;
  };
  const Case cases[] = {
      {"minimized", 0, 0, false},
      {"no width", 0, 768, false},
      {"no height", 1024, 0, false},
      {"GetClientRect fails", 1024, 768, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->client_width = c.width;
    p->client_height = c.height;
    p->client_rect_fails = c.rect_fails;
    EXPECT_EQ(Deliver(*p, 0x200, Pack(700, 500)), Pack(700, 500));
    EXPECT_EQ(Deliver(*p, 0x201, Pack(3, 4)), Pack(3, 4));
  }
}

TEST_F(PatchDllRoutines, ScreenToClientScalesByTheConfiguredSize) {
  auto p = Attached();  // no settings: 1024 x 768
  const struct {
    int32_t x, y, expect_x, expect_y;
  } cases[] = {
      {1023, 767, 639, 479}, {1600, 1200, 1000, 750}, {-1, -1, 0, 0}, {-2, -2, -1, -1},
      {0, 0, 0, 0},          {512, 384, 320, 240},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Converted r = Convert(*p, c.x, c.y);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(r.x, c.expect_x);
    EXPECT_EQ(r.y, c.expect_y);
  }
  // The platform's success value as it came, not turned into 1.
  p->screen_to_client_result = 7;
  EXPECT_EQ(Convert(*p, 1023, 767).result, 7u);
  // A failed conversion: 0, and the point as the platform left it.
  p->screen_to_client_result = 0;
  Converted failed = Convert(*p, 1023, 767);
  EXPECT_EQ(failed.result, 0u);
  EXPECT_EQ(failed.x, 1023 + p->client_left);
  EXPECT_EQ(failed.y, 767 + p->client_top);
}

TEST_F(PatchDllRoutines, BothTogetherUnderAnotherWindowSize) {
  auto p = Attached();  // configured 1024 x 768
  p->client_width = 800;
  p->client_height = 600;
  EXPECT_EQ(Deliver(*p, 0x200, Pack(799, 599)), Pack(639, 479));
  Converted r = Convert(*p, 799, 599);
  EXPECT_EQ(r.x, 499);
  EXPECT_EQ(r.y, 374);
}

TEST_F(PatchDllRoutines, ScreenToClientWithAZeroSizeLeavesThePoint) {
  WriteSettings("[settings]\r\nwidth=0\r\nheight=0\r\n");
  auto p = Attached();
  EXPECT_EQ(p->machine.Read32(emu::kWidthSite), 0u);
  Converted r = Convert(*p, 300, -20);
  EXPECT_EQ(r.result, 1u);
  EXPECT_EQ(r.x, 300);
  EXPECT_EQ(r.y, -20);
}

TEST_F(PatchDllRoutines, RoutinesStillScaleAfterThreadsComeAndGo) {
  auto p = Attached();
  ASSERT_TRUE(p->Notify(kThreadAttach)) << p->error;
  ASSERT_TRUE(p->Notify(kThreadDetach)) << p->error;
  EXPECT_EQ(Deliver(*p, 0x200, Pack(1023, 767)), Pack(639, 479));
  EXPECT_EQ(Convert(*p, 1023, 767).x, 639);
}

// ---- programs the library does not fit ----

TEST_F(PatchDll, WritesNothingWhereItDoesNotFit) {
  WriteSettings("[settings]\r\nwidth=800\r\nheight=600\r\n");
  struct Case {
    const char* name;
    Host host;
    std::set<uint32_t> refuse;  // pages refusing PAGE_EXECUTE_READWRITE
  };
  const Case cases[] = {
      {"nothing at the sites", Host::Unmapped, {}},
      {"sites in heap memory", Host::Private, {}},
      {"sites in another module's image", Host::OtherModule, {}},
      {"another build, import site outside its image", Host::ShortImage, {}},
      {"another build, site 6 holds another address", Host::OtherBuild, {}},
      {"the game, its import page refused", Host::Game, {emu::kImportPage}},
      {"the game, its code page refused", Host::Game, {0x457000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Make(c.host);
    p->refuse_pages = c.refuse;
    const auto sites = p->SiteBytes();
    const auto protections = p->Protections();
    ASSERT_TRUE(p->Notify(kProcessAttach)) << p->error;
    EXPECT_EQ(p->entry_result, 1u);
    EXPECT_EQ(p->SiteBytes(), sites);
    EXPECT_EQ(p->Protections(), protections);
    EXPECT_TRUE(p->flushes.empty());
    EXPECT_TRUE(p->pinned.empty());
    EXPECT_EQ(Global(*p, symbols_.host_window_proc), 0u);
    // Where the program is not the build, no protection is even tried.
    if (c.refuse.empty()) {
      EXPECT_TRUE(p->protects.empty());
    }
    // The refused change was tried and nothing else was left changed.
    for (const Process::Protect& change : p->protects)
      if (change.ok && change.protection == emu::kPageExecuteReadWrite) {
        bool put_back = false;
        for (const Process::Protect& later : p->protects)
          put_back |=
              later.ok && later.address == change.address && later.protection == change.previous;
        EXPECT_TRUE(put_back) << std::hex << change.address;
      }
  }
}

}  // namespace
