// The code both test packages share (package.cpp, compiled into each module) and what a
// package source hands it: its module name, its internal self-check routine and its lines
// as small functions, each printing with a format literal of its own.
#pragma once

#include <cstddef>

#include <ombrix/saa.h>

// The entry points alone are exported: on ELF by their visibility, everything else being
// hidden, with the module's version script; on Windows by the module-definition file.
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

// Each package defines its own, with external linkage but hidden: the shared code calls it
// by name and always binds to its own module's copy, even when a host loads both packages
// with global symbols.
extern "C" void global_show_parameter(std::size_t argc, RXSTRING *argv,
                                      const char *expected) noexcept;

namespace qalpik {

struct Package {
  const char *module_name;
  // Internal to the package source, so handed over here.
  void (*static_show_parameter)(std::size_t argc, RXSTRING *argv, const char *expected) noexcept;
  void (*build_line)() noexcept;
};

// A test function's own name and lines. A host text comes as the length and characters
// that "%.*s" prints.
struct FunctionLines {
  const char *name;  // which its first argument must equal
  void (*arg)(int index, int length, const char *text) noexcept;
  void (*variable_error)(int index, int length, const char *text) noexcept;
  void (*stem_index_error)() noexcept;
};

// The lines of one self-check routine.
struct CheckLines {
  void (*no_parameters)() noexcept;
  void (*mismatch)(const char *first, const char *expected) noexcept;
};

struct FunctionEntry {
  const char *name;
  RexxFunctionHandler *entry;
};

// Function1 and Function2: echo the arguments into the stem named after the invoked name,
// run both self-checks, give "0".
std::size_t run_test_function(const Package &package, const FunctionLines &lines, const char *name,
                              std::size_t argc, RXSTRING *argv, RXSTRING *retstr) noexcept;

// The body of static_show_parameter and global_show_parameter.
void show_parameter(const CheckLines &lines, std::size_t argc, const RXSTRING *argv,
                    const char *expected) noexcept;

// LoadFuncs and DropFuncs over a function table ended by an entry without a name.
std::size_t load_functions(const Package &package, const FunctionEntry *table,
                           RXSTRING *retstr) noexcept;
std::size_t drop_functions(const FunctionEntry *table, RXSTRING *retstr) noexcept;

}  // namespace qalpik
