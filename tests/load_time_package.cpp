// A package for tests of the host that registers a function while it loads, from a
// constructor, as some packages do instead of offering a LoadFuncs. LoadTimeStart only gets
// the module loaded; LoadTimeHello is the function the constructor registered.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <ombrix/saa.h>

namespace {

// Its code, kept for LoadTimeStart to report.
std::uint32_t registration_code = RXFUNC_NOTREG;

__attribute__((constructor)) void register_while_loading() {
  registration_code = RexxRegisterFunctionDll("LoadTimeHello", "load_time_probe", "LoadTimeHello");
}

std::size_t answer(RXSTRING *retstr, const char *text) {
  const std::size_t length = std::strlen(text);
  if (retstr == nullptr || retstr->strptr == nullptr || retstr->strlength < length) return 1;
  std::memcpy(retstr->strptr, text, length);
  retstr->strlength = length;
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::size_t LoadTimeStart(
    const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) noexcept {
  return answer(retstr, registration_code == RXFUNC_OK ? "registered" : "not registered");
}

extern "C" __attribute__((visibility("default"))) std::size_t LoadTimeHello(
    const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) noexcept {
  return answer(retstr, "hello from a function registered at load time");
}
