// The test functions' cases that every host of the packages runs: the lines a call prints
// and the variables it leaves in the caller. Shared by the Linux tests and the Windows host
// test, so both platforms are held to the same rows.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qalpik_cases {

using namespace std::string_literals;

// Pairs calls to the packages' entry points with the text they should print and the variables they
// should leave behind. Two functions build the rows by value: the first covers calls whose
// variables the host takes, the second calls around refused names and the package's own length
// limit. A row is filled by position, so a field added or moved here shifts the braces in both
// tables. A host runs a row by calling the entry under the invoked name with the arguments, then
// holds what it got against the last two fields.
struct EchoCase {
  // A plain literal, since LabelName in case_names.hpp walks a label up to its NUL and turns it
  // into a test name. "no arguments, package 1" becomes no_arguments_package_1: the comma gives an
  // underscore and the blank after it adds no second one. Labels differing only in punctuation
  // would therefore end up as the same name.
  const char *label;
  // Fixes the name in the "Arg:" lines and the text the first argument is checked against, case
  // included. It is independent of the invoked name: the row invoked as "test1function2" still
  // prints Test1Function2.
  const char *entry;                                  // the entry point called
  // Supplies the stem of the variables, upper-cased: "test1function2" leaves TEST1FUNCTION2.0 and
  // so on. It has no part in the parameter check, which looks at the first argument instead.
  std::string invoked;                                // the name it is invoked under
  // An omitted argument still counts and still gets a variable, with the same result as an empty
  // one: "Test2Function2", "" and std::nullopt give a count of 3. An empty list is a different
  // case, which prints "No parameters passed" and sets just the count.
  std::vector<std::optional<std::string>> arguments;  // std::nullopt: an omitted argument
  // The lines in the order printed: those for the arguments, then any stem index error, then the
  // static and global complaints. A first argument that matches adds nothing after its "Arg:"
  // lines. Package 2 indents by three blanks, but not its error lines, so the blanks are part of
  // the expectation.
  std::string output;
  // Element 0 holds the argument count and values start at 1, so "Arg: 0" in the output belongs to
  // ".1" here. Values are kept whole even where the output is cut at a NUL or at 99 characters. An
  // empty map means the call leaves no variables. std::less<> lets a test look up a name without
  // first building a std::string.
  std::map<std::string, std::string, std::less<>> variables;
};

