/*
 * Builds a small 32-bit Windows process around a library that runs on an emulated machine: host
 * program memory, system routines, a heap, files, a window and DPI state. Load places the library
 * and passes Resolve to the image loader, so each import becomes an address in emulated memory, in
 * most cases a stub that runs a C++ model when called. Models read their arguments from the
 * emulated stack, work on emulated memory and share state such as last_error_, handles_ and
 * awareness. Load has to come before Notify, which calls the loaded image's TLS callbacks and
 * entry point. Many models also record their calls, so a test can inspect what the library did.
 */
#include "process.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace emu {

namespace {

constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;
constexpr uint32_t kGenericWrite = 0x40000000, kOpenExisting = 3;
constexpr uint32_t kMemMapped = 0x40000;
// One megabyte from 0x00800000 up to 0x00900000, which the C runtime models carve up from the
// bottom.
constexpr uint32_t kHeap = 0x00800000, kHeapSize = 0x100000;
// The system's modules the library may look routines up in.
constexpr uint32_t kUser32 = 0x77D40000, kShcore = 0x7E650000;
// The same refusal has two forms. SetProcessDpiAwarenessContext returns 0 and sets the plain code
// 5, while SetProcessDpiAwareness returns an HRESULT, 0x80070005, with that code in its low 16
// bits.
constexpr uint32_t kErrorAccessDenied = 5, kEAccessDenied = 0x80070005, kEInvalidArg = 0x80070057;
// A program of another shape keeps its image here.
constexpr uint32_t kOtherProgram = 0x01000000, kOtherProgramSize = 0x10000;

// Error codes the models set.
constexpr uint32_t kErrorFileNotFound = 2, kErrorPathNotFound = 3, kErrorInvalidHandle = 6,
                   kErrorInvalidParameter = 87, kErrorBadLength = 24, kErrorFileInvalid = 1006,
                   kErrorInvalidAddress = 487, kErrorDynamicCodeBlocked = 1655;

// The import's bytes popped by its return: stdcall for the platform's
// routines, cdecl (none) for the C runtime's.
const std::map<std::string, uint16_t> kStdcallBytes = {
    {"VirtualProtect", 16},
    {"VirtualQuery", 12},
    {"GetModuleHandleA", 4},
    {"GetModuleHandleW", 4},
    {"GetModuleHandleExW", 12},
    {"GetModuleHandleExA", 12},
    {"GetProcAddress", 8},
    {"SetProcessDpiAwarenessContext", 4},
    {"SetProcessDpiAwareness", 4},
    {"SetProcessDPIAware", 0},
    {"FlushInstructionCache", 12},
    {"GetCurrentProcess", 0},
    {"GetLastError", 0},
    {"SetLastError", 4},
    {"CreateFileA", 28},
    {"CreateFileW", 28},
    {"MultiByteToWideChar", 24},
    {"ReadFile", 20},
    {"SetFilePointer", 16},
    {"SetFilePointerEx", 20},
    {"GetFileSize", 8},
    {"GetFileSizeEx", 8},
    {"CreateFileMappingA", 24},
    {"CreateFileMappingW", 24},
    {"MapViewOfFile", 20},
    {"UnmapViewOfFile", 4},
    {"CloseHandle", 4},
    {"InitializeCriticalSection", 4},
    {"EnterCriticalSection", 4},
    {"LeaveCriticalSection", 4},
    {"DeleteCriticalSection", 4},
    {"TlsGetValue", 4},
    {"Sleep", 4},
    {"GetClientRect", 8},
    {"ScreenToClient", 8},
};

// Makes module names compare without regard to case. The cast to unsigned char is needed because
// tolower is undefined for negative values, which a plain char can hold.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Names in unmodelled must have the form of the model keys, with a lower-case module and exact
// routine case, such as "kernel32.dll!CreateFileW". Such a routine still resolves, but calling it
// fails the run.
Process::Process(Host host, std::filesystem::path settings_dir, std::set<std::string> unmodelled)
    : dir_(std::move(settings_dir)), unmodelled_(std::move(unmodelled)) {
  machine.Map(kHeap, kHeapSize, kPageReadWrite, kMemPrivate, kHeap);
  heap_ = kHeap;
  heap_end_ = kHeap + kHeapSize;
  // Room for three 32-byte stream records. Resolve gives out this address for the runtime's _iob.
  iob_ = machine.Scratch(3 * 32);
  // This must run before the host is mapped: MapGame resolves ScreenToClient, and Resolve caches
  // its answer, so with an empty table the failing stub would stay in place for good.
  AddModels();

  switch (host) {
    case Host::Game:
      MapGame(kGameBase, kGameEnd);
      break;
    case Host::ShortImage:
      // Another build: its image ends before the import site, and what lies
      // there is heap memory.
      MapGame(kGameBase, 0x4B0000);
      // Passing its own start as allocation base makes this a separate allocation, so VirtualQuery
      // ends a region at the boundary and VirtualProtect refuses a range that crosses it.
      machine.Map(0x4B0000, kGameEnd - 0x4B0000, kPageReadWrite, kMemPrivate, 0x4B0000);
      break;
    case Host::OtherBuild:
      MapGame(kGameBase, kGameEnd);
      // Replaces the value MapGame has just stored, so the layout matches the game while this one
      // site does not.
      machine.Write32(kWindowProcSite, kHostWindowProc + 0x1230);
      break;
    case Host::Unmapped:
    case Host::Private:
    case Host::OtherModule:
      // The main program lives elsewhere in these three cases, and GetModuleHandle with a null
      // name returns this address. They differ in what occupies the game's range: nothing, private
      // memory, or another module's image.
      main_image_ = kOtherProgram;
      machine.Map(kOtherProgram, kOtherProgramSize, kPageExecuteRead, kMemImage, kOtherProgram);
      if (host == Host::Private) {
        machine.Map(kGameBase, kGameEnd - kGameBase, kPageReadWrite, kMemPrivate, kGameBase);
      } else if (host == Host::OtherModule) {
        machine.Map(kGameBase, kGameEnd - kGameBase, kPageExecuteRead, kMemImage, kGameBase);
      }
      if (host != Host::Unmapped) {
        // The sites can then be read but hold the wrong values: each reads 0xC3C3C3C3, not 640 or
        // 480. Unmapped is left out because there is no memory there to write to.
        std::vector<uint8_t> pattern(kGameEnd - kGameBase, 0xC3);
        machine.Write(kGameBase, pattern.data(), pattern.size());
      }
      break;
  }
}

// The sites are absolute addresses, so only the end can sensibly vary between callers. It must lie
// above kCodeStart, or the unsigned length of the code range wraps around.
void Process::MapGame(uint32_t base, uint32_t end) {
  // Headers read-only, code execute-read, the import page read-only, data
  // read-write: as the loader leaves the game.
  machine.Map(base, end - base, kPageReadWrite, kMemImage, base);
  machine.SetProtection(base, kPage, kPageReadOnly);
  // The minimum keeps the change inside the image when it ends before the code normally does.
  machine.SetProtection(kCodeStart, std::min(end, kCodeEnd) - kCodeStart, kPageExecuteRead);
  // A shortened image has no import page yet at this point, so both the protection change and the
  // write of the import slot depend on this test.
  if (end > kImportPage) machine.SetProtection(kImportPage, kPage, kPageReadOnly);
  machine.Write32(kHeightSite, 480);
  machine.Write32(kWidthSite, 640);
  machine.Write32(kWidthSite2, 640);
  machine.Write32(kHeightSite2, 480);
  machine.Write32(kWindowProcSite, kHostWindowProc);
  if (end > kImportPage)
    machine.Write32(kScreenToClientSite, Resolve("USER32.dll", "ScreenToClient"));
  // The game's window procedure: records the message, answers with a
  // result of its own, pops its four arguments.
  machine.PutStub(kHostWindowProc, "game window procedure", 16, [this](const Machine::Args& a) {
    Message m = {a(0), a(1), a(2), a(3)};
    received.push_back(m);
    return HostResult(m);
  });
}

// Turns an import into an address and remembers it, so the same routine has the same address
// whether it comes from the import table, GetProcAddress or the game's own import slot. The module
// name ignores case but the routine name does not. Anything without a model still gets an address,
// so an import that is never called does no harm.
uint32_t Process::Resolve(const std::string& dll, const std::string& name) {
  std::string key = Lower(dll) + "!" + name;
  auto known = stubs_by_name_.find(key);
  if (known != stubs_by_name_.end()) return known->second;
  uint32_t address;
  if (key == "msvcrt.dll!_iob") {
    address = iob_;  // data, not code
  } else if (key == "msvcrt.dll!_initterm") {
    // Calls each non-null routine of [begin, end): it runs emulated code.
    address = machine.AddCode({0x56, 0x57, 0x8B, 0x74, 0x24, 0x0C, 0x8B, 0x7C, 0x24, 0x10,
                               0x39, 0xFE, 0x73, 0x0D, 0x8B, 0x06, 0x85, 0xC0, 0x74, 0x02,
                               0xFF, 0xD0, 0x83, 0xC6, 0x04, 0xEB, 0xEF, 0x5F, 0x5E, 0xC3});
  } else if (auto model = models_.find(key); model != models_.end() && !unmodelled_.count(key)) {
    // The lookup uses the bare routine name, and a missing name means the caller pops the
    // arguments. A new stdcall model with arguments therefore needs an entry in kStdcallBytes, or
    // the stack pointer will be off after each call. ReadFile, for example, has five arguments of
    // 4 bytes, hence 20.
    auto pop = kStdcallBytes.find(name);
    address = machine.AddStub(key, pop == kStdcallBytes.end() ? 0 : pop->second, model->second);
  } else {
    // The names are captured by value because the stub runs long after this call has returned.
    address = machine.AddStub(key, 0, [this, dll, name](const Machine::Args&) {
      machine.Fail("the library called " + dll + "!" + name +
                   ", which the emulated process does not model");
      return 0u;
    });
  }
  stubs_by_name_[key] = address;
  return address;
}

void Process::Load(const std::filesystem::path& dll, uint32_t base) {
  image = LoadImage(machine, dll, base,
                    [this](const std::string& d, const std::string& n) { return Resolve(d, n); });
}

// Walks the zero-terminated array of 4-byte callback addresses in order and stops at the first
// failure, leaving the reason in error. An image without TLS callbacks succeeds at once.
bool Process::RunTls(uint32_t reason) {
  if (!image.tls_callbacks) return true;
  for (uint32_t at = image.tls_callbacks;; at += 4) {
    uint32_t callback = machine.Read32(at);
    if (!callback) return true;
    CallResult r = machine.Call(callback, {image.base, reason, 0});
    if (!r.ok) {
      error = "TLS callback: " + r.error;
      return false;
    }
    // A callback takes three 4-byte arguments and must pop them itself. Any other count shows a
    // wrong calling convention, even if the call otherwise finished.
    if (r.popped != 12) {
      error = "TLS callback popped " + std::to_string(r.popped) + " bytes, not 12";
      return false;
    }
  }
}

// Delivers one loader notification. True means that the calls completed and popped their
// arguments, not that the entry point accepted: its own answer is in entry_result, which keeps its
// old value if the entry point call fails.
bool Process::Notify(uint32_t reason) {
  error.clear();
  // Reason 1 is process attach and 2 is thread attach. For these the TLS callbacks run before the
  // entry point; for the detach reasons, 0 and 3, they run after it.
  const bool attach = reason == 1 || reason == 2;
  if (attach && !RunTls(reason)) return false;
  CallResult r = machine.Call(image.entry, {image.base, reason, 0});
  if (!r.ok) {
    error = "entry point: " + r.error;
    return false;
  }
  if (r.popped != 12) {
    error = "entry point popped " + std::to_string(r.popped) + " bytes, not 12";
    return false;
  }
  entry_result = r.eax;
  if (!attach && !RunTls(reason)) return false;
  return true;
}

// Returns four bytes for each site, in the order of kSites. Uncommitted sites contribute filler
// instead of being skipped, so offsets stay fixed and two snapshots can be compared directly.
std::vector<uint8_t> Process::SiteBytes() const {
  std::vector<uint8_t> bytes;
  for (uint32_t site : kSites) {
    uint8_t b[4] = {0xEE, 0xEE, 0xEE, 0xEE};  // nothing there
    if (machine.Committed(site)) machine.Read(site, b, 4);
    bytes.insert(bytes.end(), b, b + 4);
  }
  return bytes;
}

// Copies the protection of each mapped page, so that a snapshot taken earlier is not affected by
// later changes.
std::map<uint32_t, uint32_t> Process::Protections() const {
  std::map<uint32_t, uint32_t> result;
  for (const auto& [page, info] : machine.pages()) result[page] = info.protection;
  return result;
}

// Numbers go up in steps of 4 and closing a handle does not give its number back, so a stale
// handle cannot come to mean a newer object.
uint32_t Process::NewHandle(Handle handle) {
  uint32_t h = next_handle_;
  next_handle_ += 4;
  handles_[h] = std::move(handle);
  return h;
}

// An unknown handle and one of the wrong kind fail alike, with the invalid-handle error already
// set. Callers only have to return their own failure value. The result points into handles_ and
// stays owned by it.
Process::Handle* Process::Find(uint32_t handle, Handle::Kind kind) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.kind != kind) {
    last_error_ = kErrorInvalidHandle;
    return nullptr;
  }
  return &it->second;
}

