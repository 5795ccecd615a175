// Programs the library does not fit: it must load, write nothing and leave
// them running.
//
// Usage: patch_other_host unmapped   image at the usual 64-bit base;
//                                    nothing committed at the six sites
//        patch_other_host foreign    the same, with the six sites in the
//                                    process heap's committed memory
//        patch_short_host partial    image at 0x400000 that spans five of the
//                                    sites; the import site lies in the heap
//                                    (another build of the game)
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

bool InOwnImage(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info = Query(address);
  return info.State == MEM_COMMIT && info.AllocationBase == GetModuleHandleA(nullptr);
}

// Grows the process heap, which lies just above the low images under
// Wine, until the address is committed heap memory, filled with a pattern.
// Writing there would corrupt the heap.
bool CommitThroughHeap(uintptr_t address) {
  for (int i = 0; i < 1024 && Query(address).State != MEM_COMMIT; ++i) {
    void* block = HeapAlloc(GetProcessHeap(), 0, 0x8000);
    if (!block) break;
    std::memset(block, 0xC3, 0x8000);
  }
  MEMORY_BASIC_INFORMATION info = Query(address);
  if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) return true;
  std::printf("0x%llx is not in the heap's committed memory\n",
              static_cast<unsigned long long>(address));
  return false;
}

void Protect(uintptr_t from, uintptr_t to, DWORD protection) {
  DWORD old;
  VirtualProtect(reinterpret_cast<void*>(from), to - from, protection, &old);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 2 ? argv[1] : "";
  if (!std::strcmp(mode, "unmapped")) {
    for (uintptr_t site : kSites) CHECK(Query(site).State != MEM_COMMIT);
  } else if (!std::strcmp(mode, "foreign")) {
    for (uintptr_t site : kSites)
      if (!CommitThroughHeap(site)) return 2;
  } else if (!std::strcmp(mode, "partial")) {
    for (uintptr_t site : kSites)
      if (site != kScreenToClientSite && !InOwnImage(site)) {
        std::printf("0x%llx must lie in this program's image\n",
                    static_cast<unsigned long long>(site));
        return 2;
      }
    Protect(0x454000, 0x458000, PAGE_EXECUTE_READ);
    if (InOwnImage(kScreenToClientSite) || !CommitThroughHeap(kScreenToClientSite)) return 2;
  } else {
    std::printf("usage: patch_other_host unmapped|foreign, patch_short_host partial\n");
    return 2;
  }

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
  // Still a working program, with the platform's conversion where it was.
  POINT point = {10, 10};
  CHECK(ScreenToClient(GetDesktopWindow(), &point));
  if (library) FreeLibrary(library);
  return Finish(mode);
}
