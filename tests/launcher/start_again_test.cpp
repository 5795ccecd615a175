// A start Wine refuses in passing is made once more, and only that one.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <vector>

#include "win32_helpers.h"

namespace {

// Scripts the errors that the launch callback meets and checks how win32::StartProcess reacts: its
// result, the flag it sets, the number of calls and the last error left behind. The callback takes
// one entry of the row's error list per call.
TEST(StartAgain, OnlyAnInternalErrorIsTriedOnceMore) {
  struct Case {
    const char* name;
    std::vector<DWORD> errors;  // each call's error; 0: it started
    bool started;
    bool again;
    size_t calls;
    DWORD last_error;  // when it did not start
  } const cases[] = {
      {"started at once", {0}, true, false, 1, 0},
      {"refused in passing, then started", {ERROR_INTERNAL_ERROR, 0}, true, true, 2, 0},
      {"refused twice: no third try",
       {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, 0},
       false,
       true,
       2,
       ERROR_INTERNAL_ERROR},
      {"refused in passing, then another error",
       {ERROR_INTERNAL_ERROR, ERROR_BAD_EXE_FORMAT},
       false,
       true,
       2,
       ERROR_BAD_EXE_FORMAT},
      {"a missing program is not tried again",
       {ERROR_FILE_NOT_FOUND, 0},
       false,
       false,
       1,
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t calls = 0;
    // Starts as true, so the rows that expect false also prove that StartProcess writes the flag
    // when it makes no second try.
    bool again = true;
    const bool started = win32::StartProcess(
        [&]() -> BOOL {
          // A needless extra call would meet the 0 that ends some lists and show up as a start.
          const DWORD error = c.errors[calls++];
          SetLastError(error);
          return error == 0;
        },
        &again);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(again, c.again);
    EXPECT_EQ(calls, c.calls);
    if (!c.started) {
      EXPECT_EQ(GetLastError(), c.last_error);
    }
  }
}

}  // namespace
#endif
