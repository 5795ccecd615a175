#include "installer.h"

#include "window_settings.h"

// The game's own size until the library has read qv4.ini.
int32_t ConfiguredWidth = window_settings::kGameWidth;
int32_t ConfiguredHeight = window_settings::kGameHeight;
WindowProcedure HostWindowProc = nullptr;
placement::Mode WindowMode;

namespace {

bool FitsSite(uintptr_t address) { return address <= UINT32_MAX; }

bool AllSitesPatchable(const PatchEnvironment& environment) {
  if (!FitsSite(environment.scaled_screen_to_client) || !FitsSite(environment.scaled_window_proc))
    return false;
  for (const PatchSite& site : kPatchTable)
    if (!environment.memory.in_main_image(environment.memory.context, site.address, site.count))
      return false;
  // Another build keeps something else there, and its code elsewhere.
  uint32_t window_proc = 0;
  return environment.memory.read32(environment.memory.context, game_build::kWindowProcSite,
                                   &window_proc) &&
         window_proc == game_build::kHostWindowProc;
}

// Each site made writable and put back at once, before any is written: a
// refusal (Arbitrary Code Guard, a security tool) then leaves the game as
// it was instead of faulting halfway through.
bool AllSitesWritable(const PatchMemory& memory) {
  for (const PatchSite& site : kPatchTable) {
    void* at = reinterpret_cast<void*>(site.address);
    uint32_t was = 0, ignored = 0;
    if (!memory.protect(memory.context, at, site.count, kPageExecuteReadWrite, &was)) return false;
    memory.protect(memory.context, at, site.count, was, &ignored);
  }
  return true;
}

}  // namespace

void* PatchBytes(const PatchMemory& memory, void* destination, const void* source, uint32_t count) {
  void* mutable_source = const_cast<void*>(source);
  uint32_t source_protection = 0;
  uint32_t destination_protection = 0;
  memory.protect(memory.context, mutable_source, count, kPageExecuteReadWrite, &source_protection);
  memory.protect(memory.context, destination, count, kPageExecuteReadWrite,
                 &destination_protection);
  memory.copy(memory.context, destination, source, count);
  // Reverse order: should both lie on one page, it ends as it began.
  uint32_t ignored;
  memory.protect(memory.context, destination, count, destination_protection, &ignored);
  memory.protect(memory.context, mutable_source, count, source_protection, &ignored);
  return destination;
}

void ApplyPatches(const PatchEnvironment& environment) {
  const window_settings::Settings wanted = window_settings::Read(environment.settings_path);
  ConfiguredWidth = wanted.Width();
  ConfiguredHeight = wanted.Height();
  WindowMode = placement::ModeOf(wanted);
  if (!AllSitesPatchable(environment) || !AllSitesWritable(environment.memory)) return;
  if (wanted.DpiAware()) environment.become_dpi_aware(environment.memory.context);

  // Set before site 6 makes the game's window reach ScaledWindowProc.
  HostWindowProc = reinterpret_cast<WindowProcedure>(uintptr_t{game_build::kHostWindowProc});

  for (const PatchSite& site : kPatchTable) {
    uint32_t cell = 0;
    const void* source = &cell;
    switch (site.value) {
      case PatchValue::Height:
        source = &ConfiguredHeight;
        break;
      case PatchValue::Width:
        source = &ConfiguredWidth;
        break;
      case PatchValue::ScaledScreenToClient:
        cell = static_cast<uint32_t>(environment.scaled_screen_to_client);
        break;
      case PatchValue::ScaledWindowProc:
        cell = static_cast<uint32_t>(environment.scaled_window_proc);
        break;
    }
    void* destination = reinterpret_cast<void*>(site.address);
    PatchBytes(environment.memory, destination, source, site.count);
    environment.memory.flush(environment.memory.context, destination, site.count);
  }
  environment.pin(environment.memory.context);
}

bool HandleLoaderNotification(uint32_t reason, const PatchEnvironment& environment) {
  if (reason == kProcessAttach) ApplyPatches(environment);
  return true;
}
