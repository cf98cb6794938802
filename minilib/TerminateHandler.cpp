// The shipped program's handler for an exception that nothing caught. libstdc++'s own
// handler demangles the exception's type name, and its demangler is about 50 KB of the
// exe; a window program has no console to show the name on anyway. Defining the handler
// here keeps libstdc++'s out of the link. It still says what was thrown, on standard
// error, with the type's mangled name, then aborts as the library's handler does.
//
// Linked as an object (target minilib_terminate) into the program only: the tests keep
// the library's handler and its readable names.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    std::fprintf(stderr, "terminate called after throwing an instance of '%s'\n", type->name());
    try {
      throw;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "  what():  %s\n", e.what());
    } catch (...) {
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
