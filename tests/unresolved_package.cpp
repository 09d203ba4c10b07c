// A package for tests of the host that cannot be loaded: it needs a symbol that nothing
// defines, which the loader reports when the host binds every symbol at load time.
#include <cstddef>
#include <cstdint>

#include <ombrix/saa.h>

extern "C" void qalpik_test_symbol_nothing_defines();

extern "C" __attribute__((visibility("default"))) std::size_t Unresolved(const char *, std::size_t,
                                                                         RXSTRING *, const char *,
                                                                         RXSTRING *) noexcept {
  qalpik_test_symbol_nothing_defines();
  return 0;
}