// For example, "sub\a.ini" becomes sub/a.ini under dir_, while "C:\a.ini" and "\a.ini" give no
// path.
std::optional<std::filesystem::path> Process::HostPath(const std::string& path) const {
  // Only names relative to the current folder lead anywhere here.
  if (path.empty() || path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos)
    return std::nullopt;
  std::string relative = path;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return dir_ / relative;
}

// Reads the whole file when it is opened, so later reads, seeks and mappings work on that
// snapshot. The path is recorded before any check, which means refused and missing files show up
// in opened_files too. Asking for write access or for any disposition other than opening an
// existing file fails the run, instead of just returning an error.
uint32_t Process::OpenFile(const std::string& path, uint32_t access, uint32_t disposition) {
  opened_files.push_back(path);
  if ((access & kGenericWrite) || disposition != kOpenExisting) {
    machine.Fail("the library opened " + path + " for writing");
    return kInvalidHandle;
  }
  auto host = HostPath(path);
  if (!host) {
    last_error_ = kErrorPathNotFound;
    return kInvalidHandle;
  }
  std::ifstream in(*host, std::ios::binary);
  // On some platforms a stream opens on a directory without complaint, so that case is tested
  // separately and reported as a missing file.
  if (!in || std::filesystem::is_directory(*host)) {
    last_error_ = kErrorFileNotFound;
    return kInvalidHandle;
  }
  Handle h{Handle::File, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, 0};
  return NewHandle(std::move(h));
}

