// The permission tests need mode bits to bind, which they do not for root:
// run unprivileged, as "nobody", when started as root.
#include <gtest/gtest.h>

#include <cstdio>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  if (geteuid() == 0) {
    const gid_t nobody_gid = 65534;
    const uid_t nobody_uid = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nobody_gid) != 0 || setuid(nobody_uid) != 0) {
      std::perror("settings tests: cannot drop root privileges");
      return 1;
    }
    std::printf("settings tests: started as root, running as uid %d\n", static_cast<int>(getuid()));
  }
#endif
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
