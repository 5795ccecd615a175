// Linked into every test program that runs under Wine. With Wine's heap
// checks on (WINEDEBUG=warn+heap, as the tests run), a freed block is
// filled with a pattern; after each test every heap of the process is
// validated, so that a write into freed memory fails the test that made it
// instead of crashing some later one, or none.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The heaps that fail validation.
std::vector<HANDLE> DamagedHeaps() {
  std::vector<HANDLE> heaps(16);
  for (;;) {
    const DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (n <= heaps.size()) {
      heaps.resize(n);
      break;
    }
    heaps.resize(n);
  }
  std::vector<HANDLE> damaged;
  for (HANDLE heap : heaps)
    if (!HeapValidate(heap, 0, nullptr)) damaged.push_back(heap);
  return damaged;
}

class HeapCheck : public testing::EmptyTestEventListener {
  // End events reach the listeners last added first: this failure is the
  // test's own, and printed with it. A heap stays damaged: only the test
  // that damaged it fails.
  void OnTestEnd(const testing::TestInfo&) override {
    size_t fresh = 0;
    for (HANDLE heap : DamagedHeaps())
      if (std::find(reported_.begin(), reported_.end(), heap) == reported_.end()) {
        reported_.push_back(heap);
        ++fresh;
      }
    EXPECT_EQ(fresh, 0u) << "heap(s) damaged: written into freed memory, or past a block";
  }
  std::vector<HANDLE> reported_;
};

[[maybe_unused]] const bool kRegistered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new HeapCheck);
  return true;
}();

}  // namespace
