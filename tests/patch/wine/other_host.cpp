// Programs the library does not fit: it must load, write nothing and leave
// them running.
//
// Usage: patch_other_host unmapped   image clear of the game's base;
//                                    nothing committed at the six sites
//        patch_other_host foreign    the same, with the six sites in a block
//                                    of a heap (the program's own data)
//        patch_short_host partial    image at 0x400000 that spans five of the
//                                    sites; the import site lies in a block of
//                                    a heap (another build of the game)
//
// What lies at the sites must be the test's doing, in every layout: by the
// time a program's own first code runs, Wine's loader has made the process
// heap, and where it lies is the layout's business (32-bit Wine in a 32-bit
// prefix puts it low, and with the heap checks on it grows over the sites
// before main). So each case starts this program again, suspended, before
// the loader has run or anything has allocated, reserves the range around
// the sites in that copy, and lets it run the case there: "unmapped" leaves
// the range reserved (never committed: as unmapped as the library can
// tell), the others make a heap in it whose one block, filled with a
// pattern, covers the sites. Nothing else uses a range the test holds, so a
// change there is the library's write. A premise that cannot be made fails
// as "set-up: ...", never passes.
#include "host_check.h"

#include <cstring>

#ifdef QV4_HOST_SECTION_BYTES
__attribute__((section(".game"), used,
               aligned(4096))) unsigned char GameImage[QV4_HOST_SECTION_BYTES] = {1};
#endif

