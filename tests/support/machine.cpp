/*
 * Runs 32-bit x86 code inside the Unicorn emulator, with C++ models standing in for the routines
 * it calls. Machine keeps the Windows view of each page beside Unicorn's own, and LoadImage lays a
 * PE file into that memory and fills its import slots with addresses from the caller's resolver.
 * Call pushes arguments and runs a function to its return; a stub reached on the way raises an
 * interrupt, and OnInterrupt runs the model behind it. Errors in setting up throw, while those met
 * by the running code are stored by the callbacks and come back in CallResult.
 */
#include "machine.h"

#include "hex.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace emu {

namespace {

uint32_t UnicornProtection(uint32_t protection) {
  // Modifiers such as PAGE_GUARD (0x100) lie above the low byte and are dropped, so a guard page
  // does not trap here. An unknown value gives no access.
  switch (protection & 0xFF) {
    case kPageReadOnly:
      return UC_PROT_READ;
    case kPageReadWrite:
      return UC_PROT_READ | UC_PROT_WRITE;
    case kPageExecuteRead:
      return UC_PROT_READ | UC_PROT_EXEC;
    case kPageExecuteReadWrite:
      return UC_PROT_ALL;
    case 0x10:
      return UC_PROT_EXEC;  // PAGE_EXECUTE
    case 0x08:
      // Write-copy pages are plainly writable: no private copy is made on the first write.
      return UC_PROT_READ | UC_PROT_WRITE;  // PAGE_WRITECOPY
    case 0x80:
      return UC_PROT_ALL;  // PAGE_EXECUTE_WRITECOPY
    default:
      return UC_PROT_NONE;
  }
}

void Check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

// A 32-bit data segment: flat for SS, DS and ES, the thread's block for FS.
// `access`: present, ring, data, read-write. `granularity`: 4 KiB units.
uint64_t DataDescriptor(uint32_t base, uint32_t limit, uint8_t access, bool pages) {
  // The format scatters base and limit: limit bits 0-15, base bits 0-23, access, limit bits 16-19,
  // flags, base bits 24-31. Base 0, limit 0xFFFFF, access 0x93 in pages gives 0x00CF93000000FFFF.
  uint64_t d = limit & 0xFFFF;
  d |= static_cast<uint64_t>(base & 0xFFFFFF) << 16;
  d |= static_cast<uint64_t>(access) << 40;
  d |= static_cast<uint64_t>((limit >> 16) & 0xF) << 48;
  d |= static_cast<uint64_t>(pages ? 0xC : 0x4) << 52;  // 32-bit
  d |= static_cast<uint64_t>(base >> 24) << 56;
  return d;
}

}  // namespace

