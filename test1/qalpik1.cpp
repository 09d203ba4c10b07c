// REXX external function package 1, module qalpik1: its identity and message texts.
#include "package.hpp"

namespace {

// Gathers what sets this package apart from its sibling into one compile-time constant: the module
// name, the message formats of the two test functions and the two self-checks, and the build
// stamp. The macro at the end receives this constant with the prefix Test1, so the constant has to
// stand above it. An argument error ends in the value and the index, so argument 2, "abc", reads
// "Arg: 2 <abc.2>".
constexpr qalpik::PackageIdentity package1{
    .module_name = "qalpik1",
    .function1 =
        qalpik::function_texts("Test1Function1", "%s(Test1Function1): Arg: %d <%s>\n",
                               "%s(Test1Function1): Error setting variable for Arg: %d <%s.%d>\n",
                               "%s(Test1Function1): Error setting stem index.\n"),
    .function2 =
        qalpik::function_texts("Test1Function2", "%s(Test1Function2): Arg: %d <%s>\n",
                               "%s(Test1Function2): Error setting variable for Arg: %d <%s.%d>\n",
                               "%s(Test1Function2): Error setting stem index.\n"),
    .static_check =
        qalpik::check_texts("%s(static): *** No parameters passed ***\n",
                            "%s(static): *** Mismatch of parameters: %s is NOT expected: %s ***\n"),
    .global_check =
        qalpik::check_texts("%s(global): *** No parameters passed ***\n",
                            "%s(global): *** Mismatch of parameters: %s is NOT expected: %s ***\n"),
    .build_line = qalpik::build_line_format("%s built %s %s\n"),
    .build_date = QALPIK_BUILD_DATE,
    .build_time = QALPIK_BUILD_TIME,
};

}  // namespace

QALPIK_MODULE_DESCRIPTION("Ombrix Test DLL 1")
QALPIK_DEFINE_PACKAGE(Test1, package1)
