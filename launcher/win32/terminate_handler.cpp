// What an uncaught exception does in the launcher. The runtime's own handler
// prints the exception's type to standard error, which a windowed program
// does not have, and brings the whole C++ demangler (some 46 KB) with it.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
