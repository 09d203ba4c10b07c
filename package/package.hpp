// The logic both test packages share: argument echo into stem variables, the parameter
// self-checks and self-registration. A package source fixes its identity and message texts
// in a PackageIdentity and expands QALPIK_DEFINE_PACKAGE once; nothing here allocates.
#pragma once

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host_interface.hpp"

// Windows builds export through the module-definition file, by ordinal.
#if defined(_WIN32)
#define QALPIK_EXPORT
#else
#define QALPIK_EXPORT __attribute__((visibility("default")))
#endif

// The build stamp: the compilation's own date and time unless the build fixes them.
#ifndef QALPIK_BUILD_DATE
#define QALPIK_BUILD_DATE __DATE__
#define QALPIK_BUILD_TIME __TIME__
#endif

namespace qalpik {

// The longest message text is 81 characters; bounding a host text adds two ("%s" -> "%.*s").
inline constexpr std::size_t format_capacity = 96;

// A printf format checked against the arguments its call site passes. Shape letters: 's' a
// text of ours, 'h' a host text printed bounded by its length, 'd' an int, 'l' a long.
struct Format {
  char text[format_capacity];
};

// Never defined: reaching it while a format is checked stops the compilation with the reason.
void invalid_message_text(const char *reason);

consteval Format checked_format(const char *literal, const char *shape) {
  Format format{};
  std::size_t out = 0;
  std::size_t in = 0;
  auto put = [&](char c) {
    if (out + 1 >= format_capacity) invalid_message_text("message text too long");
    format.text[out++] = c;
  };
  auto take = [&](const char *spelled) {
    for (; *spelled != '\0'; ++spelled) {
      if (literal[in] != *spelled)
        invalid_message_text("message conversion does not fit its arguments");
      put(literal[in++]);
    }
  };
  for (const char *kind = shape;; ++kind) {
    while (literal[in] != '\0' && literal[in] != '%') put(literal[in++]);
    if (literal[in] == '\0') {
      if (*kind != '\0') invalid_message_text("message lacks a conversion");
      return format;
    }
    put(literal[in++]);
    switch (*kind) {
      case 's':
        take("s");
        break;
      case 'h':
        put('.');
        put('*');
        take("s");
        break;
      case 'd':
        take(literal[in] == '-' ? "-d" : "d");
        break;
      case 'l':
        take("ld");
        break;
      default:
        invalid_message_text("message has a conversion too many");
    }
  }
}

struct FunctionTexts {
  const char *name;  // the function's own name, which its first argument must equal
  Format arg_line;
  Format variable_error_line;
  Format stem_index_error_line;
};

consteval FunctionTexts function_texts(const char *name, const char *arg_line,
                                       const char *variable_error_line,
                                       const char *stem_index_error_line) {
  return {name, checked_format(arg_line, "sdh"), checked_format(variable_error_line, "sdhd"),
          checked_format(stem_index_error_line, "s")};
}

struct CheckTexts {
  Format no_parameters;
  Format mismatch;
};

consteval CheckTexts check_texts(const char *no_parameters, const char *mismatch) {
  return {checked_format(no_parameters, "s"), checked_format(mismatch, "sss")};
}

struct PackageIdentity {
  const char *module_name;
  FunctionTexts function1;
  FunctionTexts function2;
  CheckTexts static_check;
  CheckTexts global_check;
  Format build_line;
  const char *build_date;
  const char *build_time;
};

consteval Format build_line_format(const char *literal) {
  return checked_format(literal, "sss");
}

struct FunctionEntry {
  const char *name;
  RexxFunctionHandler *entry;
};

namespace {

// "Test1Function2.2147483647" needs 26; the rest is room for the invoked name.
constexpr std::size_t variable_name_capacity = 250;
// "%ld" of any count: at most 11 characters and the terminator on 32-bit longs.
constexpr std::size_t count_text_capacity = 50;
// At most 99 characters of the first argument and the terminator.
constexpr std::size_t first_argument_capacity = 100;
// A host code as "%d": "-2147483648" and the terminator, the most a host buffer must hold.
constexpr std::size_t result_text_capacity = 12;

template <typename... Args>
void print(const Format &format, Args... args) noexcept {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // Every format was checked against exactly these argument kinds when it was built.
  std::printf(format.text, args...);
#pragma GCC diagnostic pop
}

// Host texts are printed with "%.*s", so that a host that leaves its strings unterminated
// cannot make us read past them; one that terminates them sees the plain "%s" output.
int printable_length(const RXSTRING &text) noexcept {
  return text.strlength > INT_MAX ? INT_MAX : static_cast<int>(text.strlength);
}

const char *printable_text(const RXSTRING &text) noexcept {
  return text.strptr == nullptr ? "" : text.strptr;
}

void upper_case(char *text, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::islower(c)) text[i] = static_cast<char>(std::toupper(c));
  }
}

