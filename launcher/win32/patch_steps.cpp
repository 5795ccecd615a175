/*
 * Creates the game's process suspended, has a thread inside it call LoadLibraryW, then reads the
 * patched places back out of its memory. The process that CreateSuspended makes goes to LoadInto,
 * and the module base from LoadInto goes to CheckSites, so they run in that order, before the main
 * thread is resumed. After a failure the process still exists; ending it is left to the caller.
 */
#include "patch_steps.h"

#include "hex.h"
#include "site_values.h"
#include "win32_helpers.h"

namespace {

constexpr DWORD kLoadTimeoutMs = 60000;

// A read of fewer than four bytes counts as failed, so a partly filled value is not used.
bool ReadSite(HANDLE process, uint32_t address, uint32_t* value) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, reinterpret_cast<const void*>(uintptr_t{address}), value, 4,
                           &got) &&
         got == 4;
}

// True when `address` lies in the image loaded at `module`: in the library,
// not merely in some image (the game's own, a system DLL).
bool InModule(HANDLE process, uint32_t address, uint32_t module) {
  MEMORY_BASIC_INFORMATION info;
  if (!VirtualQueryEx(process, reinterpret_cast<const void*>(uintptr_t{address}), &info,
                      sizeof info))
    return false;
  // AllocationBase is the start of the whole image whichever section the address lies in, so it
  // can be compared with the module's base.
  return info.Type == MEM_IMAGE &&
         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.AllocationBase)) == module;
}

}  // namespace

Outcome LastErrorOutcome(Txt step) {
  DWORD error = GetLastError();
  return FailedOutcome(Say(step), error, win32::SystemText(error));
}

bool CreateSuspended(const std::wstring& game, const std::wstring& line, const std::wstring& folder,
                     PROCESS_INFORMATION* info, bool* again) {
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  startup.cb = sizeof startup;
  // The call below inherits no handles, so handle values copied from the launcher's own startup
  // data would mean nothing in the game.
  startup.dwFlags &= ~static_cast<DWORD>(STARTF_USESTDHANDLES);
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
  startup.lpReserved = nullptr;
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;
  return win32::StartProcess(
      [&] {
        std::wstring writable = line;
        return CreateProcessW(game.c_str(), writable.data(), nullptr, nullptr, FALSE,
                              CREATE_SUSPENDED, nullptr, folder.c_str(), &startup, info);
      },
      again);
}

bool LoadInto(HANDLE process, const std::wstring& library, uint32_t* module, Outcome* outcome) {
  // Counts the closing null, which LoadLibraryW needs to find the path's end: 20 characters take
  // 42 bytes.
  const SIZE_T bytes = (library.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) {
    *outcome = LastErrorOutcome(Txt::StepReserve);
    return false;
  }
  bool ok = false;
  if (!WriteProcessMemory(process, remote, library.c_str(), bytes, nullptr)) {
    *outcome = LastErrorOutcome(Txt::StepWrite);
  } else {
    // kernel32 lies at the same address in every process of this bitness.
    auto load =
        win32::RoutineOf<LPTHREAD_START_ROUTINE>(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW");
    // LoadLibraryW takes one pointer, as a thread routine does; `remote` is the path's address in
    // the game, not here.
    win32::Handle thread(CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr));
    if (!thread.h) {
      *outcome = LastErrorOutcome(Txt::StepThread);
    } else if (WaitForSingleObject(thread.h, kLoadTimeoutMs) != WAIT_OBJECT_0) {
      // A wait that times out sets no error of its own, and LastErrorOutcome reads the last one.
      SetLastError(ERROR_TIMEOUT);
      *outcome = LastErrorOutcome(Txt::StepLoadInTime);
    } else {
      // The thread's exit code is what LoadLibraryW returned, cut to 32 bits.
      DWORD result = 0;
      GetExitCodeThread(thread.h, &result);
      *module = result;
      ok = true;
    }
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return ok;
}

std::wstring CheckSites(HANDLE process, uint32_t module, int32_t width, int32_t height,
                        SitesSeen* seen) {
  SitesSeen ignored;
  if (!seen) seen = &ignored;
  const auto named = [](size_t i) {
    return L"site " + std::to_wstring(i + 1) + L" (" +
           Hex<wchar_t>(game_build::kPatchTable[i].address) + L")";
  };
  uint32_t values[kSiteCount] = {};
  // Stops at the first unreadable site: if that is site 3, `seen` holds two values and a detail
  // naming site 3.
  for (size_t i = 0; i < kSiteCount; ++i) {
    if (!ReadSite(process, game_build::kPatchTable[i].address, &values[i])) {
      seen->detail = named(i) + L" cannot be read";
      return Say(Txt::RowsUnreadable);
    }
    seen->values.push_back(values[i]);
  }
  struct Library {
    HANDLE process;
    uint32_t module;
  } const library = {process, module};
  // One past the last index, so it stands for no site unless JudgeSites sets another.
  size_t wrong = kSiteCount;
  std::wstring verdict = JudgeSites(
      values, width, height,
      [](const void* context, uint32_t address) {
        const auto* in = static_cast<const Library*>(context);
        return InModule(in->process, address, in->module);
      },
      &library, &wrong);
  if (wrong < kSiteCount) {
    if (IsSizeSite(wrong))
      seen->detail =
          named(wrong) + L" holds " + std::to_wstring(static_cast<int32_t>(values[wrong]));
    else
      seen->detail = named(wrong) + L" holds " + Hex<wchar_t>(values[wrong]) +
                     L", the library lies at " + Hex<wchar_t>(module);
  }
  return verdict;
}
