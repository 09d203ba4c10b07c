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

// "%d" of value, which is also what "%-d" gives; out has room for 11 characters. Indexes
// and counts are mostly one digit, so that case is direct.
std::size_t decimal_text(char *out, long value) noexcept {
  if (value >= 0 && value < 10) {
    out[0] = static_cast<char>('0' + value);
    return 1;
  }
  char reversed[20];
  std::size_t count = 0;
  unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

// toupper's mapping, which leaves every byte that is not lower case as it is. On glibc it is
// read from the current locale's table once, not called for every byte.
class upper_case_table {
 public:
#if defined(__GLIBC__)
  upper_case_table() noexcept : table_(*__ctype_toupper_loc()) {}
  char operator()(unsigned char c) const noexcept {
    return static_cast<char>(table_[c]);
  }

 private:
  const std::int32_t *table_;
#else
  char operator()(unsigned char c) const noexcept {
    return static_cast<char>(std::toupper(c));
  }
#endif
};

// The variable names of one call, "%s.%-d" of the invoked name and an index, upper-cased.
// Upper-casing leaves the dot and the digits as they are, so the invoked name is
// upper-cased once for all of a call's names.
class StemNames {
 public:
  explicit StemNames(const char *stem) noexcept : stem_length_(std::strlen(stem)) {
    if (stem_length_ >= sizeof name_) return;
    const upper_case_table upper;
    for (std::size_t i = 0; i < stem_length_; ++i) {
      name_[i] = upper(static_cast<unsigned char>(stem[i]));
    }
    name_[stem_length_] = '.';
  }

  // The name for index, or null when it does not fit the buffer with its terminator: a
  // truncated name would be some other variable's name.
  const char *name(int index, std::size_t &length) noexcept {
    // "NAME." and the longest index, 11 characters, leave room for the terminator.
    if (stem_length_ + 1 + 11 < sizeof name_) {
      length = stem_length_ + 1 + decimal_text(name_ + stem_length_ + 1, index);
    } else {
      char digits[count_text_capacity];
      const std::size_t digit_count = decimal_text(digits, index);
      if (stem_length_ + 1 + digit_count >= sizeof name_) return nullptr;
      std::memcpy(name_ + stem_length_ + 1, digits, digit_count);
      length = stem_length_ + 1 + digit_count;
    }
    name_[length] = '\0';
    return name_;
  }

 private:
  std::size_t stem_length_;
  char name_[variable_name_capacity];
};

int set_stem_variable(StemNames &names, int index, const char *value,
                      std::size_t value_length) noexcept {
  std::size_t name_length = 0;
  const char *name = names.name(index, name_length);
  if (name == nullptr) return 1;

  SHVBLOCK request{};
  request.shvnext = nullptr;
  request.shvname = {name_length, const_cast<char *>(name)};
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
  // The same answer as comparing a copy of the argument's first length characters with
  // the expected name: the copy can only equal it when it is at least as long. Only a
  // mismatch, which prints the copy, needs it.
  if (std::strlen(expected) <= length && std::strncmp(expected, argument.strptr, length) == 0) {
    return;
  }
  if (length > 0) std::memcpy(first, argument.strptr, length);
  first[length] = '\0';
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
  StemNames names(name);
  for (std::size_t i = 0; i < argc; ++i) {
    const RXSTRING &argument = argv[i];
    const int index = static_cast<int>(i);
    print(texts.arg_line, package.module_name, index, printable_length(argument),
          printable_text(argument));
    if (set_stem_variable(names, index + 1, argument.strptr, argument.strlength) != 0) {
      print(texts.variable_error_line, package.module_name, index + 1, printable_length(argument),
            printable_text(argument), index + 1);
    }
  }
  char count[count_text_capacity];
  const std::size_t count_length = decimal_text(count, static_cast<long>(argc));  // "%ld"
  if (set_stem_variable(names, 0, count, count_length) != 0) {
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