namespace {

struct SiteState {
  bool readable;
  uint32_t value;
  DWORD state, protection;
};

void Take(SiteState (&sites)[6]) {
  for (int i = 0; i < 6; ++i) {
    MEMORY_BASIC_INFORMATION info = Query(kSites[i]);
    sites[i] = {Readable(kSites[i]), 0, info.State, info.Protect};
    if (sites[i].readable) sites[i].value = Read32(kSites[i]);
  }
}

// The range each case holds, on the allocation granularity: every site, or
// the import site alone where the image spans the others.
struct Range {
  uintptr_t from, to;
};
constexpr Range kAllSites = {0x450000, 0x4C0000}, kImportSite = {0x4B0000, 0x4C0000};
static_assert(kAllSites.from <= kWindowProcSite && kScreenToClientSite + 4 <= kAllSites.to);
static_assert(kImportSite.from <= kScreenToClientSite && kScreenToClientSite + 4 <= kImportSite.to);
constexpr const char* kReserved = "reserved";

const char* StateName(DWORD state) {
  return state == MEM_COMMIT ? "committed" : state == MEM_RESERVE ? "reserved" : "free";
}

void SayRegion(const char* what, const MEMORY_BASIC_INFORMATION& info) {
  std::printf("%s: %s region at %p (allocated at %p), 0x%llx bytes, type 0x%lx\n", what,
              StateName(info.State), info.BaseAddress, info.AllocationBase,
              static_cast<unsigned long long>(info.RegionSize),
              static_cast<unsigned long>(info.Type));
}

// Starts this program again as `mode reserved`, suspended, reserves `range`
// in it, runs it and returns its exit code. Unless `must`, a range that
// cannot be reserved is left for the copy to judge.
int RunReserved(const char* mode, Range range, bool must) {
  char self[MAX_PATH * 4];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (!length || length >= sizeof self) {
    std::printf("set-up: this program's path is not known (error %lu)\n", GetLastError());
    return 1;
  }
  char line[sizeof self + 64];
  std::snprintf(line, sizeof line, "\"%s\" %s %s", self, mode, kReserved);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child = {};
  std::fflush(stdout);
  if (!CreateProcessA(self, line, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &child)) {
    std::printf("set-up: this program could not start itself suspended (error %lu)\n",
                GetLastError());
    return 1;
  }
  void* at = VirtualAllocEx(child.hProcess, reinterpret_cast<void*>(range.from),
                            range.to - range.from, MEM_RESERVE, PAGE_NOACCESS);
  if (at != reinterpret_cast<void*>(range.from) && must) {
    const DWORD error = GetLastError();
    MEMORY_BASIC_INFORMATION info = {};
    VirtualQueryEx(child.hProcess, reinterpret_cast<const void*>(range.from), &info, sizeof info);
    std::printf(
        "set-up: 0x%llx..0x%llx could not be reserved in the new process before its "
        "start (error %lu)\n",
        static_cast<unsigned long long>(range.from), static_cast<unsigned long long>(range.to),
        error);
    SayRegion("set-up: found there", info);
    TerminateProcess(child.hProcess, 1);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return 1;
  }
  ResumeThread(child.hThread);
  DWORD code = 1;
  if (WaitForSingleObject(child.hProcess, 240000) != WAIT_OBJECT_0) {
    std::printf("%s: did not end in 240 s\n", mode);
    TerminateProcess(child.hProcess, 1);
  } else {
    GetExitCodeProcess(child.hProcess, &code);
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(code);
}

// True while `range` is still the one reservation RunReserved made: nothing
// in it committed, by anyone.
bool StillReserved(Range range, const char* what) {
  MEMORY_BASIC_INFORMATION info = Query(range.from);
  if (info.State == MEM_RESERVE && info.AllocationBase == reinterpret_cast<void*>(range.from) &&
      info.RegionSize == range.to - range.from)
    return true;
  SayRegion(what, info);
  return false;
}

bool InOwnImage(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info = Query(address);
  return info.State == MEM_COMMIT && info.AllocationBase == GetModuleHandleA(nullptr);
}

// A heap made in `range` (committed here first), with one block over all of
// it but the heap's own header, filled with a pattern and held to the end:
// the sites in it are a program's data, and nothing but the library could
// write there. The heap's own routine takes a base that the caller gives.
HANDLE HeapOver(Range range) {
  using CreateHeap = void*(NTAPI*)(ULONG, void*, SIZE_T, SIZE_T, void*, void*);
  auto create = reinterpret_cast<CreateHeap>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlCreateHeap")));
  const SIZE_T size = range.to - range.from;
  void* base = reinterpret_cast<void*>(range.from);
  if (!create || VirtualAlloc(base, size, MEM_COMMIT, PAGE_READWRITE) != base) {
    std::printf("set-up: the range could not be committed for a heap (error %lu)\n",
                GetLastError());
    return nullptr;
  }
  HANDLE heap = create(0, base, size, size, nullptr, nullptr);
  if (heap != base) {
    std::printf("set-up: no heap could be made at %p (got %p)\n", base, heap);
    return nullptr;
  }
  // The largest block the heap gives: all of it but its own header.
  unsigned char* block = nullptr;
  SIZE_T bytes = size;
  while (!block && bytes > size / 2) {
    bytes -= 0x1000;
    block = static_cast<unsigned char*>(HeapAlloc(heap, 0, bytes));
  }
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  for (uintptr_t site : kSites)
    if (site < range.from || site >= range.to) continue;
    else if (!block || site < at || site + 4 > at + bytes) {
      std::printf("set-up: the heap's block (%p, 0x%llx bytes) does not cover 0x%llx\n",
                  static_cast<void*>(block), static_cast<unsigned long long>(bytes),
                  static_cast<unsigned long long>(site));
      return nullptr;
    }
  std::memset(block, 0xC3, bytes);
  return heap;
}

void Protect(uintptr_t from, uintptr_t to, DWORD protection) {
  DWORD old;
  VirtualProtect(reinterpret_cast<void*>(from), to - from, protection, &old);
}

// The library loaded, and every site as it was.
struct Case {
  const char* mode;
  Range range;
  HANDLE heap;
  bool unmapped;
};

DWORD WINAPI LoadAndCheck(void* argument) {
  const Case& c = *static_cast<const Case*>(argument);
  SiteState before[6], after[6];
  Take(before);
  HMODULE library = LoadPatchLibrary();
  CHECK(library != nullptr);
  Take(after);
  for (int i = 0; i < 6; ++i) {
    std::snprintf(g_context, sizeof g_context, "[site at 0x%llx]",
                  static_cast<unsigned long long>(kSites[i]));
    CHECK_EQ(after[i].state, before[i].state);
    CHECK_EQ(after[i].protection, before[i].protection);
    CHECK_EQ(after[i].readable, before[i].readable);
    CHECK_EQ(after[i].value, before[i].value);
  }
  g_context[0] = 0;
  if (c.unmapped) CHECK(StillReserved(c.range, "the range after the load"));
  if (c.heap) CHECK(HeapValidate(c.heap, 0, nullptr));
  // Still a working program, with the platform's conversion where it was.
  POINT point = {10, 10};
  CHECK(ScreenToClient(GetDesktopWindow(), &point));
  if (library) FreeLibrary(library);
  return static_cast<DWORD>(Finish(c.mode));
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc >= 2 ? argv[1] : "";
  const bool unmapped = !std::strcmp(mode, "unmapped"), foreign = !std::strcmp(mode, "foreign"),
             partial = !std::strcmp(mode, "partial");
  if (!unmapped && !foreign && !partial) {
    std::printf("usage: patch_other_host unmapped|foreign, patch_short_host partial\n");
    return 2;
  }
  const Range range = partial ? kImportSite : kAllSites;
  if (argc != 3 || std::strcmp(argv[2], kReserved)) return RunReserved(mode, range, !partial);

  Case c = {mode, range, nullptr, unmapped};
  if (!partial) {
    if (!StillReserved(range, "set-up: the range is not the reservation made before the start"))
      return 1;
    // Site 6 holds what the build keeps there, so that only the check of
    // where the sites lie stands between the library and a write.
    if (foreign) {
      if (!(c.heap = HeapOver(range))) return 1;
      *reinterpret_cast<volatile uint32_t*>(kWindowProcSite) = kHostWindowProc;
    }
    return LoadAndCheck(&c);
  }

  for (uintptr_t site : kSites)
    if (site != kScreenToClientSite && !InOwnImage(site)) {
      std::printf("set-up: 0x%llx must lie in this program's image\n",
                  static_cast<unsigned long long>(site));
      return 1;
    }
  *reinterpret_cast<volatile uint32_t*>(kWindowProcSite) = kHostWindowProc;
  Protect(0x454000, 0x458000, PAGE_EXECUTE_READ);
  // Where Wine put the main thread's stack right after the program's image
  // (through qemu and in the 64-bit flavour it does), it lies over the
  // import site before the copy could reserve it. Then the import site is
  // that stack's, far below where the main thread waits while the case runs
  // on a thread of its own: committed data of the program that nothing
  // touches. Else the reservation holds a heap.
  const MEMORY_BASIC_INFORMATION site = Query(kScreenToClientSite);
  const MEMORY_BASIC_INFORMATION stack = Query(reinterpret_cast<uintptr_t>(&site));
  if (site.State == MEM_COMMIT && site.Type == MEM_PRIVATE &&
      site.AllocationBase == stack.AllocationBase &&
      reinterpret_cast<uintptr_t>(&site) > kScreenToClientSite + 0x10000) {
    *reinterpret_cast<volatile uint32_t*>(kScreenToClientSite) = 0xC3C3C3C3;
    HANDLE thread = CreateThread(nullptr, 0, LoadAndCheck, &c, 0, nullptr);
    DWORD code = 1;
    if (!thread || WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeThread(thread, &code)) {
      std::printf("set-up: the case's thread did not run (error %lu)\n", GetLastError());
      return 1;
    }
    return static_cast<int>(code);
  }
  if (!StillReserved(range,
                     "set-up: the import site is neither the main thread's stack nor "
                     "the reservation made before the start"))
    return 1;
  if (!(c.heap = HeapOver(range))) return 1;
  return LoadAndCheck(&c);
}
