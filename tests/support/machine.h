// A 32-bit x86 Windows process in miniature, on Unicorn: enough of the
// platform to load a PE library from its file, run its real entry point and
// call its routines with stdcall frames.
//
// Every import of the library is bound to a stub. A stub is `int 0x80`
// followed by the routine's own `ret` (with the bytes a stdcall routine
// pops); the interrupt runs the model written in C++. Imports without a
// model are bound too, but stop the run naming themselves when called.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace emu {

// The platform's values, as the library sees them.
constexpr uint32_t kPageNoAccess = 0x01, kPageReadOnly = 0x02, kPageReadWrite = 0x04,
                   kPageExecuteRead = 0x20, kPageExecuteReadWrite = 0x40;
constexpr uint32_t kMemCommit = 0x1000, kMemFree = 0x10000;
constexpr uint32_t kMemImage = 0x1000000, kMemPrivate = 0x20000;
constexpr uint32_t kPage = 0x1000;

// The callee-saved registers a stdcall routine must give back.
struct Saved {
  uint32_t ebx, esi, edi, ebp;
};

// What one call into the emulated code left behind.
struct CallResult {
  bool ok = false;
  std::string error;  // why the run stopped, when not ok
  uint32_t eax = 0;
  int32_t popped = 0;       // bytes the routine took off the stack with its return
  Saved saved{}, before{};  // callee-saved registers after the call, and as passed in
};

class Machine {
 public:
  using Args = std::function<uint32_t(int)>;  // the model's n-th stack argument
  using Model = std::function<uint32_t(const Args&)>;

  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Memory, with the platform's view of it: per page the protection, the
  // allocation it belongs to and its kind (image or private).
  void Map(uint32_t base, uint32_t size, uint32_t protection, uint32_t type,
           uint32_t allocation_base);
  void Unmap(uint32_t base, uint32_t size);
  bool Committed(uint32_t address) const;
  uint32_t ProtectionOf(uint32_t address) const;
  void Write(uint32_t address, const void* data, size_t size);
  void Read(uint32_t address, void* data, size_t size) const;
  uint32_t Read32(uint32_t address) const;
  void Write32(uint32_t address, uint32_t value);
  std::string ReadString(uint32_t address, size_t limit = 4096) const;
  std::string ReadWideString(uint32_t address, size_t limit = 4096) const;

  // Code `int 0x80; ret pop` at `address` (mapped already) that runs `model`.
  void PutStub(uint32_t address, const std::string& name, uint16_t pop, Model model);
  // The same in the machine's own stub area; returns the address.
  uint32_t AddStub(const std::string& name, uint16_t pop, Model model);
  // Plain code in the stub area.
  uint32_t AddCode(const std::vector<uint8_t>& code);
  // Stops the run from inside a model; the call fails with `why`.
  void Fail(const std::string& why);

  // Calls `function` as a stdcall or cdecl routine with 32-bit arguments.
  // Callee-saved registers are set to values of their own first.
  CallResult Call(uint32_t function, const std::vector<uint32_t>& args);

  // Scratch memory the test owns (bump allocation, never freed).
  uint32_t Scratch(uint32_t size);

  // Records every read the emulated code makes of [begin, end), with its
  // size (the models' own reads are not recorded).
  struct Access {
    uint32_t address;
    int size;
    bool operator==(const Access& o) const { return address == o.address && size == o.size; }
    friend void PrintTo(const Access& a, std::ostream* out) {
      *out << a.size << " bytes at 0x" << std::hex << a.address << std::dec;
    }
  };
  void WatchReads(uint32_t begin, uint32_t end);
  const std::vector<Access>& reads() const { return reads_; }

  uc_engine* uc() const { return uc_; }
  const std::vector<std::string>& calls() const { return calls_; }  // every model run, by name
  void ClearCalls() { calls_.clear(); }

  struct PageInfo {
    uint32_t protection, type, allocation_base;
  };
  const std::map<uint32_t, PageInfo>& pages() const { return pages_; }
  // Sets the protection of the pages of [address, address + size).
  void SetProtection(uint32_t address, uint32_t size, uint32_t protection);

  uint32_t teb() const { return kTeb; }

 private:
  static constexpr uint32_t kStubs = 0x7F000000, kStubsSize = 0x10000;
  static constexpr uint32_t kReturn = kStubs;  // where Call's routines return to
  static constexpr uint32_t kStack = 0x00100000, kStackSize = 0x100000;
  static constexpr uint32_t kTeb = 0x7FFDF000, kGdt = 0x7FFD0000;
  static constexpr uint32_t kScratch = 0x7E000000, kScratchSize = 0x100000;

  static void OnInterrupt(uc_engine* uc, uint32_t number, void* self);
  static void OnRead(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value,
                     void* self);
  static bool OnBadAccess(uc_engine* uc, uc_mem_type type, uint64_t address, int size,
                          int64_t value, void* self);

  struct Stub {
    std::string name;
    Model model;
  };

  uc_engine* uc_ = nullptr;
  std::map<uint32_t, PageInfo> pages_;
  std::map<uint32_t, Stub> stubs_;  // by the address after `int 0x80`
  uint32_t next_stub_ = kStubs + 0x10;
  uint32_t next_scratch_ = kScratch;
  std::string failure_;
  std::string bad_access_;
  std::vector<std::string> calls_;
  std::vector<Access> reads_;
};

// A PE32 library mapped into the machine.
struct LoadedImage {
  uint32_t base = 0, preferred_base = 0, size = 0, entry = 0;
  struct Import {
    std::string dll, name;
    uint32_t slot;  // the import address table entry
  };
  std::vector<Import> imports;
  uint32_t tls_callbacks = 0;  // address of the null-ended list, or 0
};

// Maps the file's headers and sections at `base` (0: its preferred base),
// applies base relocations when that differs, and binds every import to
// `resolve`(dll, name). Throws std::runtime_error on a file it cannot load.
LoadedImage LoadImage(
    Machine& machine, const std::filesystem::path& file, uint32_t base,
    const std::function<uint32_t(const std::string& dll, const std::string& name)>& resolve);

}  // namespace emu
