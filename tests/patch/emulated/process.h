// The game's process as the shipped patch library meets it, on the emulated
// machine: the game's image, the platform routines the library imports
// (page protections, files, the window calls, the C runtime's few), and a
// recording window procedure where the game keeps its own.
#pragma once

#include "machine.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game_sites.h"

namespace emu {

// The game's image and the sites the library writes.
using game_sites::kGameBase, game_sites::kHeightSite, game_sites::kWidthSite,
    game_sites::kWidthSite2, game_sites::kHeightSite2, game_sites::kScreenToClientSite,
    game_sites::kWindowProcSite, game_sites::kHostWindowProc, game_sites::kSites;
constexpr uint32_t kGameEnd = 0x4C9000;
constexpr uint32_t kCodeStart = 0x401000, kCodeEnd = 0x4B9000, kImportPage = 0x4B9000;
// The handle of the game's window, as the platform passes it.
constexpr uint32_t kGameWindow = 0x00010044;

// How the game (or another program) is laid out.
enum class Host {
  Game,         // the game: its image spans every site
  Unmapped,     // another program, nothing at the sites
  Private,      // another program, the sites in committed heap memory
  OtherModule,  // the sites in a library's image, not the main program's
  ShortImage,   // another build: the image ends before the import site
  OtherBuild,   // another build: the image spans every site, site 6 holds another address
};

class Process {
 public:
  // `settings_dir` is the process's current folder. Imports named in
  // `unmodelled` ("kernel32.dll!VirtualQuery") are bound as if the process
  // had no model of them.
  Process(Host host, std::filesystem::path settings_dir, std::set<std::string> unmodelled = {});

  // Loads the library at `base` (0: its preferred one) and runs the TLS
  // callbacks and the entry as the loader does for `reason`.
  void Load(const std::filesystem::path& dll, uint32_t base = 0);
  // Loader notifications after the load; false (with error()) when the run faulted.
  bool Notify(uint32_t reason);

  Machine machine;
  LoadedImage image;
  std::string error;  // why the last run failed
  uint32_t entry_result = 0;

  // The window, as GetClientRect and ScreenToClient report it.
  int32_t client_width = 1024, client_height = 768;
  int32_t client_left = 100, client_top = 50;  // client origin on screen
  bool client_rect_fails = false;
  uint32_t screen_to_client_result = 1;  // 0: the conversion fails
  int get_client_rect_calls = 0;

  // What the game's window procedure received.
  struct Message {
    uint32_t window, message, wParam, lParam;
  };
  std::vector<Message> received;
  static uint32_t HostResult(const Message& m) { return 0x3C000000 ^ m.message ^ m.wParam * 3; }

  // Pages whose protection the platform refuses to change to
  // PAGE_EXECUTE_READWRITE (a security tool, Arbitrary Code Guard).
  std::set<uint32_t> refuse_pages;

  // Calls made to the platform, for the tests.
  struct Protect {
    uint32_t address, size, protection, previous;
    bool ok;
  };
  std::vector<Protect> protects;
  struct Flush {
    uint32_t process, address, size;
  };
  std::vector<Flush> flushes;
  std::vector<uint32_t> pinned;  // modules pinned with GetModuleHandleExW
  std::vector<std::string> opened_files;
  int open_handles() const { return static_cast<int>(handles_.size()); }
  int mapped_views() const { return static_cast<int>(views_.size()); }
  uint32_t main_image() const { return main_image_; }

  // DPI awareness. The calls of it this system has (user32's, and shcore's
  // where shcore is loaded already), whether it refuses every change (the
  // awareness set already: a manifest, a compatibility setting, Wine), and
  // whether it takes the per-monitor V2 context for an invalid parameter.
  std::set<std::string> dpi_routines = {"SetProcessDpiAwarenessContext", "SetProcessDPIAware"};
  bool shcore_loaded = false;
  bool dpi_refused = false;
  bool v2_invalid = false;
  // The process's awareness as the calls left it, and each call as made.
  std::string awareness = "unaware";
  std::vector<std::string> dpi_calls;

  // Bytes of the game's memory at the sites, for before/after comparisons.
  std::vector<uint8_t> SiteBytes() const;
  std::map<uint32_t, uint32_t> Protections() const;

 private:
  uint32_t Resolve(const std::string& dll, const std::string& name);
  void AddModels();
  void MapGame(uint32_t base, uint32_t end);
  bool RunTls(uint32_t reason);

  struct Handle {
    enum Kind { File, Mapping } kind;
    std::vector<uint8_t> data;  // whole contents (a mapping shares its file's)
    uint64_t position = 0;
  };
  uint32_t NewHandle(Handle handle);
  Handle* Find(uint32_t handle, Handle::Kind kind);
  std::optional<std::filesystem::path> HostPath(const std::string& path) const;
  uint32_t OpenFile(const std::string& path, uint32_t access, uint32_t disposition);

  std::filesystem::path dir_;
  std::set<std::string> unmodelled_;
  uint32_t main_image_ = kGameBase;
  std::map<std::string, Machine::Model> models_;
  std::map<std::string, uint32_t> stubs_by_name_;
  std::map<uint32_t, Handle> handles_;
  uint32_t next_handle_ = 0x100;
  std::map<uint32_t, uint32_t> views_;  // base, size
  uint32_t next_view_ = 0x20000000;
  uint32_t heap_ = 0, heap_end_ = 0;
  std::map<uint32_t, uint32_t> blocks_;  // heap block, size
  uint32_t last_error_ = 0;
  uint32_t iob_ = 0;
};

}  // namespace emu
