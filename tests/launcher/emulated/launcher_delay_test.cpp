// The shipped 32-bit QV4Launcher.exe loads user32, gdi32 and comctl32 only
// when it shows a window or a box. Its delay-load path (the routine's stub,
// the shared tail that saves the registers, the runtime's loading helper)
// is run here instruction by instruction, as shipped, for the routines a
// refusal's box and the size window call first: the call must reach the
// routine with its arguments, pop them as stdcall does, and leave the slot
// holding the routine for the next call.
#include "machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using emu::Machine;

std::filesystem::path LauncherPath() {
  if (const char* path = std::getenv("QV4_LAUNCHER_EXE")) return path;
  return QV4_SHIPPED_LAUNCHER;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

constexpr uint32_t kModuleBase = 0x10000000;  // what LoadLibraryA hands out

// Bytes of arguments each window routine takes (and pops).
const std::map<std::string, uint16_t> kRoutineBytes = {
    {"MessageBoxW", 16}, {"InitCommonControlsEx", 4}, {"GetDC", 4}, {"CreateFontA", 56}};

class LauncherDelayLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(LauncherPath())) << LauncherPath();
    image_ = emu::LoadImage(machine_, LauncherPath(), 0,
                            [this](const std::string& dll, const std::string& name) {
                              return Resolve(Lower(dll), name);
                            });
  }

  // The runtime's own imports: what the loading helper needs is modelled;
  // anything else it calls stops the run, naming itself.
  uint32_t Resolve(const std::string& dll, const std::string& name) {
    const std::string key = dll + "!" + name;
    if (key == "kernel32.dll!LoadLibraryA")
      return machine_.AddStub(key, 4, [this](const Machine::Args& arg) {
        const std::string module = Lower(machine_.ReadString(arg(0)));
        loaded_.push_back(module);
        const auto known = std::find(kDlls.begin(), kDlls.end(), module);
        return known == kDlls.end()
                   ? 0u
                   : kModuleBase + 0x100000 * static_cast<uint32_t>(known - kDlls.begin());
      });
    if (key == "kernel32.dll!GetProcAddress")
      return machine_.AddStub(key, 8, [this](const Machine::Args& arg) {
        const uint32_t module = arg(0);
        if (module < kModuleBase || module >= kModuleBase + 0x100000 * kDlls.size()) return 0u;
        const std::string dll = kDlls[(module - kModuleBase) / 0x100000];
        const std::string routine = machine_.ReadString(arg(1));
        const auto bytes = kRoutineBytes.find(routine);
        if (bytes == kRoutineBytes.end()) return 0u;
        return machine_.AddStub(dll + "!" + routine, bytes->second,
                                [this, routine](const Machine::Args& a) {
                                  reached_.push_back(routine);
                                  if (routine == "MessageBoxW")
                                    box_text_ = machine_.ReadWideString(a(1));
                                  return 0x1234u;
                                });
      });
    if (key == "kernel32.dll!FreeLibrary")
      return machine_.AddStub(key, 4, [](const Machine::Args&) { return 1u; });
    return machine_.AddStub(key, 0, [this, key](const Machine::Args&) {
      machine_.Fail("the delay-load path called " + key + ", which is not modelled here");
      return 0u;
    });
  }

  // The slot of `routine` in the delay-import table of `dll`, found as the
  // loading helper finds it: by the descriptor's name and name table.
  uint32_t Slot(const std::string& dll, const std::string& routine) {
    for (uint32_t at = image_.base; at + 32 <= image_.base + image_.size; at += 4) {
      if (!machine_.Committed(at) || !machine_.Committed(at + 31)) continue;
      const uint32_t attrs = machine_.Read32(at), name = machine_.Read32(at + 4),
                     iat = machine_.Read32(at + 12), names = machine_.Read32(at + 16);
      if (attrs != 1 || !InImage(name) || !InImage(iat) || !InImage(names)) continue;
      if (Lower(machine_.ReadString(image_.base + name, 64)) != dll) continue;
      for (uint32_t i = 0;; ++i) {
        const uint32_t entry = machine_.Read32(image_.base + names + 4 * i);
        if (!entry) break;
        if (!(entry & 0x80000000) && machine_.ReadString(image_.base + entry + 2, 128) == routine)
          return image_.base + iat + 4 * i;
      }
    }
    return 0;
  }
  bool InImage(uint32_t rva) const { return rva && rva < image_.size; }

  const std::vector<std::string> kDlls = {"user32.dll", "gdi32.dll", "comctl32.dll"};
  Machine machine_;
  emu::LoadedImage image_;
  std::vector<std::string> loaded_, reached_;
  std::string box_text_;
};

TEST_F(LauncherDelayLoad, FirstCallsLoadTheirDllAndReachTheRoutine) {
  const struct {
    const char* dll;
    const char* routine;
  } cases[] = {{"user32.dll", "MessageBoxW"},
               {"comctl32.dll", "InitCommonControlsEx"},
               {"user32.dll", "GetDC"},
               {"gdi32.dll", "CreateFontA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dll) + "!" + c.routine);
    const uint32_t slot = Slot(c.dll, c.routine);
    ASSERT_NE(slot, 0u) << "no delay-import entry";
    const uint32_t stub = machine_.Read32(slot);
    ASSERT_NE(stub, 0u) << "the slot is empty: the first call would jump to address 0";

    const uint16_t bytes = kRoutineBytes.at(c.routine);
    std::vector<uint32_t> args(bytes / 4, 0);
    uint32_t text = 0;
    if (std::string(c.routine) == "MessageBoxW") {
      const std::u16string message = u"The game's program does not exist";
      text = machine_.Scratch(static_cast<uint32_t>(2 * message.size() + 2));
      machine_.Write(text, message.c_str(), 2 * message.size() + 2);
      args = {0, text, text, 0x10};
    }
    reached_.clear();
    const emu::CallResult r = machine_.Call(stub, args);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.eax, 0x1234u);
    EXPECT_EQ(r.popped, bytes) << "the stub's frame is not the routine's stdcall one";
    EXPECT_EQ(r.saved.ebx, r.before.ebx);
    EXPECT_EQ(r.saved.esi, r.before.esi);
    EXPECT_EQ(r.saved.edi, r.before.edi);
    EXPECT_EQ(r.saved.ebp, r.before.ebp);
    EXPECT_EQ(reached_, std::vector<std::string>{c.routine});
    if (text) {
      EXPECT_EQ(box_text_, "The game's program does not exist");
    }
    EXPECT_NE(machine_.Read32(slot), stub) << "the slot still leads to the loading stub";

    // The next call goes straight to the routine: no second load.
    const size_t loads = loaded_.size();
    const emu::CallResult again = machine_.Call(machine_.Read32(slot), args);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(loaded_.size(), loads);
  }
  // Each DLL was loaded by its own name, once.
  for (const auto& dll : kDlls)
    EXPECT_EQ(std::count(loaded_.begin(), loaded_.end(), dll), 1) << dll;
}

}  // namespace
