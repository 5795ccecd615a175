/*
 * Judges a library by its file alone, through the caller's reader; the first test that fails
 * decides the result.
 */
#include "library_file.h"

#include "game_file.h"

LibraryFacts CheckLibrary(const pe::ReadAt& read) {
  LibraryFacts facts;
  pe::Headers headers;
  if (!pe::ReadHeaders(read, &headers)) {
    facts.check = headers.cut_short ? LibraryCheck::CutShort : LibraryCheck::NotProgramFile;
    return facts;
  }
  facts.machine = headers.machine;
  if (!headers.sections_read) {
    facts.check = headers.cut_short ? LibraryCheck::CutShort : LibraryCheck::NotProgramFile;
    return facts;
  }
  // The machine is tested before the DLL flag, so a program for another processor is reported as
  // OtherMachine and not as Program.
  if (headers.machine != game_build::kMachine) facts.check = LibraryCheck::OtherMachine;
  else if (!(headers.characteristics & pe::kDll)) facts.check = LibraryCheck::Program;
  else if (!headers.DataWhole(read)) facts.check = LibraryCheck::CutShort;
  else facts.check = LibraryCheck::Fits;
  return facts;
}