Machine::Machine() {
  Check(uc_open(UC_ARCH_X86, UC_MODE_32, &uc_), "uc_open");
  uc_hook hook;
  // For Unicorn a begin above the end (1, 0) means every address.
  Check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this, 1, 0),
        "interrupt hook");
  Check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&OnBadAccess), this, 1,
                    0),
        "memory hook");

  Map(kStubs, kStubsSize, kPageExecuteRead, kMemPrivate, kStubs);
  // 0xF4 is HLT: a stray jump into unused stub memory stops there instead of running on.
  std::vector<uint8_t> halt(kStubsSize, 0xF4);
  Write(kStubs, halt.data(), halt.size());
  Map(kStack, kStackSize, kPageReadWrite, kMemPrivate, kStack);
  Map(kScratch, kScratchSize, kPageReadWrite, kMemPrivate, kScratch);

  // The thread's block, reached through FS as on Windows.
  Map(kTeb, kPage, kPageReadWrite, kMemPrivate, kTeb);
  Write32(kTeb + 0x00, 0xFFFFFFFF);           // no exception handler
  Write32(kTeb + 0x04, kStack + kStackSize);  // stack base
  Write32(kTeb + 0x08, kStack);               // stack limit
  Write32(kTeb + 0x18, kTeb);                 // self
  Write32(kTeb + 0x20, 0x100);                // process id
  Write32(kTeb + 0x24, 0x104);                // thread id
  Map(kGdt, kPage, kPageReadWrite, kMemPrivate, kGdt);
  // Entry 0 is the mandatory null descriptor, entry 1 is unused, 2 is the thread's block and 3 the
  // flat segment. Only the thread's block has a limit in bytes, which ends with its page.
  uint64_t gdt[4] = {0, 0, DataDescriptor(kTeb, kPage - 1, 0xF3, false),
                     DataDescriptor(0, 0xFFFFF, 0x93, true)};
  Write(kGdt, gdt, sizeof gdt);
  // The limit is the offset of the last byte: four entries of 8 bytes give 31. The table must be
  // in place before the segment registers, since loading a selector looks up its descriptor.
  uc_x86_mmr gdtr = {0, kGdt, sizeof gdt - 1, 0};
  Check(uc_reg_write(uc_, UC_X86_REG_GDTR, &gdtr), "GDTR");
  // A 32-bit stack segment too: loading FS alone leaves a 16-bit one.
  int flat = 3 << 3, fs = 2 << 3 | 3;
  Check(uc_reg_write(uc_, UC_X86_REG_SS, &flat), "SS");
  Check(uc_reg_write(uc_, UC_X86_REG_DS, &flat), "DS");
  Check(uc_reg_write(uc_, UC_X86_REG_ES, &flat), "ES");
  Check(uc_reg_write(uc_, UC_X86_REG_FS, &fs), "FS");
}

Machine::~Machine() {
  if (uc_) uc_close(uc_);
}

void Machine::Map(uint32_t base, uint32_t size, uint32_t protection, uint32_t type,
                  uint32_t allocation_base) {
  if (base % kPage || size % kPage) throw std::runtime_error("Map: not page aligned");
  // Unicorn refuses a range that overlaps a mapped one. Check then throws before pages_ is
  // touched, so the two views stay in step.
  Check(uc_mem_map(uc_, base, size, UnicornProtection(protection)), "uc_mem_map");
  for (uint32_t page = base; page < base + size; page += kPage)
    pages_[page] = {protection, type, allocation_base};
}

void Machine::Unmap(uint32_t base, uint32_t size) {
  Check(uc_mem_unmap(uc_, base, size), "uc_mem_unmap");
  for (uint32_t page = base; page < base + size; page += kPage) pages_.erase(page);
}

bool Machine::Committed(uint32_t address) const { return pages_.count(address & ~(kPage - 1)); }

uint32_t Machine::ProtectionOf(uint32_t address) const {
  auto it = pages_.find(address & ~(kPage - 1));
  // Unmapped memory also reads as no access; Committed tells the two apart.
  return it == pages_.end() ? kPageNoAccess : it->second.protection;
}

void Machine::SetProtection(uint32_t address, uint32_t size, uint32_t protection) {
  // Every page the range touches changes, as with VirtualProtect. With 4 KiB pages, 4 bytes at
  // 0x401FFE cover 0x401000 up to 0x403000, two pages.
  uint32_t first = address & ~(kPage - 1);
  uint32_t end = (address + size + kPage - 1) & ~(kPage - 1);
  Check(uc_mem_protect(uc_, first, end - first, UnicornProtection(protection)), "uc_mem_protect");
  for (uint32_t page = first; page < end; page += kPage) pages_.at(page).protection = protection;
}

// Writes from the host's side ignore page protection, which is how the constructor fills the
// execute-read stub pages. Unmapped memory throws. A model that must respect protection has to ask
// ProtectionOf.
void Machine::Write(uint32_t address, const void* data, size_t size) {
  Check(uc_mem_write(uc_, address, data, size), ("write at " + Hex(address)).c_str());
}

void Machine::Read(uint32_t address, void* data, size_t size) const {
  Check(uc_mem_read(uc_, address, data, size), ("read at " + Hex(address)).c_str());
}

uint32_t Machine::Read32(uint32_t address) const {
  uint32_t value;
  Read(address, &value, 4);
  return value;
}