// Calls whose every assignment the host accepts.
inline std::vector<EchoCase> argument_echo_cases() {
  // The change of letter at 60 makes the place of the cut visible: the "Arg:" line and the
  // variable carry all 60 b's, while the mismatch lines carry 39.
  const std::string first_argument_of_120 = std::string(60, 'a') + std::string(60, 'b');
  // 60 + 39 = 99 characters, the part of the argument above that is compared. It is built
  // separately, so a change to one string has to be made in the other to keep this a prefix.
  const std::string first_99 = std::string(60, 'a') + std::string(39, 'b');
  // Values with a NUL inside need the s suffix: "ab\0cd"s has 5 characters, whereas the bare
  // literal would convert to "ab". The character after \0 must not be an octal digit, or it would
  // join the escape. In the last row 99 q's push the expected name just past the compared part, so
  // the mismatch lines show q's alone although the argument has 113 characters.
  return {
      EchoCase{"matching first argument, package 1",
               "Test1Function1",
               "Test1Function1",
               {"Test1Function1", "abc"},
               "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
               "qalpik1(Test1Function1): Arg: 1 <abc>\n",
               {{"TEST1FUNCTION1.0", "2"},
                {"TEST1FUNCTION1.1", "Test1Function1"},
                {"TEST1FUNCTION1.2", "abc"}}},
      EchoCase{"mixed-case invoked name is upper-cased for the stem",
               "Test2Function1",
               "Test2Function1",
               {"x", "y"},
               "   qalpik2(Test2Function1): Arg: 0 <x>\n"
               "   qalpik2(Test2Function1): Arg: 1 <y>\n"
               "   qalpik2(static): *** Mismatch of parameters: x is NOT expected: "
               "Test2Function1 ***\n"
               "   qalpik2(global): *** Mismatch of parameters: x is NOT expected: "
               "Test2Function1 ***\n",
               {{"TEST2FUNCTION1.0", "2"}, {"TEST2FUNCTION1.1", "x"}, {"TEST2FUNCTION1.2", "y"}}},
      EchoCase{"NUL inside an argument: whole value stored, text shown up to the NUL",
               "Test1Function2",
               "test1function2",
               {"Test1Function2", "ab\0cd"s},
               "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
               "qalpik1(Test1Function2): Arg: 1 <ab>\n",
               {{"TEST1FUNCTION2.0", "2"},
                {"TEST1FUNCTION2.1", "Test1Function2"},
                {"TEST1FUNCTION2.2", "ab\0cd"s}}},
      EchoCase{"empty and omitted arguments are stored empty",
               "Test2Function2",
               "TEST2FUNCTION2",
               {"Test2Function2", "", std::nullopt},
               "   qalpik2(Test2Function2): Arg: 0 <Test2Function2>\n"
               "   qalpik2(Test2Function2): Arg: 1 <>\n"
               "   qalpik2(Test2Function2): Arg: 2 <>\n",
               {{"TEST2FUNCTION2.0", "3"},
                {"TEST2FUNCTION2.1", "Test2Function2"},
                {"TEST2FUNCTION2.2", ""},
                {"TEST2FUNCTION2.3", ""}}},
      EchoCase{"no arguments, package 1",
               "Test1Function1",
               "Test1Function1",
               {},
               "qalpik1(static): *** No parameters passed ***\n"
               "qalpik1(global): *** No parameters passed ***\n",
               {{"TEST1FUNCTION1.0", "0"}}},
      EchoCase{"no arguments, package 2",
               "Test2Function2",
               "Test2Function2",
               {},
               "   qalpik2(static): *** No parameters passed ***\n"
               "   qalpik2(global): *** No parameters passed ***\n",
               {{"TEST2FUNCTION2.0", "0"}}},
      EchoCase{"first argument differing only in case",
               "Test1Function2",
               "Test1Function2",
               {"TEST1FUNCTION2"},
               "qalpik1(Test1Function2): Arg: 0 <TEST1FUNCTION2>\n"
               "qalpik1(static): *** Mismatch of parameters: TEST1FUNCTION2 is NOT expected: "
               "Test1Function2 ***\n"
               "qalpik1(global): *** Mismatch of parameters: TEST1FUNCTION2 is NOT expected: "
               "Test1Function2 ***\n",
               {{"TEST1FUNCTION2.0", "1"}, {"TEST1FUNCTION2.1", "TEST1FUNCTION2"}}},
      EchoCase{"the other function's name is a mismatch",
               "Test2Function2",
               "Test2Function2",
               {"Test2Function1", "z"},
               "   qalpik2(Test2Function2): Arg: 0 <Test2Function1>\n"
               "   qalpik2(Test2Function2): Arg: 1 <z>\n"
               "   qalpik2(static): *** Mismatch of parameters: Test2Function1 is NOT "
               "expected: Test2Function2 ***\n"
               "   qalpik2(global): *** Mismatch of parameters: Test2Function1 is NOT "
               "expected: Test2Function2 ***\n",
               {{"TEST2FUNCTION2.0", "2"},
                {"TEST2FUNCTION2.1", "Test2Function1"},
                {"TEST2FUNCTION2.2", "z"}}},
      EchoCase{"empty first argument compares as the empty text",
               "Test1Function1",
               "Test1Function1",
               {""},
               "qalpik1(Test1Function1): Arg: 0 <>\n"
               "qalpik1(static): *** Mismatch of parameters:  is NOT expected: Test1Function1 "
               "***\n"
               "qalpik1(global): *** Mismatch of parameters:  is NOT expected: Test1Function1 "
               "***\n",
               {{"TEST1FUNCTION1.0", "1"}, {"TEST1FUNCTION1.1", ""}}},
      EchoCase{"omitted first argument compares as the empty text",
               "Test2Function1",
               "Test2Function1",
               {std::nullopt},
               "   qalpik2(Test2Function1): Arg: 0 <>\n"
               "   qalpik2(static): *** Mismatch of parameters:  is NOT expected: "
               "Test2Function1 ***\n"
               "   qalpik2(global): *** Mismatch of parameters:  is NOT expected: "
               "Test2Function1 ***\n",
               {{"TEST2FUNCTION1.0", "1"}, {"TEST2FUNCTION1.1", ""}}},
      EchoCase{"only the text before a NUL in the first argument is compared",
               "Test1Function1",
               "Test1Function1",
               {"Test1Function1\0tail"s},
               "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n",
               {{"TEST1FUNCTION1.0", "1"}, {"TEST1FUNCTION1.1", "Test1Function1\0tail"s}}},
      EchoCase{"first argument of 120 characters: its first 99 are compared and shown",
               "Test1Function2",
               "Test1Function2",
               {first_argument_of_120},
               "qalpik1(Test1Function2): Arg: 0 <" + first_argument_of_120 +
                   ">\n"
                   "qalpik1(static): *** Mismatch of parameters: " +
                   first_99 +
                   " is NOT expected: Test1Function2 ***\n"
                   "qalpik1(global): *** Mismatch of parameters: " +
                   first_99 + " is NOT expected: Test1Function2 ***\n",
               {{"TEST1FUNCTION2.0", "1"}, {"TEST1FUNCTION2.1", first_argument_of_120}}},
      EchoCase{"a longer first argument is compared and shown by its first 99 characters",
               "Test2Function1",
               "Test2Function1",
               {std::string(99, 'q') + "Test2Function1"},
               "   qalpik2(Test2Function1): Arg: 0 <" + std::string(99, 'q') +
                   "Test2Function1>\n"
                   "   qalpik2(static): *** Mismatch of parameters: " +
                   std::string(99, 'q') +
                   " is NOT expected: Test2Function1 ***\n"
                   "   qalpik2(global): *** Mismatch of parameters: " +
                   std::string(99, 'q') + " is NOT expected: Test2Function1 ***\n",
               {{"TEST2FUNCTION1.0", "1"},
                {"TEST2FUNCTION1.1", std::string(99, 'q') + "Test2Function1"}}}};
}

