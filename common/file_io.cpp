/*
 * Reads whole files, and saves them either through a temporary file that is written, flushed and
 * renamed over the target, or, where the folder takes no new file, by rewriting the file itself.
 * Begin picks the way, Commit does the work and calls Begin if that has not been done, and Abandon
 * lets go of what was opened after success and failure alike. The system's side lies behind the
 * platform functions. Step counts the operations and can be armed to fail a chosen one; its state
 * is shared by the whole process until Reset.
 */
#include "file_io.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "file_io_platform.h"
#include "paths.h"

namespace file_io {

namespace seam {
namespace {
std::atomic<int> taken{0};
// Compared with taken, which counts up from 0, so -1 matches no step.
std::atomic<int> armed_at{-1};
std::atomic<Fault> armed{Fault::None};
// Once set, each later Step fails, cleaning up and putting back included, until Reset clears it.
std::atomic<bool> crashed{false};
std::atomic<size_t> chunk{size_t{1} << 24};
std::atomic<bool> refuse_new{false};
std::atomic<bool> recording{false};
std::mutex recorded_mutex;
std::vector<Op> recorded;
}  // namespace

std::atomic<bool> refuse_reads{false};

void RefuseNewFiles(bool refuse) { refuse_new = refuse; }
void RefuseReads(bool refuse) { refuse_reads = refuse; }

// The step is counted from the operations already taken: with taken at 5, step 0 fails the next
// operation and step 2 the one numbered 7.
void Arm(int step, Fault fault) {
  armed = fault;
  armed_at = taken + step;
}
void Reset() {
  armed = Fault::None;
  armed_at = -1;
  crashed = false;
  taken = 0;
  refuse_new = false;
  refuse_reads = false;
  chunk = size_t{1} << 24;
  recording = false;
  std::lock_guard<std::mutex> lock(recorded_mutex);
  recorded.clear();
}
void Record() { recording = true; }
std::vector<Op> Recorded() {
  std::lock_guard<std::mutex> lock(recorded_mutex);
  return recorded;
}
const char* Name(Op op) {
  switch (op) {
    case Op::RemoveDebris:
      return "RemoveDebris";
    case Op::CreateTemp:
      return "CreateTemp";
    case Op::WriteTemp:
      return "WriteTemp";
    case Op::FlushTemp:
      return "FlushTemp";
    case Op::Rename:
      return "Rename";
    case Op::RenameWriteThrough:
      return "RenameWriteThrough";
    case Op::FlushFolder:
      return "FlushFolder";
    case Op::RemoveTemp:
      return "RemoveTemp";
    case Op::ReserveFile:
      return "ReserveFile";
    case Op::SizeFile:
      return "SizeFile";
    case Op::WriteFile:
      return "WriteFile";
    case Op::FlushFile:
      return "FlushFile";
  }
  return "?";
}
int StepsTaken() { return taken; }
bool Crashed() { return crashed; }
// Zero becomes 1, as chunks of no bytes would never get through a text.
void SetWriteChunk(size_t bytes) { chunk = bytes ? bytes : 1; }
}  // namespace seam

namespace {

const char kTempMark[] = ".qv4save-";
const char kTempEnd[] = ".tmp";

using seam::Op;

size_t CommonPrefix(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// What follows the file's name in the name of one of its temporary files.
std::string TempSuffix() {
  // The counter tells apart two suffixes made within one clock tick: 40503 is odd, so its
  // multiples repeat only after 2^32 calls. The eight lower-case digits are the form IsTempSuffix
  // asks for.
  static std::atomic<uint32_t> counter{0};
  uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t pid = platform::ProcessId();
  uint32_t x = static_cast<uint32_t>(t ^ (t >> 32) ^ (pid * 2654435761u)) + counter++ * 40503u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", x);
  return std::string(kTempMark) + hex + kTempEnd;
}

// Writes the pieces one after the other; the small ones go out together, so
// that many changed lines cost one write call.
template <class Write>
bool WritePieces(const std::vector<std::string_view>& pieces, Write write) {
  std::string batch;
  // batch_at is the file offset of the batch's first byte, at that of the next piece. Pieces of
  // 100, 200 and 70000 bytes give two writes: 300 bytes at 0, then 70000 at 300.
  uint64_t at = 0, batch_at = 0;
  for (std::string_view piece : pieces) {
    if (piece.size() < 65536) {
      if (batch.empty()) batch_at = at;
      batch.append(piece);
      at += piece.size();
      // A batch that reaches 1 MiB falls through to the write below, which bounds the memory held.
      if (batch.size() < (1u << 20)) continue;
    }
    if (!batch.empty() && !write(batch_at, std::string_view(batch))) return false;
    batch.clear();
    if (piece.size() >= 65536) {
      if (!write(at, piece)) return false;
      at += piece.size();
    }
  }
  return batch.empty() || write(batch_at, std::string_view(batch));
}

// Room for `more` bytes past what is held: a file that grew while read.
void Grow(Content* content, size_t more) {
  std::unique_ptr<char[]> bigger(new char[content->size + more]);
  std::copy(content->data.get(), content->data.get() + content->size, bigger.get());
  content->data = std::move(bigger);
}

std::string Joined(const std::vector<std::string_view>& pieces) {
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

// Only the lines from the first change on are written. Should a write fail,
// the old text goes back; a failure then leaves what it leaves. A cut comes
// after the bytes it keeps are on the disk: a power cut must not keep the
// cut without them (the start log copies its newest records over the
// oldest, then cuts the file after them).
bool RewriteInPlace(platform::Open& open, std::string_view content, std::string_view old) {
  platform::HoldForRewrite(open);
  // An unchanged text costs no write and no flush.
  if (content == old) return true;
  // Counted in bytes: from "a=1\nb=2\n" to "a=1\nb=30\n" the first 6 are the same, and only "30\n"
  // is written, at offset 6.
  const size_t same = CommonPrefix(content, old);
  // A longer text asks for its room before the first byte is overwritten, so a refusal there comes
  // while the old text is still whole.
  const bool ok = (content.size() <= old.size() || platform::MakeRoom(open, content.size())) &&
                  platform::WriteAt(open, same, content.substr(same), Op::WriteFile) &&
                  (content.size() >= old.size() || (platform::Flush(open, Op::FlushFile) &&
                                                    platform::SizeTo(open, content.size()))) &&
                  platform::Flush(open, Op::FlushFile);
  if (!ok) {
    // The outcome is not looked at: the save has failed whether or not the old text got back.
    platform::WriteAt(open, same, old.substr(same), Op::WriteFile) &&
        platform::SizeTo(open, old.size()) && platform::Flush(open, Op::FlushFile);
  }
  return ok;
}

}  // namespace

bool Step(Op op) {
  bool ok = true;
  if (seam::crashed) {
    ok = false;
  } else {
    if (seam::recording) {
      std::lock_guard<std::mutex> lock(seam::recorded_mutex);
      seam::recorded.push_back(op);
    }
    // The count goes up for the failing step too, so a fault other than Crash hits one operation
    // and the next goes through.
    if (seam::taken++ == seam::armed_at && seam::armed != seam::Fault::None) {
      if (seam::armed == seam::Fault::Crash) seam::crashed = true;
      ok = false;
    }
  }
  if (!ok) platform::SetDiskFullError();
  return ok;
}

size_t Chunk(size_t left) {
  size_t c = seam::chunk;
  if (c > (size_t{1} << 30)) c = size_t{1} << 30;
  return left < c ? left : c;
}

bool IsTempSuffix(std::string_view rest) {
  size_t mark = sizeof kTempMark - 1, end = sizeof kTempEnd - 1;
  // The length is checked first, which keeps the substr calls below in range. With the mark's 9
  // characters, 8 digits and the ending's 4, it must be 21.
  if (rest.size() != mark + 8 + end || rest.substr(0, mark) != kTempMark ||
      rest.substr(mark + 8) != kTempEnd)
    return false;
  for (char c : rest.substr(mark, 8))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The star matches more than eight hex digits, so a name found with this pattern still has to pass
// IsTempSuffix.
std::string TempSuffixPattern() { return std::string(kTempMark) + "*" + kTempEnd; }

bool IsTempOf(std::string_view path, std::string_view name) {
  const std::string_view base = paths::NameOf(path);
  return name.substr(0, base.size()) == base &&
         IsTempSuffix(name.substr(std::min(base.size(), name.size())));
}

ReadResult ReadAll(const std::string& path, Content* content) {
  *content = Content();
  platform::OpenPtr open = platform::Prepare(path);
  uint64_t size = 0;
  const ReadResult opened = platform::OpenForReading(*open, &size);
  if (opened != ReadResult::Read) return opened;
  if (seam::refuse_reads) return ReadResult::Unreadable;
  // One spare byte tells the end of the file from a file that grew.
  size_t capacity = static_cast<size_t>(size) + 1;
  content->data.reset(new char[capacity]);
  bool ok = true;
  for (;;) {
    // A file of 100 bytes gets room for 101: the first read may bring 100, and the next, asked for
    // 1, brings 0 and ends the loop. Only a file that has grown fills the spare byte and comes
    // here.
    if (content->size == capacity) {
      Grow(content, 65536);
      capacity += 65536;
    }
    const int64_t got =
        platform::ReadSome(*open, content->data.get() + content->size, capacity - content->size);
    if (got < 0) ok = false;
    if (got <= 0) break;
    content->size += static_cast<size_t>(got);
  }
  // A read that fails midway gives up what it had, so that half a file is not taken for the whole.
  if (!ok) *content = Content();
  return ok ? ReadResult::Read : ReadResult::Unreadable;
}

ReadResult ReadAll(const std::string& path, std::string* content) {
  Content bytes;
  ReadResult result = ReadAll(path, &bytes);
  content->assign(bytes.View());
  return result;
}

bool Replace(const std::string& path, std::string_view content) {
  std::string old;
  Save save(path);
  if (!save.Begin()) return false;
  // The old text is needed only for a rewrite in place. It is read after Begin, when the file is
  // already held against other writers.
  if (save.InPlace() && ReadAll(path, &old) != ReadResult::Read) return false;
  return save.Commit(content, old);
}

namespace platform {
void OpenDeleter::operator()(Open* open) const {
  // Abandon closes before it resets the pointer, so Close runs twice on the same Open and must
  // bear that.
  Close(*open);
  Destroy(open);
}
}  // namespace platform

Save::Save(std::string path) : path_(std::move(path)) {}
Save::~Save() { Abandon(); }

bool Save::Begin() {
  if (begun_) return true;
  open_ = platform::Prepare(path_);
  const platform::Target target = platform::Inspect(*open_);
  if (target == platform::Target::Refused) return false;
  platform::Sweep(*open_);

  platform::Created made = platform::Created::Exists;
  // Exists means the name was taken, and each try makes a new suffix. Any other answer ends the
  // loop.
  for (int tries = 0; tries < 16 && made == platform::Created::Exists; ++tries) {
    const std::string suffix = TempSuffix();
    if (!Step(Op::CreateTemp)) return false;
    made = seam::refuse_new ? platform::Created::Refused : platform::CreateTemp(*open_, suffix);
  }
  if (made != platform::Created::Made) {
    // Rewriting in place needs a file that is there and a folder that refused the new one; other
    // failures end the save.
    if (target == platform::Target::Missing || made != platform::Created::Refused) return false;
    // A folder that takes no new file: the file itself, held against other
    // writers until the save is done.
    if (!platform::OpenInPlace(*open_)) return false;
    in_place_ = true;
  }
  begun_ = true;
  return true;
}

bool Save::Commit(std::string_view content, std::string_view old) {
  return Commit(std::vector<std::string_view>{content}, old);
}

bool Save::Commit(const std::vector<std::string_view>& pieces, std::string_view old) {
  if (!Begin()) return false;
  if (in_place_) {
    const bool ok = RewriteInPlace(*open_, Joined(pieces), old);
    Abandon();
    return ok;
  }
  // Each step runs only if the one before it succeeded. The rename comes last, after the flush, so
  // the file's name does not pass to a text that is not yet on the disk.
  const bool ok = platform::ReadyTemp(*open_) &&
                  WritePieces(pieces,
                              [&](uint64_t at, std::string_view piece) {
                                return platform::WriteAt(*open_, at, piece, Op::WriteTemp);
                              }) &&
                  platform::Flush(*open_, Op::FlushTemp) && platform::RenameOver(*open_);
  Abandon();
  return ok;
}

void Save::Abandon() {
  if (open_) platform::Close(*open_);
  open_.reset();
  // With both flags cleared, the same Save can begin again from the start.
  begun_ = in_place_ = false;
}

}  // namespace file_io