// Fills models_ with entries keyed "module!Routine". The models run later, when emulated code
// calls their stubs, and they hold this and a reference to machine, so the object must stay at the
// same place in memory once constructed.
void Process::AddModels() {
  using A = const Machine::Args&;
  Machine& m = machine;
  auto& k = models_;
  auto kernel = [&k](const std::string& name, Machine::Model model) {
    k["kernel32.dll!" + name] = std::move(model);
  };

  // ---- memory ----
  kernel("VirtualProtect", [this, &m](A a) -> uint32_t {
    uint32_t address = a(0), size = a(1), protection = a(2), previous = a(3);
    // Widens the range to whole pages. With 4 KiB pages, address 0x401FFE and size 4 give first
    // 0x401000 and end 0x403000: four bytes that touch two pages.
    uint32_t first = address & ~(kPage - 1), end = (address + size + kPage - 1) & ~(kPage - 1);
    Protect record = {address, size, protection, 0, false};
    // Failed attempts are recorded as well, with ok false and previous 0.
    auto fail = [&](uint32_t code) {
      last_error_ = code;
      protects.push_back(record);
      return 0u;
    };
    if (!previous || !size) return fail(kErrorInvalidParameter);
    auto it = m.pages().find(first);
    if (it == m.pages().end()) return fail(kErrorInvalidAddress);
    const uint32_t allocation = it->second.allocation_base;
    // Checks every page before changing any, so a refusal leaves all protections as they were. The
    // range must stay within one allocation, and a test can have chosen pages refuse to become
    // writable and executable.
    for (uint32_t page = first; page < end; page += kPage) {
      auto p = m.pages().find(page);
      if (p == m.pages().end() || p->second.allocation_base != allocation)
        return fail(kErrorInvalidAddress);
      if (protection == kPageExecuteReadWrite && refuse_pages.count(page))
        return fail(kErrorDynamicCodeBlocked);
    }
    // Only the first page's old protection is reported, whatever the others had. It has to be
    // taken before SetProtection overwrites it.
    record.previous = it->second.protection;
    record.ok = true;
    m.SetProtection(address, size, protection);
    m.Write32(previous, record.previous);
    protects.push_back(record);
    return 1;
  });
  kernel("VirtualQuery", [this, &m](A a) -> uint32_t {
    uint32_t address = a(0), info = a(1), length = a(2);
    // 28 bytes is the size of the 32-bit result structure, seven fields of 4 bytes.
    if (length < 28) {
      last_error_ = kErrorBadLength;
      return 0;
    }
    // Addresses from 2 GiB up do not belong to the process, so they are an error and not a free
    // region.
    if (address >= 0x80000000u) {
      last_error_ = kErrorInvalidParameter;
      return 0;
    }
    const uint32_t page = address & ~(kPage - 1);
    // In order: base address, allocation base, allocation protection, region size, state,
    // protection, type. The initial values describe free memory, with only the size still to be
    // found.
    uint32_t fields[7] = {page, 0, 0, 0, kMemFree, kPageNoAccess, 0};
    auto it = m.pages().find(page);
    if (it == m.pages().end()) {
      // The page itself is not mapped, so lower_bound finds the next one that is. If page 0x500000
      // is free and the next mapped page is 0x800000, the region size is 0x300000.
      auto next = m.pages().lower_bound(page);
      uint32_t end = next == m.pages().end() ? 0x80000000u : next->first;
      fields[3] = end - page;
    } else {
      const Machine::PageInfo here = it->second;
      // Extends the region while pages are adjacent and agree in allocation, protection and type.
      // It starts at the queried page, not at the start of the run, so the size counts only from
      // there on.
      uint32_t end = page;
      for (auto p = it; p != m.pages().end() && p->first == end &&
                        p->second.allocation_base == here.allocation_base &&
                        p->second.protection == here.protection && p->second.type == here.type;
           ++p)
        end += kPage;
      fields[1] = here.allocation_base;
      fields[2] = here.protection;
      fields[3] = end - page;
      fields[4] = kMemCommit;
      fields[5] = here.protection;
      fields[6] = here.type;
    }
    m.Write(info, fields, sizeof fields);
    return 28;
  });
  kernel("FlushInstructionCache", [this](A a) -> uint32_t {
    flushes.push_back({a(0), a(1), a(2)});
    return 1;
  });
  // The pseudo handle -1, which stands for the calling process and has no entry in handles_.
  kernel("GetCurrentProcess", [](A) -> uint32_t { return 0xFFFFFFFF; });

  // ---- modules ----
  auto module_handle = [this](uint32_t name, bool wide) -> uint32_t {
    // A null name asks for the main program, not for the library.
    if (!name) return main_image_;
    std::string text = Lower(wide ? machine.ReadWideString(name) : machine.ReadString(name));
    if (text == "qv4_patch.dll" || text == "qv4_patch") return image.base;
    if (text == "user32.dll" || text == "user32") return kUser32;
    if ((text == "shcore.dll" || text == "shcore") && shcore_loaded) return kShcore;
    last_error_ = 126;  // ERROR_MOD_NOT_FOUND
    return 0;
  };
  kernel("GetModuleHandleA", [module_handle](A a) { return module_handle(a(0), false); });
  kernel("GetModuleHandleW", [module_handle](A a) { return module_handle(a(0), true); });
  auto module_handle_ex = [this, module_handle, &m](A a, bool wide) -> uint32_t {
    constexpr uint32_t kPin = 1, kUnchanged = 2, kFromAddress = 4;
    uint32_t flags = a(0), name = a(1), out = a(2);
    // Pinning a module and leaving its reference count unchanged contradict each other, so the two
    // flags together are refused.
    if (!out || (flags & kPin && flags & kUnchanged)) {
      last_error_ = kErrorInvalidParameter;
      return 0;
    }
    uint32_t module = 0;
    if (flags & kFromAddress) {
      // With this flag the name argument is an address inside a module. Only the library's own
      // range is recognised, with its end excluded.
      if (name >= image.base && name < image.base + image.size) module = image.base;
    } else {
      module = module_handle(name, wide);
    }
    // The output is written on failure too, as zero, so the caller does not keep an old value.
    m.Write32(out, module);
    if (!module) {
      last_error_ = 126;
      return 0;
    }
    if (flags & kPin) pinned.push_back(module);
    return 1;
  };
  kernel("GetModuleHandleExW", [module_handle_ex](A a) { return module_handle_ex(a, true); });
  kernel("GetModuleHandleExA", [module_handle_ex](A a) { return module_handle_ex(a, false); });
  // Only the awareness calls, where this system has them.
  kernel("GetProcAddress", [this, &m](A a) -> uint32_t {
    // A value below 0x10000 is an ordinal and not a pointer, so it must not be read as a string.
    const std::string name = a(1) >= 0x10000 ? m.ReadString(a(1)) : "";
    // SetProcessDpiAwareness is exported by shcore and the other awareness calls by user32. The
    // routine must also be listed in dpi_routines, which lets a test play a system that lacks some
    // of them.
    const bool user32 = a(0) == kUser32 && name != "SetProcessDpiAwareness";
    const bool shcore = a(0) == kShcore && shcore_loaded && name == "SetProcessDpiAwareness";
    if ((user32 || shcore) && dpi_routines.count(name))
      return Resolve(user32 ? "user32.dll" : "shcore.dll", name);
    last_error_ = 127;  // ERROR_PROC_NOT_FOUND
    return 0;
  });

  // ---- errors, locks, threads: single-threaded here ----
  kernel("GetLastError", [this](A) { return last_error_; });
  kernel("SetLastError", [this](A a) {
    last_error_ = a(0);
    return 0u;
  });
  for (const char* name : {"InitializeCriticalSection", "EnterCriticalSection",
                           "LeaveCriticalSection", "DeleteCriticalSection", "Sleep"})
    kernel(name, [](A) { return 0u; });
  // Zero is also a legitimate slot value, so callers tell it from failure by the last error, which
  // must therefore be cleared here.
  kernel("TlsGetValue", [this](A) {
    last_error_ = 0;
    return 0u;
  });

  // ---- files: a handle table over the real files of the current folder ----
  kernel("CreateFileA", [this, &m](A a) { return OpenFile(m.ReadString(a(0)), a(1), a(4)); });
  kernel("CreateFileW", [this, &m](A a) { return OpenFile(m.ReadWideString(a(0)), a(1), a(4)); });
  // The names here are ASCII; anything else the model refuses as invalid.
  kernel("MultiByteToWideChar", [this, &m](A a) -> uint32_t {
    // A length of -1 means the text ends at its NUL, and the terminator then counts: "abc" gives
    // 4. With an explicit length of 3 the result is 3 and no terminator is written.
    std::string text = a(3) == 0xFFFFFFFF ? m.ReadString(a(2)) : std::string(a(3), '\0');
    if (a(3) != 0xFFFFFFFF) m.Read(a(2), text.data(), a(3));
    else text.push_back('\0');
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) {
        last_error_ = 1113;  // ERROR_NO_UNICODE_TRANSLATION
        return 0;
      }
    // A capacity of zero asks for the number of units needed and writes nothing.
    if (!a(5)) return static_cast<uint32_t>(text.size());
    if (a(5) < text.size()) {
      last_error_ = 122;  // ERROR_INSUFFICIENT_BUFFER
      return 0;
    }
    for (size_t i = 0; i < text.size(); ++i) {
      // An ASCII byte becomes a UTF-16 unit of the same value, so unit i goes at byte offset 2 *
      // i.
      const uint16_t unit = static_cast<unsigned char>(text[i]);
      m.Write(a(4) + static_cast<uint32_t>(2 * i), &unit, 2);
    }
    return static_cast<uint32_t>(text.size());
  });
  kernel("GetFileSize", [this, &m](A a) -> uint32_t {
    Handle* h = Find(a(0), Handle::File);
    if (!h) return 0xFFFFFFFF;
    if (a(1)) m.Write32(a(1), static_cast<uint32_t>(h->data.size() >> 32));
    return static_cast<uint32_t>(h->data.size());
  });
  kernel("GetFileSizeEx", [this, &m](A a) -> uint32_t {
    Handle* h = Find(a(0), Handle::File);
    if (!h) return 0;
    uint64_t size = h->data.size();
    m.Write(a(1), &size, 8);
    return 1;
  });
  // Shared by both seek routines. Method 0 counts from the start, 1 from the current position and
  // 2 from the end. A target before the start is refused and the position stays put; one past the
  // end is allowed, and ReadFile then delivers nothing.
  auto seek = [this, &m](uint32_t handle, int64_t distance, uint32_t method, uint32_t out) -> bool {
    Handle* h = Find(handle, Handle::File);
    if (!h || method > 2) return false;
    int64_t from = method == 0   ? 0
                   : method == 1 ? static_cast<int64_t>(h->position)
                                 : static_cast<int64_t>(h->data.size());
    if (from + distance < 0) {
      last_error_ = 131;  // ERROR_NEGATIVE_SEEK
      return false;
    }
    h->position = static_cast<uint64_t>(from + distance);
    if (out) m.Write(out, &h->position, 8);
    return true;
  };
  kernel("SetFilePointerEx", [seek](A a) -> uint32_t {
    // The 64-bit distance fills two stack slots, low half first, which moves the output pointer to
    // argument 3 and the method to argument 4.
    int64_t distance = static_cast<int64_t>(static_cast<uint64_t>(a(2)) << 32 | a(1));
    return seek(a(0), distance, a(4), a(3)) ? 1 : 0;
  });
  kernel("SetFilePointer", [this, seek, &m](A a) -> uint32_t {
    // Without a pointer to a high half, the low half is signed: 0xFFFFFFF0 means 16 bytes back.
    // With one, the low half is plain bits and the sign comes from the high half.
    int64_t distance = static_cast<int32_t>(a(1));
    if (a(2)) distance = static_cast<int64_t>(static_cast<uint64_t>(m.Read32(a(2))) << 32 | a(1));
    if (!seek(a(0), distance, a(3), 0)) return 0xFFFFFFFF;
    // The lookup cannot throw, since seek has just found this handle.
    uint64_t position = handles_.at(a(0)).position;
    if (a(2)) m.Write32(a(2), static_cast<uint32_t>(position >> 32));
    return static_cast<uint32_t>(position);
  });
  kernel("ReadFile", [this, &m](A a) -> uint32_t {
    Handle* h = Find(a(0), Handle::File);
    if (a(4)) {
      m.Fail("ReadFile with an OVERLAPPED structure");
      return 0;
    }
    if (!h) return 0;
    // Past the end, the subtraction would wrap to a huge count, so nothing is left there. With 10
    // bytes of data at position 8, a request for 4 delivers 2. At the end the call still succeeds
    // with a count of 0, which is how callers recognise end of file.
    uint64_t left = h->position < h->data.size() ? h->data.size() - h->position : 0;
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(a(2), left));
    if (count) m.Write(a(1), h->data.data() + h->position, count);
    h->position += count;
    if (a(3)) m.Write32(a(3), count);
    return 1;
  });
  auto create_mapping = [this](A a) -> uint32_t {
    Handle* file = Find(a(0), Handle::File);
    if (!file) return 0;
    // Arguments 3 and 4 are the maximum size, and zero for both means the size of the file.
    if (file->data.empty() && !a(3) && !a(4)) {
      last_error_ = kErrorFileInvalid;  // an empty file cannot be mapped
      return 0;
    }
    // The mapping takes its own copy of the bytes, so it keeps working after the file handle is
    // closed.
    return NewHandle({Handle::Mapping, file->data, 0});
  };
  kernel("CreateFileMappingA", create_mapping);
  kernel("CreateFileMappingW", create_mapping);
  kernel("MapViewOfFile", [this, &m](A a) -> uint32_t {
    Handle* h = Find(a(0), Handle::Mapping);
    if (!h) return 0;
    uint64_t offset = static_cast<uint64_t>(a(2)) << 32 | a(3);
    if (offset > h->data.size()) {
      last_error_ = kErrorInvalidParameter;
      return 0;
    }
    // A length of zero means everything from the offset to the end.
    uint32_t bytes = a(4) ? a(4) : static_cast<uint32_t>(h->data.size() - offset);
    // With 4 KiB pages, a view of 5000 bytes occupies 8192, and the next view starts 12288 bytes
    // after this one.
    uint32_t size = (bytes + kPage - 1) & ~(kPage - 1);
    uint32_t base = next_view_;
    next_view_ += size + kPage;  // a gap, so a read past the view faults
    m.Map(base, size, kPageReadOnly, kMemMapped, base);
    if (bytes) m.Write(base, h->data.data() + offset, bytes);
    // Unmapping is given only the address, so the size has to be kept here.
    views_[base] = size;
    return base;
  });
  kernel("UnmapViewOfFile", [this, &m](A a) -> uint32_t {
    // Only the exact start of a view is accepted, not an address inside it.
    auto it = views_.find(a(0));
    if (it == views_.end()) {
      last_error_ = kErrorInvalidAddress;
      return 0;
    }
    m.Unmap(it->first, it->second);
    views_.erase(it);
    return 1;
  });
  kernel("CloseHandle", [this](A a) -> uint32_t {
    // Mappings and views made from a closed handle stay usable, because neither refers back to it.
    if (!handles_.erase(a(0))) {
      last_error_ = kErrorInvalidHandle;
      return 0;
    }
    return 1;
  });

  // ---- the window ----
  k["user32.dll!GetClientRect"] = [this, &m](A a) -> uint32_t {
    // Counted before the failure switch, so failed calls are included.
    ++get_client_rect_calls;
    if (client_rect_fails) return 0;
    int32_t rect[4] = {0, 0, client_width, client_height};
    m.Write(a(1), rect, sizeof rect);
    return 1;
  };
  k["user32.dll!ScreenToClient"] = [this, &m](A a) -> uint32_t {
    // This setting is both switch and answer: zero fails and leaves the point untouched, and any
    // other value is returned as it is after the conversion.
    if (!screen_to_client_result) return 0;
    int32_t point[2];
    m.Read(a(1), point, sizeof point);
    // With the client area at (100, 50), screen point (150, 90) becomes (50, 40).
    point[0] -= client_left;
    point[1] -= client_top;
    m.Write(a(1), point, sizeof point);
    return screen_to_client_result;
  };

  // ---- DPI awareness: set once, then refused ----
  k["user32.dll!SetProcessDpiAwarenessContext"] = [this](A a) -> uint32_t {
    // The contexts are small negative pseudo handles: -4 is per monitor version 2 and -3 is per
    // monitor. Each attempt is logged before it is judged.
    const int32_t context = static_cast<int32_t>(a(0));
    dpi_calls.push_back("SetProcessDpiAwarenessContext(" + std::to_string(context) + ")");
    if (dpi_refused || awareness != "unaware") {
      last_error_ = kErrorAccessDenied;
      return 0;
    }
    // With v2_invalid set, -4 is rejected as on a system that knows only the first version.
    // Awareness is not changed by that, so a following attempt with -3 can still succeed.
    if ((context == -4 && v2_invalid) || (context != -4 && context != -3)) {
      last_error_ = kErrorInvalidParameter;
      return 0;
    }
    awareness = context == -4 ? "per monitor v2" : "per monitor";
    return 1;
  };
  k["shcore.dll!SetProcessDpiAwareness"] = [this](A a) -> uint32_t {
    dpi_calls.push_back("SetProcessDpiAwareness(" + std::to_string(a(0)) + ")");
    if (dpi_refused || awareness != "unaware") return kEAccessDenied;
    // Value 2 is per monitor, the only level accepted here. The results are HRESULTs, so zero is
    // success and last_error_ is not involved.
    if (a(0) != 2) return kEInvalidArg;
    awareness = "per monitor";
    return 0;
  };
  k["user32.dll!SetProcessDPIAware"] = [this](A) -> uint32_t {
    dpi_calls.push_back("SetProcessDPIAware()");
    // Reports success even when the awareness was already set or is refused, so only the awareness
    // string shows whether the call took effect.
    if (!dpi_refused && awareness == "unaware") awareness = "system";
    return 1;
  };

  // ---- the C runtime's few ----
  auto allocate = [this, &m](uint32_t size) -> uint32_t {
    uint32_t at = heap_;
    // Rounds up to 16 bytes and then leaves 16 more free. A request for 20 bytes gets 32 and moves
    // heap_ on by 48. A request for zero bytes still gets an address of its own.
    uint32_t rounded = (size + 15) & ~uint32_t{15};
    if (at + rounded + 16 > heap_end_) return 0;
    heap_ += rounded + 16;  // a gap between blocks
    // Blocks are zeroed for every caller. calloc depends on this, as it does no clearing of its
    // own.
    std::vector<uint8_t> zero(rounded, 0);
    if (rounded) m.Write(at, zero.data(), rounded);
    // Keeps the requested size, not the rounded one, as realloc uses it to limit its copy. Freed
    // space is not handed out again, since heap_ only moves up.
    blocks_[at] = size;
    return at;
  };
  k["msvcrt.dll!malloc"] = [allocate](A a) { return allocate(a(0)); };
  k["msvcrt.dll!calloc"] = [allocate](A a) { return allocate(a(0) * a(1)); };
  k["msvcrt.dll!free"] = [this](A a) -> uint32_t {
    // Freeing null is allowed. A block is forgotten when it is freed, so a second free of it fails
    // the run like any unknown address.
    if (a(0) && !blocks_.erase(a(0))) machine.Fail("free of a block never allocated");
    return 0;
  };
  k["msvcrt.dll!realloc"] = [this, allocate, &m](A a) -> uint32_t {
    uint32_t old = a(0), size = a(1);
    // Growing and shrinking both move to a new block; nothing is resized in place. The copy covers
    // the smaller of the two sizes, and a null old pointer makes this a plain malloc.
    uint32_t block = allocate(size);
    if (old) {
      auto it = blocks_.find(old);
      if (it == blocks_.end()) {
        m.Fail("realloc of a block never allocated");
        return 0;
      }
      std::vector<uint8_t> data(std::min(it->second, size));
      if (!data.empty()) {
        m.Read(old, data.data(), data.size());
        m.Write(block, data.data(), data.size());
      }
      blocks_.erase(it);
    }
    return block;
  };
  k["msvcrt.dll!_lock"] = [](A) { return 0u; };
  k["msvcrt.dll!_unlock"] = [](A) { return 0u; };
  k["msvcrt.dll!strlen"] = [&m](A a) {
    return static_cast<uint32_t>(m.ReadString(a(0), 1 << 20).size());
  };
  k["msvcrt.dll!memchr"] = [&m](A a) -> uint32_t {
    std::vector<uint8_t> data(a(2));
    if (data.empty()) return 0;
    m.Read(a(0), data.data(), data.size());
    auto it = std::find(data.begin(), data.end(), static_cast<uint8_t>(a(1)));
    // Converts the index in the host copy back into an emulated address.
    return it == data.end() ? 0 : a(0) + static_cast<uint32_t>(it - data.begin());
  };
  // Reads one byte at a time so that nothing after the first difference, or after the terminator
  // for strncmp, is touched. A short string at the end of mapped memory can thus be compared with
  // a large n. Bytes compare as unsigned, so 0x80 sorts after 0x7F.
  auto compare = [&m](uint32_t x, uint32_t y, uint32_t n, bool stop_at_nul) -> uint32_t {
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t p, q;
      m.Read(x + i, &p, 1);
      m.Read(y + i, &q, 1);
      if (p != q) return p < q ? 0xFFFFFFFF : 1;
      if (stop_at_nul && !p) return 0;
    }
    return 0;
  };
  k["msvcrt.dll!memcmp"] = [compare](A a) { return compare(a(0), a(1), a(2), false); };
  k["msvcrt.dll!strncmp"] = [compare](A a) { return compare(a(0), a(1), a(2), true); };
  k["msvcrt.dll!memcpy"] = [&m](A a) -> uint32_t {
    std::vector<uint8_t> data(a(2));
    if (!data.empty()) {
      m.Read(a(1), data.data(), data.size());
      m.Write(a(0), data.data(), data.size());
    }
    return a(0);
  };
  // Sharing the model is correct because it reads the whole source into a host buffer before it
  // writes, so overlapping ranges come out right. The line must follow the memcpy entry, whose
  // current value it copies.
  k["msvcrt.dll!memmove"] = k["msvcrt.dll!memcpy"];
  k["msvcrt.dll!memset"] = [&m](A a) -> uint32_t {
    std::vector<uint8_t> data(a(2), static_cast<uint8_t>(a(1)));
    if (!data.empty()) m.Write(a(0), data.data(), data.size());
    return a(0);
  };
}

}  // namespace emu