// Calls whose assignments the host refuses, or the package refuses itself because the
// name does not fit its buffer: the error lines.
inline std::vector<EchoCase> refused_assignment_cases() {
  // A refused assignment does not end the call: the next argument is still printed and tried, and
  // the parameter check still runs. The error text is made from the argument's value and its
  // variable number, not from the stem, so "a" and "abc" give <a.1> and <abc.2>. "9lives" with no
  // arguments has just the count to set, hence a single error line. For the length rows the sum is
  // name + 2 for ".1" + 1 for the closing NUL: 247 gives 250 and fits, 248 gives 251. ".0" is as
  // long as ".1", so the count fails along with the value.
  return {EchoCase{"invoked name with a blank, package 1",
                   "Test1Function1",
                   "bad name",
                   {"a", "abc"},
                   "qalpik1(Test1Function1): Arg: 0 <a>\n"
                   "qalpik1(Test1Function1): Error setting variable for Arg: 1 <a.1>\n"
                   "qalpik1(Test1Function1): Arg: 1 <abc>\n"
                   "qalpik1(Test1Function1): Error setting variable for Arg: 2 <abc.2>\n"
                   "qalpik1(Test1Function1): Error setting stem index.\n"
                   "qalpik1(static): *** Mismatch of parameters: a is NOT expected: Test1Function1 "
                   "***\n"
                   "qalpik1(global): *** Mismatch of parameters: a is NOT expected: Test1Function1 "
                   "***\n",
                   {}},
          EchoCase{"invoked name with a blank, package 2: error lines have no indent",
                   "Test2Function2",
                   "bad name",
                   {"Test2Function2"},
                   "   qalpik2(Test2Function2): Arg: 0 <Test2Function2>\n"
                   "qalpik2(Test2Function2): Error setting variable for Arg: 1 <Test2Function2.1>\n"
                   "qalpik2(Test12unction2): Error setting stem index.\n",
                   {}},
          EchoCase{"package 2 Function1 keeps its own stem index text",
                   "Test2Function1",
                   "9lives",
                   {},
                   "qalpik2(Test2Function1): Error setting stem index.\n"
                   "   qalpik2(static): *** No parameters passed ***\n"
                   "   qalpik2(global): *** No parameters passed ***\n",
                   {}},
          // "NAME.1" fills the 250-character buffer exactly with a name of 247; one more does not
          // fit, and a truncated name would be someone else's variable.
          EchoCase{"invoked name of 247 characters still fits",
                   "Test1Function1",
                   std::string(247, 'N'),
                   {"v"},
                   "qalpik1(Test1Function1): Arg: 0 <v>\n"
                   "qalpik1(static): *** Mismatch of parameters: v is NOT expected: Test1Function1 "
                   "***\n"
                   "qalpik1(global): *** Mismatch of parameters: v is NOT expected: Test1Function1 "
                   "***\n",
                   {{std::string(247, 'N') + ".0", "1"}, {std::string(247, 'N') + ".1", "v"}}},
          EchoCase{"invoked name of 248 characters sets nothing",
                   "Test1Function1",
                   std::string(248, 'N'),
                   {"Test1Function1"},
                   "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                   "qalpik1(Test1Function1): Error setting variable for Arg: 1 <Test1Function1.1>\n"
                   "qalpik1(Test1Function1): Error setting stem index.\n",
                   {}},
          EchoCase{"invoked name of 600 characters sets nothing",
                   "Test2Function1",
                   std::string(600, 'n'),
                   {"Test2Function1"},
                   "   qalpik2(Test2Function1): Arg: 0 <Test2Function1>\n"
                   "qalpik2(Test2Function1): Error setting variable for Arg: 1 <Test2Function1.1>\n"
                   "qalpik2(Test2Function1): Error setting stem index.\n",
                   {}}};
}

}  // namespace qalpik_cases