void Machine::Write32(uint32_t address, uint32_t value) { Write(address, &value, 4); }

std::string Machine::ReadString(uint32_t address, size_t limit) const {
  std::string text;
  // One byte at a time, so a string that ends just before unmapped memory can still be read. Text
  // longer than the limit is cut.
  for (char c; text.size() < limit; ++address) {
    Read(address, &c, 1);
    if (!c) break;
    text += c;
  }
  return text;
}

std::string Machine::ReadWideString(uint32_t address, size_t limit) const {
  std::string text;
  for (uint16_t c; text.size() < limit; address += 2) {
    Read(address, &c, 2);
    if (!c) break;
    // Characters outside ASCII become '?'. The limit counts characters, not bytes.
    text += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}

// A stub is int 0x80 followed by a return. `pop` is the number of argument bytes the routine
// removes: 8 for a stdcall routine with two arguments gives C2 08 00, and 0 gives the plain C3 of
// cdecl.
void Machine::PutStub(uint32_t address, const std::string& name, uint16_t pop, Model model) {
  std::vector<uint8_t> code = {0xCD, 0x80};
  if (pop) {
    code.insert(code.end(), {0xC2, static_cast<uint8_t>(pop), static_cast<uint8_t>(pop >> 8)});
  } else {
    code.push_back(0xC3);
  }
  Write(address, code.data(), code.size());
  // Keyed by the address after the two-byte int, because that is the EIP OnInterrupt sees.
  stubs_[address + 2] = {name, std::move(model)};
}

uint32_t Machine::AddStub(const std::string& name, uint16_t pop, Model model) {
  uint32_t at = next_stub_;
  // The longest stub takes 5 bytes, so 8 are enough for each.
  next_stub_ += 8;
  PutStub(at, name, pop, std::move(model));
  return at;
}

uint32_t Machine::AddCode(const std::vector<uint8_t>& code) {
  uint32_t at = next_stub_;
  // Code shares the stub area and is rounded up to 16 bytes: 20 bytes take 32.
  next_stub_ += (code.size() + 15) & ~size_t{15};
  Write(at, code.data(), code.size());
  return at;
}

// Hands out memory in steps of 16 bytes and never takes any back; it lasts as long as the machine.
uint32_t Machine::Scratch(uint32_t size) {
  uint32_t at = next_scratch_;
  next_scratch_ += (size + 15) & ~uint32_t{15};
  if (next_scratch_ > kScratch + kScratchSize) throw std::runtime_error("scratch memory exhausted");
  return at;
}

void Machine::Fail(const std::string& why) {
  // The first reason is kept, as later ones may only follow from it. Stopping is not an error to
  // Unicorn, so Call has to look at failure_.
  if (failure_.empty()) failure_ = why;
  uc_emu_stop(uc_);
}

void Machine::OnInterrupt(uc_engine* uc, uint32_t number, void* opaque) {
  Machine& m = *static_cast<Machine*>(opaque);
  uint32_t eip = 0, esp = 0;
  uc_reg_read(uc, UC_X86_REG_EIP, &eip);
  uc_reg_read(uc, UC_X86_REG_ESP, &esp);
  auto it = m.stubs_.find(eip);
  // Only int 0x80 from a known stub is a call; any other interrupt or processor exception ends the
  // run.
  if (number != 0x80 || it == m.stubs_.end()) {
    m.Fail("interrupt " + Hex(number) + " at " + Hex(eip - 2));
    return;
  }
  // Noted before the model runs, so a call whose model throws is listed too.
  m.calls_.push_back(it->second.name);
  // [esp] is the caller's return address; the arguments follow.
  Args args = [&m, esp](int n) { return m.Read32(esp + 4 + 4 * n); };
  uint32_t result = 0;
  try {
    result = it->second.model(args);
  } catch (const std::exception& e) {
    m.Fail(it->second.name + ": " + e.what());
    return;
  }
  // Scratch registers are the callee's: leave nothing useful in them.
  uint32_t clobber = 0xDEAD0000 | (eip & 0xFFFF);
  uc_reg_write(uc, UC_X86_REG_EAX, &result);
  uc_reg_write(uc, UC_X86_REG_ECX, &clobber);
  uc_reg_write(uc, UC_X86_REG_EDX, &clobber);
}

void Machine::WatchReads(uint32_t begin, uint32_t end) {
  uc_hook hook;
  // Unicorn's end is inclusive, the caller's is not: 0x1000 to 0x1004 watches up to 0x1003.
  // `begin` must lie below `end`, since a reversed range would mean all memory.
  Check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ, reinterpret_cast<void*>(&OnRead), this, begin,
                    end - 1),
        "read hook");
}

