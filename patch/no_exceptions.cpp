// The settings reader takes substrings only within bounds, but the
// standard library's bounds check names a throwing routine, and with it
// would come the whole exception runtime (about 200 KB). The library runs
// inside the loader, where nothing may be thrown anyway: stop instead.
#include <bits/functexcept.h>

namespace std {
void __throw_out_of_range_fmt(const char*, ...) { __builtin_trap(); }
}  // namespace std
