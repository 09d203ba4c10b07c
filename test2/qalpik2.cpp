// REXX external function package 2, module qalpik2: its entry points, message texts and
// function table over the code both packages share (package/package.cpp). Its description
// and export list are in CMakeLists.txt.
#include <cstdio>

#include "package.hpp"

namespace {

// Supplies the second package's texts and exported entry points, and leaves the work to the shared
// code. A test function's entry point calls run_test_function, which echoes each argument through
// the printf functions here and then runs the static and the global self-check; both come back
// here for their lines. Loading and dropping walk one function table. The tables and structs are
// constants, so concurrent calls share no changing state of the package's own.
constexpr char module_name[] = "qalpik2";

// The index counts from 0 here but from 1 in the variable error below: run_test_function passes i
// to the one and i + 1 to the other.
void function1_arg(int index, int length, const char *text) noexcept {
  std::printf("   %s(Test2Function1): Arg: %d <%.*s>\n", module_name, index, length, text);
}

// The index is printed twice, as the argument's position and as the variable's tail: a refused
// second argument "abc" reads "Arg: 2 <abc.2>".
void function1_variable_error(int index, int length, const char *text) noexcept {
  std::printf("%s(Test2Function1): Error setting variable for Arg: %d <%.*s.%d>\n", module_name,
              index, length, text, index);
}

void function1_stem_index_error() noexcept {
  std::printf("%s(Test2Function1): Error setting stem index.\n", module_name);
}

void function2_arg(int index, int length, const char *text) noexcept {
  std::printf("   %s(Test2Function2): Arg: %d <%.*s>\n", module_name, index, length, text);
}

void function2_variable_error(int index, int length, const char *text) noexcept {
  std::printf("%s(Test2Function2): Error setting variable for Arg: %d <%.*s.%d>\n", module_name,
              index, length, text, index);
}

// "Test12unction2" is the text this message has always had, and hosts' test logs are diffed
// against it byte for byte: kept as it is, on purpose.
void function2_stem_index_error() noexcept {
  std::printf("%s(Test12unction2): Error setting stem index.\n", module_name);
}

// Both self-checks compare the first argument with this name, case included, whatever name the
// host invoked.
constexpr qalpik::FunctionLines function1{"Test2Function1", function1_arg, function1_variable_error,
                                          function1_stem_index_error};
constexpr qalpik::FunctionLines function2{"Test2Function2", function2_arg, function2_variable_error,
                                          function2_stem_index_error};

void static_no_parameters() noexcept {
  std::printf("   %s(static): *** No parameters passed ***\n", module_name);
}

// The shared check hands over a terminated copy of at most 99 characters, so a plain %s suffices.
void static_mismatch(const char *first, const char *expected) noexcept {
  std::printf("   %s(static): *** Mismatch of parameters: %s is NOT expected: %s ***\n",
              module_name, first, expected);
}

void global_no_parameters() noexcept {
  std::printf("   %s(global): *** No parameters passed ***\n", module_name);
}

void global_mismatch(const char *first, const char *expected) noexcept {
  std::printf("   %s(global): *** Mismatch of parameters: %s is NOT expected: %s ***\n",
              module_name, first, expected);
}

constexpr qalpik::CheckLines static_lines{static_no_parameters, static_mismatch};
constexpr qalpik::CheckLines global_lines{global_no_parameters, global_mismatch};

void static_show_parameter(std::size_t argc, RXSTRING *argv, const char *expected) noexcept {
  qalpik::show_parameter(static_lines, argc, argv, expected);
}

void build_line() noexcept {
  std::printf("   %s built %s %s\n", module_name, QALPIK_BUILD_DATE, QALPIK_BUILD_TIME);
}

constexpr qalpik::Package package{module_name, static_show_parameter, build_line};

}  // namespace

// Sits outside the unnamed namespace because the shared code calls it by name, and carries no
// QALPIK_EXPORT because it must stay hidden. Bound to the other module's copy, the call would
// print that module's name.
extern "C" void global_show_parameter(std::size_t argc, RXSTRING *argv,
                                      const char *expected) noexcept {
  qalpik::show_parameter(global_lines, argc, argv, expected);
}

// The invoked name picks the stem: invoked as "abc", a call sets ABC.0, ABC.1 and so on.
extern "C" QALPIK_EXPORT std::size_t Test2Function1(const char *name, std::size_t argc,
                                                    RXSTRING *argv, const char * /*queuename*/,
                                                    RXSTRING *retstr) noexcept {
  return qalpik::run_test_function(package, function1, name, argc, argv, retstr);
}

extern "C" QALPIK_EXPORT std::size_t Test2Function2(const char *name, std::size_t argc,
                                                    RXSTRING *argv, const char * /*queuename*/,
                                                    RXSTRING *retstr) noexcept {
  return qalpik::run_test_function(package, function2, name, argc, argv, retstr);
}

// Declared early because the table needs its address and its definition needs the table.
extern "C" QALPIK_EXPORT std::size_t Test2DropFuncs(const char *name, std::size_t argc,
                                                    RXSTRING *argv, const char *queuename,
                                                    RXSTRING *retstr) noexcept;

namespace {

// LoadFuncs registers every entry under its own name; it is not listed itself.
constexpr qalpik::FunctionEntry function_table[] = {
    {"Test2Function1", Test2Function1},
    {"Test2Function2", Test2Function2},
    {"Test2DropFuncs", Test2DropFuncs},
    {nullptr, nullptr}  // end of table
};

}  // namespace

// Each registration code overwrites the one before, so the result is that of Test2DropFuncs, the
// last entry.
extern "C" QALPIK_EXPORT std::size_t Test2LoadFuncs(const char * /*name*/, std::size_t /*argc*/,
                                                    RXSTRING * /*argv*/, const char * /*queuename*/,
                                                    RXSTRING *retstr) noexcept {
  return qalpik::load_functions(package, function_table, retstr);
}

// Drops its own registration too, as the last entry; Test2LoadFuncs is not in the table and is
// left alone.
extern "C" QALPIK_EXPORT std::size_t Test2DropFuncs(const char * /*name*/, std::size_t /*argc*/,
                                                    RXSTRING * /*argv*/, const char * /*queuename*/,
                                                    RXSTRING *retstr) noexcept {
  return qalpik::drop_functions(function_table, retstr);
}