void Machine::OnRead(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* self) {
  static_cast<Machine*>(self)->reads_.push_back({static_cast<uint32_t>(address), size});
}

bool Machine::OnBadAccess(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t,
                          void* opaque) {
  Machine& m = *static_cast<Machine*>(opaque);
  uint32_t eip = 0;
  uc_reg_read(uc, UC_X86_REG_EIP, &eip);
  const char* what = "access";
  switch (type) {
    case UC_MEM_READ_UNMAPPED:
      what = "read of unmapped memory";
      break;
    case UC_MEM_WRITE_UNMAPPED:
      what = "write to unmapped memory";
      break;
    case UC_MEM_FETCH_UNMAPPED:
      what = "jump into unmapped memory";
      break;
    case UC_MEM_WRITE_PROT:
      what = "write to protected memory";
      break;
    case UC_MEM_READ_PROT:
      what = "read of protected memory";
      break;
    case UC_MEM_FETCH_PROT:
      what = "execution of non-executable memory";
      break;
    default:
      break;
  }
  if (m.bad_access_.empty())
    m.bad_access_ = std::string("fault: ") + what + " at " + Hex(address) + " (" +
                    std::to_string(size) + " bytes), code at " + Hex(eip);
  // False tells Unicorn the fault was not repaired, so it ends the run with an error.
  return false;
}

CallResult Machine::Call(uint32_t function, const std::vector<uint32_t>& args) {
  CallResult r;
  uint32_t esp = kStack + kStackSize - 0x1000;
  // Pushed last to first, so that args[0] ends up next to the return address, where both stdcall
  // and cdecl look for it.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    esp -= 4;
    Write32(esp, *it);
  }
  const uint32_t args_top = esp;
  esp -= 4;
  Write32(esp, kReturn);
  // Recognizable values in the registers a callee must preserve; comparing `before` with `saved`
  // shows whether it did.
  r.before = {0xB0B0B0B0, 0x51515151, 0xD1D1D1D1, 0xBBBB0000 | (esp & 0xFFFF)};
  // Bit 1 is fixed at one and 0x200 enables interrupts. The direction flag is clear, as the
  // calling conventions require on entry.
  uint32_t flags = 0x202;
  uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
  uc_reg_write(uc_, UC_X86_REG_EBX, &r.before.ebx);
  uc_reg_write(uc_, UC_X86_REG_ESI, &r.before.esi);
  uc_reg_write(uc_, UC_X86_REG_EDI, &r.before.edi);
  uc_reg_write(uc_, UC_X86_REG_EBP, &r.before.ebp);
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
  failure_.clear();
  bad_access_.clear();

  // Ten seconds, a hundred million instructions: a loop that never ends fails.
  uc_err err = uc_emu_start(uc_, function, kReturn, 10 * 1000 * 1000, 100 * 1000 * 1000);
  uint32_t eip = 0;
  uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
  uc_reg_read(uc_, UC_X86_REG_EAX, &r.eax);
  uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
  uc_reg_read(uc_, UC_X86_REG_EBX, &r.saved.ebx);
  uc_reg_read(uc_, UC_X86_REG_ESI, &r.saved.esi);
  uc_reg_read(uc_, UC_X86_REG_EDI, &r.saved.edi);
  uc_reg_read(uc_, UC_X86_REG_EBP, &r.saved.ebp);
  // Counted from the first argument: 0 when the caller is to clean up, 8 when the function removed
  // two arguments itself.
  r.popped = static_cast<int32_t>(esp - args_top);
  // From the most specific cause to the least: a recorded failure or fault says more than
  // Unicorn's error code. Running out of time is no error to Unicorn, so only an EIP other than
  // kReturn shows it.
  if (!failure_.empty()) {
    r.error = failure_;
  } else if (!bad_access_.empty()) {
    r.error = bad_access_;
  } else if (err != UC_ERR_OK) {
    r.error = std::string("emulation stopped: ") + uc_strerror(err) + " at " + Hex(eip);
  } else if (eip != kReturn) {
    r.error = "did not return within the time allowed; code at " + Hex(eip);
  } else {
    r.ok = true;
  }
  return r;
}

