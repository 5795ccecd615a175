// What the shared part of file_io (file_io.cpp) asks of a platform
// (file_io_win32.cpp, file_io_posix.cpp), and what it lends them. Not for
// users of file_io.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "file_io.h"

namespace file_io {

// ---- lent by the shared part

// Whether this step of a save may go ahead (see file_io::seam). A step that
// may not fails as a full disk does.
bool Step(seam::Op op);
// How many bytes the next write call takes.
size_t Chunk(size_t left);
// Whether `rest` is what follows a file's name in one of its temporary files.
bool IsTempSuffix(std::string_view rest);
// That suffix with "*" for its varying part, as a folder search takes it.
std::string TempSuffixPattern();

// ---- the platform's

namespace platform {

// Open (declared in file_io.h) is one save's hold on the disk: the file's
// name as the platform spells it, the temporary file, the open handle (on
// the temporary file, or in place on the file itself), and what the
// replacement keeps of the file.
OpenPtr Prepare(const std::string& path);
// Frees an Open that is closed.
void Destroy(Open* open);

// The file opened for reading, and its size as it is now.
ReadResult OpenForReading(Open& open, uint64_t* size);
// Bytes read into `to`: 0 at the end of the file, -1 on an error.
int64_t ReadSome(Open& open, char* to, size_t room);

enum class Target {
  Missing,   // no file yet
  Writable,  // a file this save may replace
  Refused,   // read-only, or not a file
};
Target Inspect(Open& open);
// Removes the temporary files of saves that were killed; a live save's
// file stays.
void Sweep(Open& open);

enum class Created {
  Made,     // the temporary file is open
  Exists,   // its name is taken: another try
  Refused,  // the folder takes no new file
  Failed,
};
Created CreateTemp(Open& open, const std::string& suffix);
// The file itself, held for the in-place rewrite.
bool OpenInPlace(Open& open);

// `op`: WriteTemp or WriteFile; FlushTemp or FlushFile.
bool WriteAt(Open& open, uint64_t offset, std::string_view content, seam::Op op);
bool Flush(Open& open, seam::Op op);
// The file cut or extended to `size` (SizeFile).
bool SizeTo(Open& open, uint64_t size);
// Room for `size` bytes, made sure of before the first byte of the file
// changes.
bool MakeRoom(Open& open, uint64_t size);
// One in-place rewrite of the file at a time.
void HoldForRewrite(Open& open);

// Before the temporary file is filled: it takes what the file has that a
// replacement must keep. False when the file may no longer be replaced.
bool ReadyTemp(Open& open);
// The filled temporary file replaces the file, the change made durable.
bool RenameOver(Open& open);
// Closes what is open; a temporary file that did not replace the file is
// removed. Also when an Open is let go.
void Close(Open& open);

uint64_t ProcessId();
// Sets the platform's error to that of a full disk.
void SetDiskFullError();

}  // namespace platform

}  // namespace file_io
