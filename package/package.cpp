// The logic both test packages share, compiled into each module: argument echo into stem
// variables, the parameter self-check and self-registration. Nothing here allocates or
// throws, and no argument is read further than its length.
#include "package.hpp"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

#ifndef QALPIK_MODULE_DESCRIPTION
#error "QALPIK_MODULE_DESCRIPTION must name the module"
#endif

namespace qalpik {
namespace {

// "NAME.%d": the invoked name, a dot, the index and the terminator. With a one-digit index
// an invoked name of 247 characters is the longest that fits.
constexpr std::size_t variable_name_capacity = 250;
// "%ld" of the argument count: at most 20 digits with 64-bit counts, and the terminator.
constexpr std::size_t count_text_capacity = 50;
// The first argument as far as its first NUL: at most 99 characters and the terminator.
constexpr std::size_t first_argument_capacity = 100;
// A host code as "%d": at most 11 characters, "-2147483648".
constexpr std::size_t code_text_capacity = 11;

// Readable with "readelf -p .description libNAME.so": ELF has no description field. A
// Windows module carries it in its module-definition file.
#if defined(__ELF__)
[[gnu::section(".description"), gnu::used]] constexpr char module_description[] =
    QALPIK_MODULE_DESCRIPTION;
#endif

// Host texts are printed with "%.*s", so that a host that leaves its strings unterminated
// cannot make us read past them; one that terminates them sees the plain "%s" output.
int printable_length(const RXSTRING &text) noexcept {
  return text.strlength > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                            : static_cast<int>(text.strlength);
}

const char *printable_text(const RXSTRING &text) noexcept {
  return text.strptr == nullptr ? "" : text.strptr;
}

// The variable names of one call: the invoked name upper-cased, a dot, and then each index
// in turn behind it. Upper-casing leaves the dot and the digits as they are, so the invoked
// name is upper-cased once for all the names of a call.
struct VariableName {
  char text[variable_name_capacity];
  char *index;  // behind the dot; null when not even the dot and a terminator fit
};

void start_variable_names(VariableName &name, const char *stem) noexcept {
  const std::size_t length = std::strlen(stem);
  if (length > sizeof name.text - 2) {  // no room for the dot and the terminator
    name.index = nullptr;
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    name.text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[i])));
  }
  name.text[length] = '.';
  name.index = name.text + length + 1;
}

// Sets NAME.index; 0 on success, 1 when the host refuses it or the name does not fit the
// buffer (a truncated name would be some other variable's).
int set_stem_variable(VariableName &name, int index, const char *value,
                      std::size_t value_length) noexcept {
  if (name.index == nullptr) return 1;
  char *const terminator_place = name.text + sizeof name.text - 1;
  const auto [end, error] = std::to_chars(name.index, terminator_place, index);  // "%-d"
  if (error != std::errc{}) return 1;  // value_too_large: no room for the index
  *end = '\0';
  const auto name_length = static_cast<std::size_t>(end - name.text);

  SHVBLOCK request{};
  request.shvnext = nullptr;
  request.shvname = {name_length, name.text};
  request.shvnamelen = name_length;
  request.shvvalue = {value_length, const_cast<char *>(value)};
  request.shvvaluelen = value_length;
  request.shvcode = RXSHV_SET;
  return RexxVariablePool(&request) > RXSHV_NEWV ? 1 : 0;
}

// The result must fit the host's buffer, whose size the host gives in strlength, with its
// terminator. Without room, or without a buffer, nothing is written and the call is
// invalid (1), which the host reports.
std::size_t set_result(RXSTRING *retstr, const char *text, std::size_t length) noexcept {
  if (retstr == nullptr || retstr->strptr == nullptr || retstr->strlength <= length) return 1;
  std::memcpy(retstr->strptr, text, length);
  retstr->strptr[length] = '\0';
  retstr->strlength = length;
  return 0;
}

std::size_t set_result_code(RXSTRING *retstr, std::uint32_t code) noexcept {
  char text[code_text_capacity];
  // Codes are shown signed, so a host's all-ones failure reads "-1".
  const auto converted = std::to_chars(text, text + sizeof text, static_cast<std::int32_t>(code));
  return set_result(retstr, text, static_cast<std::size_t>(converted.ptr - text));
}

// Compares the first argument with the expected name and shows it when they differ, as far
// as its first NUL within its length and the buffer: a host's length that claims more than
// it allocated is not followed past a NUL. Kept out of line, so that the no-argument path
// of show_parameter needs no stack frame.
[[gnu::noinline]] void check_first_argument(const CheckLines &lines, const RXSTRING &argument,
                                            const char *expected) noexcept {
  const char *text = printable_text(argument);
  std::size_t length = argument.strptr == nullptr ? 0 : argument.strlength;
  if (length > first_argument_capacity - 1) length = first_argument_capacity - 1;
  // The same answer as comparing a copy with the expected name, without the copy: strncmp
  // stops at the first NUL of either text, and the expected name must not be longer.
  if (std::strlen(expected) <= length && std::strncmp(expected, text, length) == 0) return;

  char first[first_argument_capacity];
  if (const void *nul = std::memchr(text, '\0', length)) {
    length = static_cast<std::size_t>(static_cast<const char *>(nul) - text);
  }
  std::memcpy(first, text, length);
  first[length] = '\0';
  lines.mismatch(first, expected);
}

}  // namespace

std::size_t run_test_function(const Package &package, const FunctionLines &lines, const char *name,
                              std::size_t argc, RXSTRING *argv, RXSTRING *retstr) noexcept {
  // A host's null name or argument array reads as the empty name or as no arguments.
  if (argv == nullptr) argc = 0;
  VariableName variable;
  start_variable_names(variable, name == nullptr ? "" : name);
  for (std::size_t i = 0; i < argc; ++i) {
    const RXSTRING &argument = argv[i];
    const int index = static_cast<int>(i);
    lines.arg(index, printable_length(argument), printable_text(argument));
    if (set_stem_variable(variable, index + 1, argument.strptr, argument.strlength) != 0) {
      lines.variable_error(index + 1, printable_length(argument), printable_text(argument));
    }
  }
  char count[count_text_capacity];
  const auto counted = std::to_chars(count, count + sizeof count, argc);  // "%ld"
  if (set_stem_variable(variable, 0, count, static_cast<std::size_t>(counted.ptr - count)) != 0) {
    lines.stem_index_error();
  }
  package.static_show_parameter(argc, argv, lines.name);
  global_show_parameter(argc, argv, lines.name);
  return set_result(retstr, "0", 1);
}

void show_parameter(const CheckLines &lines, std::size_t argc, const RXSTRING *argv,
                    const char *expected) noexcept {
  if (argc == 0) {
    lines.no_parameters();
    return;
  }
  check_first_argument(lines, argv[0], expected);
}

// Every entry is tried whatever the codes; only the last one reaches the result.
std::size_t load_functions(const Package &package, const FunctionEntry *table,
                           RXSTRING *retstr) noexcept {
  std::uint32_t code = RXFUNC_OK;
  for (const FunctionEntry *entry = table; entry->name != nullptr; ++entry) {
    code = RexxRegisterFunctionDll(entry->name, package.module_name, entry->name);
  }
  package.build_line();
  return set_result_code(retstr, code);
}

std::size_t drop_functions(const FunctionEntry *table, RXSTRING *retstr) noexcept {
  std::uint32_t code = RXFUNC_OK;
  for (const FunctionEntry *entry = table; entry->name != nullptr; ++entry) {
    code = RexxDeregisterFunction(entry->name);
  }
  return set_result_code(retstr, code);
}

}  // namespace qalpik
