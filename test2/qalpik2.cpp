// REXX external function package 2, module qalpik2: its identity and message texts. Its
// lines are indented by three spaces, except the error lines; Test2Function2's stem index
// error line has a text of its own.
#include "package.hpp"

namespace {

constexpr qalpik::PackageIdentity package2{
    .module_name = "qalpik2",
    .function1 =
        qalpik::function_texts("Test2Function1", "   %s(Test2Function1): Arg: %d <%s>\n",
                               "%s(Test2Function1): Error setting variable for Arg: %d <%s.%d>\n",
                               "%s(Test2Function1): Error setting stem index.\n"),
    .function2 =
        qalpik::function_texts("Test2Function2", "   %s(Test2Function2): Arg: %d <%s>\n",
                               "%s(Test2Function2): Error setting variable for Arg: %d <%s.%d>\n",
                               "%s(Test12unction2): Error setting stem index.\n"),
    .static_check = qalpik::check_texts(
        "   %s(static): *** No parameters passed ***\n",
        "   %s(static): *** Mismatch of parameters: %s is NOT expected: %s ***\n"),
    .global_check = qalpik::check_texts(
        "   %s(global): *** No parameters passed ***\n",
        "   %s(global): *** Mismatch of parameters: %s is NOT expected: %s ***\n"),
    .build_line = qalpik::build_line_format("   %s built %s %s\n"),
    .build_date = QALPIK_BUILD_DATE,
    .build_time = QALPIK_BUILD_TIME,
};

}  // namespace

QALPIK_MODULE_DESCRIPTION("Ombrix Test DLL 2")
QALPIK_DEFINE_PACKAGE(Test2, package2)