int set_stem_variable(const char *stem, int index, const char *value,
                      std::size_t value_length) noexcept {
  char name[variable_name_capacity];
  const int length = std::snprintf(name, sizeof name, "%s.%-d", stem, index);
  // A truncated name would be some other variable's name, so it sets nothing.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) return 1;
  const auto name_length = static_cast<std::size_t>(length);
  upper_case(name, name_length);

  SHVBLOCK request{};
  request.shvnext = nullptr;
  request.shvname = {name_length, name};
  request.shvnamelen = name_length;
  request.shvvalue = {value_length, const_cast<char *>(value)};
  request.shvvaluelen = value_length;
  request.shvcode = RXSHV_SET;
  return RexxVariablePool(&request) > RXSHV_NEWV ? 1 : 0;
}

void show_parameter(const char *module_name, const CheckTexts &texts, std::size_t argc,
                    const RXSTRING *argv, const char *expected) noexcept {
  if (argc == 0) {
    print(texts.no_parameters, module_name);
    return;
  }
  char first[first_argument_capacity];
  const RXSTRING &argument = argv[0];
  std::size_t length = argument.strptr == nullptr ? 0 : argument.strlength;
  if (length >= sizeof first) length = sizeof first - 1;
  if (length > 0) std::memcpy(first, argument.strptr, length);
  first[length] = '\0';
  if (std::strcmp(expected, first) == 0) return;
  print(texts.mismatch, module_name, first, expected);
}

void set_result_zero(RXSTRING *retstr) noexcept {
  retstr->strptr[0] = '0';
  retstr->strptr[1] = '\0';
  retstr->strlength = 1;
}

void set_result_code(RXSTRING *retstr, std::uint32_t code) noexcept {
  // Codes are shown signed, so a host's all-ones failure reads "-1".
  const int length = std::snprintf(retstr->strptr, result_text_capacity, "%d",
                                   static_cast<int>(static_cast<std::int32_t>(code)));
  retstr->strlength = static_cast<std::size_t>(length);
}

// Defined by QALPIK_DEFINE_PACKAGE: each package's own two copies of the self-check.
void static_show_parameter(std::size_t argc, RXSTRING *argv, const char *expected) noexcept;

}  // namespace
}  // namespace qalpik

// External linkage but hidden: each module binds its calls to its own copy, even when a host
// loads both packages with global symbols.
extern "C" void global_show_parameter(std::size_t argc, RXSTRING *argv,
                                      const char *expected) noexcept;

