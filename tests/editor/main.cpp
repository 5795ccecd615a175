// Unwritable files and folders are part of what these tests show, and mode
// bits do not bind root: run as "nobody" when started as root.
#include <gtest/gtest.h>

#include <cstdio>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
    std::perror("editor tests: cannot drop root privileges");
    return 1;
  }
#endif
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