// ---- the PE loader ----

namespace {

struct Section {
  uint32_t rva, virtual_size, raw_offset, raw_size, characteristics;
};

uint32_t SectionProtection(uint32_t characteristics) {
  // The execute and write bits of the section flags. Readability is not looked at: every section
  // gets it.
  bool execute = characteristics & 0x20000000, write = characteristics & 0x80000000;
  if (execute) return write ? kPageExecuteReadWrite : kPageExecuteRead;
  return write ? kPageReadWrite : kPageReadOnly;
}

}  // namespace

LoadedImage LoadImage(
    Machine& m, const std::filesystem::path& path, uint32_t base,
    const std::function<uint32_t(const std::string&, const std::string&)>& resolve) {
  // A base of 0 means the image's preferred one. The steps depend on their order: headers and
  // sections are copied, addresses are relocated, then imports and thread-local storage are read
  // from the result. The entry point and the thread-local callbacks are only reported, not run.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t at) -> uint32_t {
    // Every header field goes through this check, so a file cut short throws instead of being read
    // past its end.
    if (at + 2 > file.size()) throw std::runtime_error("truncated PE file");
    return file[at] | file[at + 1] << 8;
  };
  auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };

  if (u16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
  const uint32_t nt = u32(0x3C);
  if (u32(nt) != 0x4550) throw std::runtime_error("no PE signature");
  if (u16(nt + 4) != 0x14C) throw std::runtime_error("not an i386 image");
  const uint32_t sections = u16(nt + 6), optional_size = u16(nt + 20);
  // The optional header follows the 4-byte signature and the 20-byte file header.
  const uint32_t opt = nt + 24;
  if (u16(opt) != 0x10B) throw std::runtime_error("not PE32");

  LoadedImage image;
  image.preferred_base = u32(opt + 28);
  image.base = base ? base : image.preferred_base;
  image.size = (u32(opt + 56) + kPage - 1) & ~(kPage - 1);
  const uint32_t headers = u32(opt + 60);
  // Address and size of the n-th data directory; 1 is imports, 5 relocations and 9 thread-local
  // storage.
  auto directory = [&](int n) {
    return std::make_pair(u32(opt + 96 + 8 * n), u32(opt + 100 + 8 * n));
  };

  // Everything writable while loading; the sections' own protections after.
  m.Map(image.base, image.size, kPageReadWrite, kMemImage, image.base);
  m.Write(image.base, file.data(), std::min<size_t>(headers, file.size()));
  std::vector<Section> table;
  for (uint32_t i = 0; i < sections; ++i) {
    size_t s = opt + optional_size + 40 * i;
    Section sec = {u32(s + 12), u32(s + 8), u32(s + 20), u32(s + 16), u32(s + 36)};
    // Data in the file is padded to its alignment: with 0x200 raw and 0x123 virtual bytes, 0x123
    // are copied. Where the virtual size is larger, the rest stays zero.
    uint32_t raw = std::min(sec.raw_size, sec.virtual_size ? sec.virtual_size : sec.raw_size);
    if (raw) {
      if (sec.raw_offset + raw > file.size()) throw std::runtime_error("section past end of file");
      m.Write(image.base + sec.rva, file.data() + sec.raw_offset, raw);
    }
    table.push_back(sec);
  }

  // Unsigned, so moving down works by wrapping: from 0x10000000 to 0x400000 the delta is
  // 0xF0400000, and adding it lands on the right address.
  const uint32_t delta = image.base - image.preferred_base;
  if (delta) {
    auto [rva, size] = directory(5);
    if (!rva) throw std::runtime_error("image cannot move: no relocations");
    for (uint32_t at = rva; at < rva + size;) {
      uint32_t page = m.Read32(image.base + at), block = m.Read32(image.base + at + 4);
      // A block counts its own 8-byte header; a smaller size would not move the loop forward
      // properly, so it ends the table.
      if (block < 8) break;
      for (uint32_t e = 8; e < block; e += 2) {
        uint16_t entry;
        m.Read(image.base + at + e, &entry, 2);
        // The top four bits are the type, the rest an offset into the page: 0x3010 in page 0x1000
        // corrects the address stored at 0x1010. Type 0 is padding, and type 3, a full 32-bit
        // address, is the one handled.
        if (entry >> 12 == 0) continue;
        if (entry >> 12 != 3)
          throw std::runtime_error("relocation type " + std::to_string(entry >> 12));
        uint32_t where = image.base + page + (entry & 0xFFF);
        m.Write32(where, m.Read32(where) + delta);
      }
      at += block;
    }
  }

  if (auto [rva, size] = directory(1); rva) {
    for (uint32_t d = image.base + rva;; d += 20) {
      uint32_t lookup = m.Read32(d), name = m.Read32(d + 12), slots = m.Read32(d + 16);
      if (!name) break;
      std::string dll = m.ReadString(image.base + name);
      // Without a lookup table the slots themselves hold the name references, so each is read
      // before it is overwritten.
      uint32_t from = image.base + (lookup ? lookup : slots);
      for (uint32_t i = 0;; ++i) {
        uint32_t thunk = m.Read32(from + 4 * i);
        if (!thunk) break;
        if (thunk & 0x80000000) throw std::runtime_error(dll + ": import by ordinal");
        // A 2-byte hint comes before the name.
        std::string routine = m.ReadString(image.base + thunk + 2);
        uint32_t slot = image.base + slots + 4 * i;
        m.Write32(slot, resolve(dll, routine));
        image.imports.push_back({dll, routine, slot});
      }
    }
  }

  // Implicit thread-local storage: index 0, this thread's block a copy of
  // the template.
  if (auto [rva, size] = directory(9); rva) {
    uint32_t dir = image.base + rva;
    // These fields are full addresses, not offsets from the base, and relocation has already
    // corrected them, so no base is added.
    uint32_t start = m.Read32(dir), end = m.Read32(dir + 4), index = m.Read32(dir + 8);
    uint32_t zero_fill = m.Read32(dir + 16);
    // The 4 extra bytes give even an empty template a block of its own.
    uint32_t block = m.Scratch(end - start + zero_fill + 4);
    std::vector<uint8_t> data(end - start + zero_fill, 0);
    if (end > start) m.Read(start, data.data(), end - start);
    if (!data.empty()) m.Write(block, data.data(), data.size());
    uint32_t array = m.Scratch(16);
    m.Write32(array, block);
    // Compiled code finds its block through fs:[0x2C], an array indexed by the module's number,
    // here 0.
    m.Write32(m.teb() + 0x2C, array);
    if (index) m.Write32(index, 0);
    image.tls_callbacks = m.Read32(dir + 12);
  }

  m.SetProtection(image.base, headers, kPageReadOnly);
  for (const Section& sec : table) {
    // The larger size covers all of the section's pages; a section empty in both is skipped.
    uint32_t size = std::max(sec.virtual_size, sec.raw_size);
    if (size) m.SetProtection(image.base + sec.rva, size, SectionProtection(sec.characteristics));
  }
  image.entry = image.base + u32(opt + 16);
  return image;
}

}  // namespace emu
