// OMBRIX.dll: a small Windows host for the packages' DLLs. The three SAA services they
// import, over one function table and one variable pool (SET, FETCH, DROPV and NEXTV), and
// a call of a registered function through the module and entry point it names.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "windows_host.hpp"

namespace {

struct Registration {
  std::string module;
  std::string entry;
};

std::map<std::string, Registration, std::less<>> &function_table() {
  static std::map<std::string, Registration, std::less<>> table;
  return table;
}

std::map<std::string, std::string, std::less<>> &variables() {
  static std::map<std::string, std::string, std::less<>> pool;
  return pool;
}

// The name NEXTV returned last; any other request starts the walk again.
std::optional<std::string> &walk_after() {
  static std::optional<std::string> after;
  return after;
}

bool is_symbol_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '!' || c == '?' ||
         c == '_';
}

// A variable's name as a request gives it exactly: a symbol in upper case that does not start
// like a number.
bool is_valid_variable_name(std::string_view name) {
  if (name.empty()) return false;
  if ((name.front() >= '0' && name.front() <= '9') || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), is_symbol_character);
}

std::string_view text_of(const RXSTRING &string) {
  if (string.strptr == nullptr) return {};
  return {string.strptr, string.strlength};
}

// Copies text into a caller's buffer of capacity bytes; RXSHV_TRUNC when it does not fit.
unsigned char copy_out(std::string_view text, RXSTRING &target, std::size_t capacity) {
  if (target.strptr == nullptr) return RXSHV_MEMFL;
  const std::size_t length = std::min(text.size(), capacity);
  if (length > 0) std::memcpy(target.strptr, text.data(), length);
  target.strlength = length;
  return length < text.size() ? RXSHV_TRUNC : RXSHV_OK;
}

unsigned char set_variable(const SHVBLOCK &request) {
  const std::string_view name = text_of(request.shvname);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  auto [place, created] =
      variables().insert_or_assign(std::string(name), std::string(text_of(request.shvvalue)));
  (void)place;
  return created ? RXSHV_NEWV : RXSHV_OK;
}

unsigned char fetch_variable(SHVBLOCK &request) {
  const std::string_view name = text_of(request.shvname);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  const auto found = variables().find(name);
  // An unset variable's value is its own name.
  if (found == variables().end()) {
    return static_cast<unsigned char>(copy_out(name, request.shvvalue, request.shvvaluelen) |
                                      RXSHV_NEWV);
  }
  return copy_out(found->second, request.shvvalue, request.shvvaluelen);
}

unsigned char drop_variable(const SHVBLOCK &request) {
  const std::string_view name = text_of(request.shvname);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  const auto found = variables().find(name);
  if (found == variables().end()) return RXSHV_NEWV;
  variables().erase(found);
  return RXSHV_OK;
}

unsigned char next_variable(SHVBLOCK &request) {
  auto &after = walk_after();
  const auto next = after ? variables().upper_bound(*after) : variables().begin();
  if (next == variables().end()) {
    // The walk is over; the next NEXTV starts it again.
    after.reset();
    return RXSHV_LVAR;
  }
  after = next->first;
  return static_cast<unsigned char>(copy_out(next->first, request.shvname, request.shvnamelen) |
                                    copy_out(next->second, request.shvvalue, request.shvvaluelen));
}

unsigned char serve(SHVBLOCK &request) {
  if (request.shvcode == RXSHV_NEXTV) return next_variable(request);
  walk_after().reset();
  switch (request.shvcode) {
    case RXSHV_SET:
      return set_variable(request);
    case RXSHV_FETCH:
      return fetch_variable(request);
    case RXSHV_DROPV:
      return drop_variable(request);
    default:
      return RXSHV_BADF;
  }
}

}  // namespace

extern "C" {

std::uint32_t RexxRegisterFunctionDll(const char *name, const char *module,
                                      const char *entry) noexcept {
  // A registration names all three; without them there is nothing a call could reach.
  if (name == nullptr || module == nullptr || entry == nullptr) return RXFUNC_NOTREG;
  const bool added = function_table().try_emplace(name, Registration{module, entry}).second;
  return added ? RXFUNC_OK : RXFUNC_DEFINED;
}

std::uint32_t RexxDeregisterFunction(const char *name) noexcept {
  if (name == nullptr) return RXFUNC_NOTREG;
  const auto found = function_table().find(std::string_view(name));
  if (found == function_table().end()) return RXFUNC_NOTREG;
  function_table().erase(found);
  return RXFUNC_OK;
}

std::uint32_t RexxVariablePool(SHVBLOCK *request) noexcept {
  unsigned char flags = RXSHV_OK;
  for (SHVBLOCK *block = request; block != nullptr; block = block->shvnext) {
    block->shvret = serve(*block);
    flags = static_cast<unsigned char>(flags | block->shvret);
  }
  return flags;
}

std::uint32_t OmbrixCallFunction(const char *name, std::size_t argc, RXSTRING *argv,
                                 RXSTRING *result, std::size_t *return_code) noexcept {
  if (name == nullptr) return RXFUNC_NOTREG;
  const auto found = function_table().find(std::string_view(name));
  if (found == function_table().end()) return RXFUNC_NOTREG;
  // The registration holds the module name; its file is MODULE.dll.
  const std::string file = found->second.module + ".dll";
  HMODULE module = LoadLibraryA(file.c_str());
  if (module == nullptr) return RXFUNC_MODNOTFND;
  auto *entry = reinterpret_cast<RexxFunctionHandler *>(
      reinterpret_cast<void *>(GetProcAddress(module, found->second.entry.c_str())));
  if (entry == nullptr) {
    FreeLibrary(module);
    return RXFUNC_ENTNOTFND;
  }
  *return_code = entry(name, argc, argv, "SESSION", result);
  FreeLibrary(module);
  return RXFUNC_OK;
}

}  // extern "C"
