#include "installer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_sites.h"

namespace {

constexpr uint32_t kExecuteRead = 0x20;
constexpr uint32_t kReadOnly = 0x02;
constexpr uint32_t kReadWrite = 0x04;
constexpr uintptr_t kPage = 0x1000;

constexpr uintptr_t kScaledScreenToClient = 0x10001230;
constexpr uintptr_t kScaledWindowProc = 0x10004560;

// Memory of a pretend process: page protections, and the bytes written into
// it. Sources are read from real memory, destinations only recorded.
class FakeMemory {
 public:
  struct Call {
    bool copy;
    uintptr_t address;  // destination of a copy
    uintptr_t source;
    uint32_t count;
    uint32_t protection;
    bool operator==(const Call& o) const {
      return copy == o.copy && address == o.address && source == o.source && count == o.count &&
             protection == o.protection;
    }
  };

  // The game's code pages execute-read, its import page read-only,
  // anything else read-write.
  uint32_t InitialProtection(uintptr_t page) const {
    if (page >= 0x454000 && page < 0x458000) return kExecuteRead;
    if (page == 0x4B9000) return kReadOnly;
    return kReadWrite;
  }
  uint32_t ProtectionOf(uintptr_t address) const {
    uintptr_t page = address & ~(kPage - 1);
    auto it = protections_.find(page);
    return it == protections_.end() ? InitialProtection(page) : it->second;
  }
  uint32_t Byte(uintptr_t address) const { return bytes_.at(address); }
  uint32_t Word(uintptr_t address) const {
    return Byte(address) | Byte(address + 1) << 8 | Byte(address + 2) << 16 |
           Byte(address + 3) << 24;
  }
  bool Wrote(uintptr_t address) const { return bytes_.count(address) != 0; }

  std::vector<Call> calls;
  std::set<uintptr_t> outside_image;
  std::set<uintptr_t> touched_pages;
  // Pages whose change to PAGE_EXECUTE_READWRITE the platform refuses.
  std::set<uintptr_t> refused_pages;
  struct Range {
    uintptr_t address;
    uint32_t count;
    size_t after_call;  // how many calls came before it
    bool operator==(const Range& o) const {
      return address == o.address && count == o.count && after_call == o.after_call;
    }
  };
  std::vector<Range> flushes;
  std::vector<size_t> pins;       // calls made before each pin
  std::vector<size_t> awareness;  // calls made before each request for DPI awareness

  // What the game keeps at site 6: this build's window procedure.
  uint32_t window_proc_value = game_sites::kHostWindowProc;
  // How the read of site 6 goes: it succeeds, or it fails (a guard page, a
  // page that became unreadable) with *value untouched or with the build's
  // value in it all the same, as a read that faults halfway may leave it.
  enum class Read { Succeeds, FailsUntouched, FailsFilled } read = Read::Succeeds;
  std::vector<uintptr_t> reads;

  PatchMemory Memory() { return {this, &Protect, &Copy, &Flush, &InMainImage, &Read32}; }
  static void Pin(void* context) { Self(context).pins.push_back(Self(context).calls.size()); }
  static void BecomeDpiAware(void* context) {
    Self(context).awareness.push_back(Self(context).calls.size());
  }

 private:
  static FakeMemory& Self(void* context) { return *static_cast<FakeMemory*>(context); }

  static bool Protect(void* context, void* address, uint32_t count, uint32_t protection,
                      uint32_t* previous) {
    FakeMemory& m = Self(context);
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    m.calls.push_back({false, at, 0, count, protection});
    if (protection == kPageExecuteReadWrite && m.refused_pages.count(at & ~(kPage - 1)))
      return false;
    *previous = m.ProtectionOf(at);
    for (uintptr_t page = at & ~(kPage - 1); page < at + count; page += kPage) {
      m.protections_[page] = protection;
      m.touched_pages.insert(page);
    }
    return true;
  }

  static void Flush(void* context, const void* address, uint32_t count) {
    FakeMemory& m = Self(context);
    m.flushes.push_back({reinterpret_cast<uintptr_t>(address), count, m.calls.size()});
  }

  static void Copy(void* context, void* destination, const void* source, uint32_t count) {
    FakeMemory& m = Self(context);
    uintptr_t to = reinterpret_cast<uintptr_t>(destination);
    m.calls.push_back({true, to, reinterpret_cast<uintptr_t>(source), count, 0});
    // Copying needs the destination writable, as on the real thing.
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(m.ProtectionOf(to + i), kPageExecuteReadWrite) << std::hex << to + i;
      m.bytes_[to + i] = static_cast<const uint8_t*>(source)[i];
    }
  }