namespace qalpik {
namespace {

std::size_t run_test_function(const PackageIdentity &package, const FunctionTexts &texts,
                              const char *name, std::size_t argc, RXSTRING *argv,
                              RXSTRING *retstr) noexcept {
  for (std::size_t i = 0; i < argc; ++i) {
    const RXSTRING &argument = argv[i];
    const int index = static_cast<int>(i);
    print(texts.arg_line, package.module_name, index, printable_length(argument),
          printable_text(argument));
    if (set_stem_variable(name, index + 1, argument.strptr, argument.strlength) != 0) {
      print(texts.variable_error_line, package.module_name, index + 1, printable_length(argument),
            printable_text(argument), index + 1);
    }
  }
  char count[count_text_capacity];
  const int count_length = std::snprintf(count, sizeof count, "%ld", static_cast<long>(argc));
  if (set_stem_variable(name, 0, count, static_cast<std::size_t>(count_length)) != 0) {
    print(texts.stem_index_error_line, package.module_name);
  }
  static_show_parameter(argc, argv, texts.name);
  global_show_parameter(argc, argv, texts.name);
  set_result_zero(retstr);
  return 0;
}

// Every entry is tried whatever the codes; only the last one reaches the result.
std::size_t load_functions(const PackageIdentity &package, const FunctionEntry *table,
                           RXSTRING *retstr) noexcept {
  std::uint32_t code = RXFUNC_OK;
  for (const FunctionEntry *entry = table; entry->name != nullptr; ++entry) {
    code = RexxRegisterFunctionDll(entry->name, package.module_name, entry->name);
  }
  print(package.build_line, package.module_name, package.build_date, package.build_time);
  set_result_code(retstr, code);
  return 0;
}

std::size_t drop_functions(const FunctionEntry *table, RXSTRING *retstr) noexcept {
  std::uint32_t code = RXFUNC_OK;
  for (const FunctionEntry *entry = table; entry->name != nullptr; ++entry) {
    code = RexxDeregisterFunction(entry->name);
  }
  set_result_code(retstr, code);
  return 0;
}

}  // namespace
}  // namespace qalpik

// Readable with "readelf -p .description libNAME.so": ELF has no description field. A
// Windows module carries it in its module-definition file.
#if !defined(__ELF__)
#define QALPIK_MODULE_DESCRIPTION(text)
#else
#define QALPIK_MODULE_DESCRIPTION(text)                                                   \
  namespace {                                                                             \
  [[gnu::section(".description"), gnu::used]] constexpr char module_description[] = text; \
  }
#endif

// Defines a package's four entry points, its two self-check copies and its function table.
// PREFIX is Test1 or Test2; PACKAGE names the package's constexpr PackageIdentity.
#define QALPIK_DEFINE_PACKAGE(PREFIX, PACKAGE)                                                  \
  extern "C" QALPIK_EXPORT std::size_t PREFIX##Function1(const char *name, std::size_t argc,    \
                                                         RXSTRING *argv, const char *,          \
                                                         RXSTRING *retstr) noexcept {           \
    return qalpik::run_test_function(PACKAGE, PACKAGE.function1, name, argc, argv, retstr);     \
  }                                                                                             \
  extern "C" QALPIK_EXPORT std::size_t PREFIX##Function2(const char *name, std::size_t argc,    \
                                                         RXSTRING *argv, const char *,          \
                                                         RXSTRING *retstr) noexcept {           \
    return qalpik::run_test_function(PACKAGE, PACKAGE.function2, name, argc, argv, retstr);     \
  }                                                                                             \
  extern "C" QALPIK_EXPORT std::size_t PREFIX##DropFuncs(const char *, std::size_t, RXSTRING *, \
                                                         const char *, RXSTRING *) noexcept;    \
  namespace qalpik {                                                                            \
  namespace {                                                                                   \
  constexpr FunctionEntry function_table[] = {                                                  \
      {#PREFIX "Function1", PREFIX##Function1},                                                 \
      {#PREFIX "Function2", PREFIX##Function2},                                                 \
      {#PREFIX "DropFuncs", PREFIX##DropFuncs},                                                 \
      {nullptr, nullptr}, /* end of table */                                                    \
  };                                                                                            \
  void static_show_parameter(std::size_t argc, RXSTRING *argv, const char *expected) noexcept { \
    show_parameter(PACKAGE.module_name, PACKAGE.static_check, argc, argv, expected);            \
  }                                                                                             \
  }                                                                                             \
  }                                                                                             \
  extern "C" void global_show_parameter(std::size_t argc, RXSTRING *argv,                       \
                                        const char *expected) noexcept {                        \
    qalpik::show_parameter(PACKAGE.module_name, PACKAGE.global_check, argc, argv, expected);    \
  }                                                                                             \
  extern "C" QALPIK_EXPORT std::size_t PREFIX##LoadFuncs(                                       \
      const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) noexcept {         \
    return qalpik::load_functions(PACKAGE, qalpik::function_table, retstr);                     \
  }                                                                                             \
  extern "C" QALPIK_EXPORT std::size_t PREFIX##DropFuncs(                                       \
      const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) noexcept {         \
    return qalpik::drop_functions(qalpik::function_table, retstr);                              \
  }