  static bool InMainImage(void* context, uintptr_t address, uint32_t) {
    return Self(context).outside_image.count(address) == 0;
  }

  static bool Read32(void* context, uintptr_t address, uint32_t* value) {
    FakeMemory& m = Self(context);
    m.reads.push_back(address);
    // Only what the image check let through may be read.
    EXPECT_FALSE(m.outside_image.count(address)) << std::hex << address;
    EXPECT_EQ(address, game_sites::kWindowProcSite);
    if (m.read == Read::FailsUntouched) return false;
    *value = m.window_proc_value;
    return m.read == Read::Succeeds;
  }

  std::map<uintptr_t, uint32_t> protections_;
  std::map<uintptr_t, uint8_t> bytes_;
};

class Installer : public testing::Test {
 protected:
  void SetUp() override {
    ConfiguredWidth = 640;
    ConfiguredHeight = 480;
    HostWindowProc = nullptr;
    dir_ = std::filesystem::temp_directory_path() /
           ("qv4_patch_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    settings_ = (dir_ / "qv4.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteSettings(const std::string& text) {
    std::ofstream(settings_, std::ios::binary) << text;
  }

  PatchEnvironment Environment() {
    return {memory.Memory(),   settings_.c_str(), kScaledScreenToClient,
            kScaledWindowProc, &FakeMemory::Pin,  &FakeMemory::BecomeDpiAware};
  }

  FakeMemory memory;
  std::filesystem::path dir_;
  std::string settings_;
};

TEST_F(Installer, WritesEverySiteFromTheSettings) {
  struct Case {
    const char* name;
    const char* settings;  // null: no file
    int32_t width, height;
  };
  const Case cases[] = {
      {"no file", nullptr, 1024, 768},
      {"no section", "[other]\nwidth=800\n", 1024, 768},
      {"both keys", "[settings]\nwidth=800\nheight=600\n", 800, 600},
      {"only width", "[settings]\nwidth=800\n", 800, 768},
      {"only height", "[settings]\nheight=600\n", 1024, 600},
      {"the game's own size", "[settings]\nwidth=640\nheight=480\n", 640, 480},
      {"zero and negative as they come", "[settings]\nwidth=0\nheight=-5\n", 0, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(settings_);
    if (c.settings) WriteSettings(c.settings);
    memory = FakeMemory();
    HostWindowProc = nullptr;

    ApplyPatches(Environment());

    EXPECT_EQ(ConfiguredWidth, c.width);
    EXPECT_EQ(ConfiguredHeight, c.height);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(HostWindowProc), game_sites::kHostWindowProc);
    EXPECT_EQ(memory.Word(game_sites::kHeightSite), static_cast<uint32_t>(c.height));
    EXPECT_EQ(memory.Word(game_sites::kWidthSite), static_cast<uint32_t>(c.width));
    EXPECT_EQ(memory.Word(game_sites::kWidthSite2), static_cast<uint32_t>(c.width));
    EXPECT_EQ(memory.Word(game_sites::kHeightSite2), static_cast<uint32_t>(c.height));
    EXPECT_EQ(memory.Word(game_sites::kScreenToClientSite), kScaledScreenToClient);
    EXPECT_EQ(memory.Word(game_sites::kWindowProcSite), kScaledWindowProc);
  }
}

// Asked for once, after the check that this is the game and before the
// first byte written, unless the file says dpiaware=0; the sites are
// written either way.
TEST_F(Installer, MakesTheGameDpiAwareUnlessTheSettingsSayNot) {
  constexpr size_t kProbe = 6 * 2;
  const struct {
    const char* settings;
    bool aware;
  } cases[] = {
      {"[settings]\nwidth=800\n", true},
      {"[settings]\ndpiaware=1\n", true},
      {"[settings]\ndpiaware=2\n", true},
      {"[settings]\ndpiaware=0\n", false},
      {"[settings]\ndpiaware=0\nfullscreen=1\n", false},
      {"[other]\ndpiaware=0\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteSettings(c.settings);
    memory = FakeMemory();
    ApplyPatches(Environment());
    EXPECT_EQ(memory.awareness, c.aware ? std::vector<size_t>{kProbe} : std::vector<size_t>{});
    EXPECT_EQ(memory.Word(game_sites::kWindowProcSite), kScaledWindowProc);
  }
}

TEST_F(Installer, SitesAreLittleEndian) {
  WriteSettings("[settings]\nwidth=800\nheight=600\n");
  ApplyPatches(Environment());
  const uint8_t width[] = {0x20, 0x03, 0x00, 0x00}, height[] = {0x58, 0x02, 0x00, 0x00};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(memory.Byte(game_sites::kWidthSite + i), width[i]);
    EXPECT_EQ(memory.Byte(game_sites::kWidthSite2 + i), width[i]);
    EXPECT_EQ(memory.Byte(game_sites::kHeightSite + i), height[i]);
    EXPECT_EQ(memory.Byte(game_sites::kHeightSite2 + i), height[i]);
  }
  EXPECT_EQ(memory.Byte(game_sites::kScreenToClientSite), 0x30u);
  EXPECT_EQ(memory.Byte(0x4B9227), 0x10u);
}

// First every site is made writable and put back at once, so that a refusal
// comes before any byte is written. Then per site: source then destination
// made writable, the copy, the destination and the source put back as they
// were, and the written range flushed. Last the library is pinned.
TEST_F(Installer, ChangesAndRestoresProtectionsSiteBySiteInTableOrder) {
  ApplyPatches(Environment());

  const struct {
    uintptr_t address;
    const void* source;  // null: a cell of the installer's own
    uint32_t protection;
  } sites[] = {
      {game_sites::kHeightSite, &ConfiguredHeight, kExecuteRead},
      {game_sites::kWidthSite, &ConfiguredWidth, kExecuteRead},
      {game_sites::kWidthSite2, &ConfiguredWidth, kExecuteRead},
      {game_sites::kHeightSite2, &ConfiguredHeight, kExecuteRead},
      {game_sites::kScreenToClientSite, nullptr, kReadOnly},
      {game_sites::kWindowProcSite, nullptr, kExecuteRead},
  };
  constexpr size_t kProbe = 6 * 2;
  ASSERT_EQ(memory.calls.size(), kProbe + 6u * 5u);
  for (size_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(testing::Message() << "probe of site " << r + 1);
    const FakeMemory::Call* call = &memory.calls[r * 2];
    EXPECT_EQ(call[0], (FakeMemory::Call{false, sites[r].address, 0, 4, kPageExecuteReadWrite}));
    EXPECT_EQ(call[1], (FakeMemory::Call{false, sites[r].address, 0, 4, sites[r].protection}));
  }
  for (size_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(testing::Message() << "site " << r + 1);
    const FakeMemory::Call* call = &memory.calls[kProbe + r * 5];
    uintptr_t source = call[0].address;
    if (sites[r].source) {
      EXPECT_EQ(source, reinterpret_cast<uintptr_t>(sites[r].source));
    }
    uintptr_t at = sites[r].address;
    uint32_t source_was = memory.InitialProtection(source & ~(kPage - 1));
    EXPECT_EQ(call[0], (FakeMemory::Call{false, source, 0, 4, kPageExecuteReadWrite}));
    EXPECT_EQ(call[1], (FakeMemory::Call{false, at, 0, 4, kPageExecuteReadWrite}));
    EXPECT_EQ(call[2], (FakeMemory::Call{true, at, source, 4, 0}));
    EXPECT_EQ(call[3], (FakeMemory::Call{false, at, 0, 4, sites[r].protection}));
    EXPECT_EQ(call[4], (FakeMemory::Call{false, source, 0, 4, source_was}));
    ASSERT_GT(memory.flushes.size(), r);
    EXPECT_EQ(memory.flushes[r], (FakeMemory::Range{at, 4, kProbe + r * 5 + 5}));
  }
  EXPECT_EQ(memory.flushes.size(), 6u);
  EXPECT_EQ(memory.pins, std::vector<size_t>{memory.calls.size()});
  for (uintptr_t page : memory.touched_pages)
    EXPECT_EQ(memory.ProtectionOf(page), memory.InitialProtection(page)) << std::hex << page;
}

// A site whose page cannot be made writable: no byte written, nothing left
// changed, nothing pinned, whichever site it is.
TEST_F(Installer, WritesNothingWhenASiteCannotBeMadeWritable) {
  WriteSettings("[settings]\nwidth=800\nheight=600\n");
  for (uintptr_t page : {0x457000u, 0x4B9000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << page);
    memory = FakeMemory();
    memory.refused_pages.insert(page);
    HostWindowProc = nullptr;
    ApplyPatches(Environment());
    for (const FakeMemory::Call& call : memory.calls) EXPECT_FALSE(call.copy);
    for (uintptr_t touched : memory.touched_pages)
      EXPECT_EQ(memory.ProtectionOf(touched), memory.InitialProtection(touched))
          << std::hex << touched;
    EXPECT_TRUE(memory.flushes.empty());
    EXPECT_TRUE(memory.pins.empty());
    EXPECT_TRUE(memory.awareness.empty());
    EXPECT_EQ(HostWindowProc, nullptr);
  }
}

TEST_F(Installer, PatchBytesOnOnePageEndsWithThatPagesProtection) {
  alignas(4096) static uint8_t page[4096];
  std::memcpy(page, "\x11\x22\x33\x44", 4);
  uintptr_t base = reinterpret_cast<uintptr_t>(page);
  ASSERT_EQ(memory.ProtectionOf(base), kReadWrite);

  void* result = PatchBytes(memory.Memory(), page + 100, page, 4);

  EXPECT_EQ(result, page + 100);
  EXPECT_EQ(memory.Word(base + 100), 0x44332211u);
  EXPECT_EQ(memory.ProtectionOf(base), kReadWrite);
}

TEST_F(Installer, WritesNothingUnlessEverySiteLiesInTheGameImage) {
  for (uintptr_t missing : game_sites::kSites) {
    SCOPED_TRACE(testing::Message() << std::hex << missing);
    memory = FakeMemory();
    memory.outside_image.insert(missing);
    HostWindowProc = nullptr;
    ApplyPatches(Environment());
    EXPECT_TRUE(memory.calls.empty());
    EXPECT_TRUE(memory.pins.empty());
    EXPECT_TRUE(memory.awareness.empty());
    EXPECT_EQ(HostWindowProc, nullptr);
  }
}

// After a look at site 6 alone: nothing written, flushed or pinned, and the
// window procedure not taken over.
void ExpectOnlySite6Read(const FakeMemory& memory) {
  EXPECT_EQ(memory.reads, std::vector<uintptr_t>{game_sites::kWindowProcSite});
  EXPECT_TRUE(memory.calls.empty());
  EXPECT_TRUE(memory.flushes.empty());
  EXPECT_TRUE(memory.pins.empty());
  EXPECT_TRUE(memory.awareness.empty());
  EXPECT_EQ(HostWindowProc, nullptr);
}

// Another build of the game: the sites lie in its image, but site 6 holds
// something else, so nothing there is what the table expects.
TEST_F(Installer, TouchesNothingInAnotherBuild) {
  WriteSettings("[settings]\nwidth=800\nheight=600\n");
  for (uint32_t other : {0u, 0x454341u, 0x40434500u, 0x10004560u}) {
    SCOPED_TRACE(testing::Message() << std::hex << other);
    memory = FakeMemory();
    memory.window_proc_value = other;
    HostWindowProc = nullptr;
    ApplyPatches(Environment());
    ExpectOnlySite6Read(memory);
  }
}

// Site 6 cannot be read: whatever the read left in its cell, the build is
// not known, and nothing is touched.
TEST_F(Installer, TouchesNothingWhenSite6CannotBeRead) {
  WriteSettings("[settings]\nwidth=800\nheight=600\n");
  for (FakeMemory::Read read : {FakeMemory::Read::FailsUntouched, FakeMemory::Read::FailsFilled}) {
    SCOPED_TRACE(read == FakeMemory::Read::FailsUntouched ? "cell untouched" : "cell filled");
    memory = FakeMemory();
    memory.read = read;
    HostWindowProc = nullptr;
    ApplyPatches(Environment());
    ExpectOnlySite6Read(memory);
  }
}

// Only a 64-bit build has addresses that a 4-byte site cannot hold.
#if UINTPTR_MAX > 0xFFFFFFFFu
TEST_F(Installer, WritesNothingWhenARoutineAddressDoesNotFitItsSite) {
  PatchEnvironment environment = Environment();
  environment.scaled_window_proc = static_cast<uintptr_t>(0x100000000ull + 0x1000);
  ApplyPatches(environment);
  EXPECT_TRUE(memory.calls.empty());
  EXPECT_TRUE(memory.awareness.empty());
}
#endif

TEST_F(Installer, OnlyProcessAttachPatchesAndEveryReasonSucceeds) {
  for (uint32_t reason : {0u, 2u, 3u, 4u, 99u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(HandleLoaderNotification(reason, Environment())) << reason;
    EXPECT_TRUE(memory.calls.empty()) << reason;
    EXPECT_TRUE(memory.awareness.empty()) << reason;
  }
  EXPECT_EQ(ConfiguredWidth, 640);
  EXPECT_EQ(HostWindowProc, nullptr);

  EXPECT_TRUE(HandleLoaderNotification(1, Environment()));
  EXPECT_EQ(memory.calls.size(), 6u * 2u + 30u);
  EXPECT_EQ(memory.pins.size(), 1u);
  EXPECT_EQ(ConfiguredWidth, 1024);
}

}  // namespace
