// The character built-in functions, called through their rows as the interpreter calls them:
// results worked out from the standard's code and examples, every argument error with its
// whole message, results refused by the string limit, the work charged, and the word
// functions and the searches over long strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rexx/builtins.hpp"
#include "rexx/error.hpp"
#include "support/case_names.hpp"
#include "support/fake_context.hpp"
#include "text.hpp"

namespace qalpik_test {
namespace {

using ombrix::rexx::RexxError;
using qalpik_test::PrintTo;

using Arguments = std::vector<std::optional<std::string>>;

// Stands for an argument left out between commas, which is not the same as an empty string. SUBSTR
// given {"abc", "2", omitted, "."} takes its default length and returns "bc", while an empty
// string in a numeric or pad position is an argument that was given and raises an error: COPIES
// {"x", ""} is 40.12 and COMPARE {"a", "b", ""} is 40.23.
const auto omitted = std::nullopt;

// Walks the table and returns the first row whose name matches exactly, capitals included. The
// reference goes out of the loop, so this relies on the rows living longer than the call to
// string_builtins().
const ombrix::rexx::BuiltinRow &row_of(std::string_view name) {
  for (const ombrix::rexx::BuiltinRow &row : ombrix::rexx::string_builtins()) {
    if (row.name == name) return row;
  }
  // A name without a row is a mistake in a test case. A logic_error is thrown because error_of
  // catches RexxError alone, so the mistake passes through it and fails the test with the name
  // instead of being taken for an error the function raised.
  throw std::logic_error("no row for " + std::string(name));
}

// Calls the function as the interpreter does: its checklist, then its handler.
std::string call(FakeContext &context, std::string_view name, const Arguments &arguments) {
  // The range constructor converts the optional strings one by one, so omitted entries keep their
  // places and the number of views equals the number of arguments. Both vectors stay alive until
  // the result has been returned by value.
  const std::vector<ombrix::rexx::ArgumentView> views(arguments.begin(), arguments.end());
  ombrix::rexx::BuiltinCall builtin(name, views, context);
  // A RexxError raised by the checklist or by the handler is not caught here: error_of turns it
  // into a value, and in the other tests it ends the test as an unexpected exception.
  return ombrix::rexx::call_builtin(row_of(name), builtin);
}

// Uses a fresh context, so no changed limit or charged work carries over from an earlier call.
// Tests that set a limit or read the work afterwards need the overload above with a context of
// their own.
std::string call(std::string_view name, const Arguments &arguments) {
  FakeContext context;
  return call(context, name, arguments);
}

// The error a call raises; a failure when it returns instead.
RexxError error_of(FakeContext &context, std::string_view name, const Arguments &arguments) {
  // The try block surrounds the whole call, so argument errors from the checklist and limit errors
  // from the handler are caught alike. The callers tell them apart by code: 40 for arguments, 5
  // for resources.
  try {
    const std::string result = call(context, name, arguments);
    // Only the first 40 characters are quoted, because a call that wrongly succeeds near the
    // default limit could return millions of them.
    ADD_FAILURE() << name << " returned \"" << result.substr(0, 40) << "\"";
  } catch (const RexxError &error) {
    // Returned by value, since the caught object does not outlive the handler.
    return error;
  }
  // ADD_FAILURE records the failure but does not leave the function, so something must still be
  // returned. Zeros are used because no caller expects them: the checks for code 40 or 5 that
  // follow fail as well.
  return RexxError(0, 0);
}

// The label does double duty: it is handed to the name generator and is also the function name
// that row_of looks up. It therefore has to be spelled exactly as in the table of rows.
struct RowCase {
  const char *label;
  const char *checklist;
};

class Rows : public ::testing::TestWithParam<RowCase> {};

// Compares the checklist as text, so even a changed order of entries fails here, before the error
// tests show what the change does to callers.
TEST_P(Rows, CarryTheStandardsChecklist) {
  const ombrix::rexx::BuiltinRow &row = row_of(GetParam().label);
  EXPECT_EQ(row.checklist, GetParam().checklist);
  // A row without a handler would otherwise show up only when some test called the function.
  EXPECT_NE(row.handler, nullptr);
}

// The entries read in argument order, r for required and o for optional, and they fix the errors
// tested further down. ABBREV has two r entries out of three, so one argument is too few with
// minimum 2 and four are too many with maximum 3. A failed WHOLE gives subcode 12, a failed >=0
// gives 13, a failed >0 gives 14 and a failed PAD gives 23. The option entries LTB and MN list the
// letters quoted in subcode 28. CENTER and CENTRE are separate rows with the same checklist.
INSTANTIATE_TEST_SUITE_P(
    StringBuiltins, Rows,
    ::testing::Values(
        RowCase{"ABBREV", "rANY rANY oWHOLE>=0"}, RowCase{"CENTER", "rANY rWHOLE>=0 oPAD"},
        RowCase{"CENTRE", "rANY rWHOLE>=0 oPAD"}, RowCase{"CHANGESTR", "rANY rANY rANY"},
        RowCase{"COMPARE", "rANY rANY oPAD"}, RowCase{"COPIES", "rANY rWHOLE>=0"},
        RowCase{"COUNTSTR", "rANY rANY"}, RowCase{"DELSTR", "rANY rWHOLE>0 oWHOLE>=0"},
        RowCase{"DELWORD", "rANY rWHOLE>0 oWHOLE>=0"},
        RowCase{"INSERT", "rANY rANY oWHOLE>=0 oWHOLE>=0 oPAD"},
        RowCase{"LASTPOS", "rANY rANY oWHOLE>0"}, RowCase{"LEFT", "rANY rWHOLE>=0 oPAD"},
        RowCase{"LENGTH", "rANY"}, RowCase{"OVERLAY", "rANY rANY oWHOLE>0 oWHOLE>=0 oPAD"},
        RowCase{"POS", "rANY rANY oWHOLE>0"}, RowCase{"REVERSE", "rANY"},
        RowCase{"RIGHT", "rANY rWHOLE>=0 oPAD"}, RowCase{"SPACE", "rANY oWHOLE>=0 oPAD"},
        RowCase{"STRIP", "rANY oLTB oPAD"}, RowCase{"SUBSTR", "rANY rWHOLE>0 oWHOLE>=0 oPAD"},
        RowCase{"SUBWORD", "rANY rWHOLE>0 oWHOLE>=0"}, RowCase{"TRANSLATE", "rANY oANY oANY oPAD"},
        RowCase{"VERIFY", "rANY rANY oMN oWHOLE>0"}, RowCase{"WORD", "rANY rWHOLE>0"},
        RowCase{"WORDINDEX", "rANY rWHOLE>0"}, RowCase{"WORDLENGTH", "rANY rWHOLE>0"},
        RowCase{"WORDPOS", "rANY rANY oWHOLE>0"}, RowCase{"WORDS", "rANY"},
        RowCase{"XRANGE", "oPAD oPAD"}),
    LabelName());

// Both properties matter to row_of, which compares names exactly and stops at the first match: a
// second row of the same name would never be reached through it, and a name in small letters would
// not be found by its capitals.
TEST(RowTable, NamesAreCapitalsAndUnique) {
  std::set<std::string_view> seen;
  for (const ombrix::rexx::BuiltinRow &row : ombrix::rexx::string_builtins()) {
    // insert reports false in second when the name was already in the set, which is how a
    // duplicate is noticed. The set holds views, so the names must stay alive through the loop.
    EXPECT_TRUE(seen.insert(row.name).second) << row.name;
    // A name already in capitals is unchanged by upper_cased, so a difference means that it
    // contains a small letter.
    EXPECT_EQ(ombrix::upper_cased(row.name), row.name);
  }
}

// The tables fill the fields by position, so a field added or moved here has to be added or moved
// in each row as well.
struct CallCase {
  const char *label;
  const char *name;
  // Strings with an explicit length rather than C strings, because some arguments hold the
  // character with code zero: characters_up_to('Q') begins with it.
  Arguments arguments;
  // A std::string for the same reason. The expected result of XRANGE from FE to 02 has a zero in
  // its middle, and as a plain literal it would end after two characters instead of five.
  std::string result;
};

// One fixture serves several tables, which are kept apart by the prefix given as first argument of
// INSTANTIATE_TEST_SUITE_P. Within one table the generated test names must differ, as gtest
// rejects duplicates, so new rows need labels of their own.
class Results : public ::testing::TestWithParam<CallCase> {};

// Runs with a fresh context for each row. If the function raises an error instead of returning,
// the exception leaves the test body and gtest reports it as a failure.
TEST_P(Results, AreTheStandardOnes) {
  EXPECT_EQ(call(GetParam().name, GetParam().arguments), GetParam().result);
}

// Positions count from 1. SUBSTR {"abc", "2", "6", "."} takes the two characters left from
// position 2 and adds four pads, but with the length omitted it adds none even when a pad is
// given. In CENTER the odd character falls on the right in both directions: "abc" in 8 has five
// pads, two left and three right, and "The blue sky" cut from 12 to 7 loses two on the left and
// three on the right. DELSTR starting past the end returns the string unchanged.
INSTANTIATE_TEST_SUITE_P(
    Substrings, Results,
    ::testing::Values(
        CallCase{"SUBSTR to the end", "SUBSTR", {"abc", "2"}, "bc"},
        CallCase{"SUBSTR padded with blanks", "SUBSTR", {"abc", "2", "4"}, "bc  "},
        CallCase{"SUBSTR padded with the pad", "SUBSTR", {"abc", "2", "6", "."}, "bc...."},
        CallCase{"SUBSTR omitted length with a pad", "SUBSTR", {"abc", "2", omitted, "."}, "bc"},
        CallCase{"SUBSTR cut short", "SUBSTR", {"abcdef", "2", "3"}, "bcd"},
        CallCase{"SUBSTR just past the end", "SUBSTR", {"abc", "4"}, ""},
        CallCase{"SUBSTR far past the end", "SUBSTR", {"abc", "999999999"}, ""},
        CallCase{"SUBSTR past the end is all pad", "SUBSTR", {"abc", "5", "2", "*"}, "**"},
        CallCase{"SUBSTR length zero", "SUBSTR", {"abc", "1", "0"}, ""},
        CallCase{"SUBSTR of the empty string", "SUBSTR", {"", "1", "2"}, "  "},
        CallCase{"LEFT padded", "LEFT", {"abc d", "8"}, "abc d   "},
        CallCase{"LEFT padded with the pad", "LEFT", {"abc d", "8", "."}, "abc d..."},
        CallCase{"LEFT cut", "LEFT", {"abc  def", "7"}, "abc  de"},
        CallCase{"LEFT length zero", "LEFT", {"abc", "0"}, ""},
        CallCase{"RIGHT padded", "RIGHT", {"abc d", "8"}, "   abc d"},
        CallCase{"RIGHT cut", "RIGHT", {"abc def", "5"}, "c def"},
        CallCase{"RIGHT padded with zeros", "RIGHT", {"12", "5", "0"}, "00012"},
        CallCase{"RIGHT exact", "RIGHT", {"abc", "3"}, "abc"},
        CallCase{"RIGHT length zero", "RIGHT", {"abc", "0"}, ""},
        CallCase{"CENTER padded evenly", "CENTER", {"abc", "7"}, "  abc  "},
        CallCase{"CENTER odd padding puts the extra pad on the right",
                 "CENTER",
                 {"abc", "8", "-"},
                 "--abc---"},
        CallCase{"CENTER one pad goes right", "CENTER", {"ab", "3"}, "ab "},
        CallCase{"CENTER cut evenly", "CENTER", {"The blue sky", "8"}, "e blue s"},
        CallCase{"CENTRE odd cut takes the extra from the right",
                 "CENTRE",
                 {"The blue sky", "7"},
                 "e blue "},
        CallCase{"CENTER one cut goes from the right", "CENTER", {"abcd", "3"}, "abc"},
        CallCase{"CENTER of the empty string", "CENTER", {"", "3", "*"}, "***"},
        CallCase{"CENTER length zero", "CENTER", {"abc", "0"}, ""},
        CallCase{"DELSTR to the end", "DELSTR", {"abcd", "3"}, "ab"},
        CallCase{"DELSTR a length", "DELSTR", {"abcde", "3", "2"}, "abe"},
        CallCase{"DELSTR the last character", "DELSTR", {"abcde", "5"}, "abcd"},
        CallCase{"DELSTR a length reaching the end", "DELSTR", {"abcde", "4", "2"}, "abc"},
        CallCase{"DELSTR past the end", "DELSTR", {"abcde", "6"}, "abcde"},
        CallCase{"DELSTR length zero", "DELSTR", {"abcde", "2", "0"}, "abcde"},
        CallCase{"DELSTR length beyond the end", "DELSTR", {"abcde", "1", "10"}, ""},
        CallCase{"REVERSE", "REVERSE", {"ABc."}, ".cBA"},
        CallCase{"REVERSE with a blank", "REVERSE", {"XYZ "}, " ZYX"},
        CallCase{"REVERSE the empty string", "REVERSE", {""}, ""},
        CallCase{"LENGTH", "LENGTH", {"abcdefgh"}, "8"},
        CallCase{"LENGTH with blanks", "LENGTH", {"abc defg "}, "9"},
        CallCase{"LENGTH of the empty string", "LENGTH", {""}, "0"}),
    LabelName());

// Results are positions from 1, with 0 for not found, and an empty needle is never found. The
// start of LASTPOS acts as if the haystack ended there: "bc" in "abc" from 2 looks at "ab" and
// gives 0, from 3 it gives 2. VERIFY with an empty reference and no match option returns the start
// itself, unless that lies past the end. COMPARE extends the shorter string with the pad, so "ab--
// " against "ab" with "-" first differs at 5. ABBREV without a length accepts an empty
// abbreviation, but with length 1 it does not.
INSTANTIATE_TEST_SUITE_P(
    Searches, Results,
    ::testing::Values(
        CallCase{"POS found", "POS", {"day", "Saturday"}, "6"},
        CallCase{"POS not found", "POS", {"x", "abc def ghi"}, "0"},
        CallCase{"POS a blank", "POS", {" ", "abc def ghi"}, "4"},
        CallCase{"POS from a start", "POS", {" ", "abc def ghi", "5"}, "8"},
        CallCase{"POS at the start itself", "POS", {"a", "aaa", "3"}, "3"},
        CallCase{"POS start past the end", "POS", {"c", "abc", "4"}, "0"},
        CallCase{"POS empty needle", "POS", {"", "abc"}, "0"},
        CallCase{"POS needle longer than haystack", "POS", {"abc", "ab"}, "0"},
        CallCase{"LASTPOS last blank", "LASTPOS", {" ", "abc def ghi"}, "8"},
        CallCase{"LASTPOS not found", "LASTPOS", {" ", "abcdefghi"}, "0"},
        CallCase{"LASTPOS two characters", "LASTPOS", {"xy", "efgxyz"}, "4"},
        CallCase{"LASTPOS from a start", "LASTPOS", {" ", "abc def ghi", "7"}, "4"},
        CallCase{"LASTPOS match must end by the start", "LASTPOS", {"bc", "abc", "2"}, "0"},
        CallCase{"LASTPOS match ending at the start", "LASTPOS", {"bc", "abc", "3"}, "2"},
        CallCase{"LASTPOS start past the end is the end", "LASTPOS", {"c", "abc", "99"}, "3"},
        CallCase{"LASTPOS finds no blanks past the end", "LASTPOS", {" ", "abc", "10"}, "0"},
        CallCase{"LASTPOS needle reaching past the end", "LASTPOS", {"c ", "abc", "5"}, "0"},
        CallCase{"LASTPOS repeated character", "LASTPOS", {"a", "aaa"}, "3"},
        CallCase{"LASTPOS empty needle", "LASTPOS", {"", "abc"}, "0"},
        CallCase{"LASTPOS empty haystack", "LASTPOS", {"a", ""}, "0"},
        CallCase{"COUNTSTR", "COUNTSTR", {"1", "101101"}, "4"},
        CallCase{"COUNTSTR once", "COUNTSTR", {"KK", "J0KKK0"}, "1"},
        CallCase{"COUNTSTR matches do not overlap", "COUNTSTR", {"aa", "aaaaa"}, "2"},
        CallCase{"COUNTSTR empty needle", "COUNTSTR", {"", "abc"}, "0"},
        CallCase{"COUNTSTR not found", "COUNTSTR", {"x", "abc"}, "0"},
        CallCase{"VERIFY all in the reference", "VERIFY", {"123", "1234567890"}, "0"},
        CallCase{"VERIFY first not in the reference", "VERIFY", {"1Z3", "1234567890"}, "2"},
        CallCase{"VERIFY first character", "VERIFY", {"AB4T", "1234567890"}, "1"},
        CallCase{"VERIFY match", "VERIFY", {"AB4T", "1234567890", "M"}, "3"},
        CallCase{"VERIFY nomatch given", "VERIFY", {"AB4T", "1234567890", "N"}, "1"},
        CallCase{"VERIFY from a start", "VERIFY", {"1P3Q4", "1234567890", omitted, "3"}, "4"},
        CallCase{"VERIFY empty reference from a start", "VERIFY", {"123", "", "N", "2"}, "2"},
        CallCase{
            "VERIFY empty reference default option", "VERIFY", {"ABCDE", "", omitted, "3"}, "3"},
        CallCase{"VERIFY match option in lower case with a start",
                 "VERIFY",
                 {"AB3CD5", "1234567890", "m", "4"},
                 "6"},
        CallCase{"VERIFY option as a word", "VERIFY", {"AB4T", "1234567890", "Match"}, "3"},
        CallCase{"VERIFY same strings", "VERIFY", {"ABCDEF", "ABCDEF"}, "0"},
        CallCase{"VERIFY start past the end", "VERIFY", {"abc", "x", omitted, "4"}, "0"},
        CallCase{"VERIFY start past the end before an empty reference",
                 "VERIFY",
                 {"abc", "", "N", "4"},
                 "0"},
        CallCase{"VERIFY empty string", "VERIFY", {"", "abc"}, "0"},
        CallCase{"VERIFY match against empty reference", "VERIFY", {"abc", "", "M"}, "0"},
        CallCase{"VERIFY characters above 7F", "VERIFY", {"a\xff\x80", "a\xff"}, "3"},
        CallCase{"COMPARE equal", "COMPARE", {"abc", "abc"}, "0"},
        CallCase{"COMPARE first difference", "COMPARE", {"abc", "ak"}, "2"},
        CallCase{"COMPARE shorter padded with blanks", "COMPARE", {"ab ", "ab"}, "0"},
        CallCase{"COMPARE blank pad given", "COMPARE", {"ab ", "ab", " "}, "0"},
        CallCase{"COMPARE other pad", "COMPARE", {"ab ", "ab", "x"}, "3"},
        CallCase{"COMPARE pad matches until a blank", "COMPARE", {"ab-- ", "ab", "-"}, "5"},
        CallCase{"COMPARE first string shorter", "COMPARE", {"ab", "abc"}, "3"},
        CallCase{"COMPARE empty strings", "COMPARE", {"", ""}, "0"},
        CallCase{"COMPARE empty and not", "COMPARE", {"", "a"}, "1"},
        CallCase{"ABBREV prefix", "ABBREV", {"Print", "Pri"}, "1"},
        CallCase{"ABBREV case matters", "ABBREV", {"PRINT", "Pri"}, "0"},
        CallCase{"ABBREV shorter than the length", "ABBREV", {"PRINT", "PRI", "4"}, "0"},
        CallCase{"ABBREV not a prefix", "ABBREV", {"PRINT", "PRY"}, "0"},
        CallCase{"ABBREV empty info", "ABBREV", {"PRINT", ""}, "1"},
        CallCase{"ABBREV empty info with a length", "ABBREV", {"PRINT", "", "1"}, "0"},
        CallCase{"ABBREV length zero", "ABBREV", {"PRINT", "P", "0"}, "1"},
        CallCase{"ABBREV info longer", "ABBREV", {"PRINT", "PRINTS"}, "0"},
        CallCase{"ABBREV whole word at its length", "ABBREV", {"PRINT", "PRINT", "5"}, "1"}),
    LabelName());

// Words are separated by blanks: the space and the characters taken as one (tab, vertical
// tab, form feed, carriage return).
INSTANTIATE_TEST_SUITE_P(
    Words, Results,
    ::testing::Values(
        CallCase{"STRIP both", "STRIP", {"  ab c  "}, "ab c"},
        CallCase{"STRIP leading", "STRIP", {"  ab c  ", "L"}, "ab c  "},
        CallCase{"STRIP trailing in lower case", "STRIP", {"  ab c  ", "t"}, "  ab c"},
        CallCase{"STRIP a character", "STRIP", {"12.7000", omitted, "0"}, "12.7"},
        CallCase{"STRIP a character both ends", "STRIP", {"0012.700", omitted, "0"}, "12.7"},
        CallCase{"STRIP option as a word", "STRIP", {"xxaxx", "Both", "x"}, "a"},
        CallCase{"STRIP every blank", "STRIP", {"\t \r\v\fab \t"}, "ab"},
        CallCase{"STRIP leading tab", "STRIP", {"\tab\t", "L"}, "ab\t"},
        CallCase{
            "STRIP given a space strips spaces alone", "STRIP", {"\t ab \t", "B", " "}, "\t ab \t"},
        CallCase{"STRIP all blanks", "STRIP", {"   "}, ""},
        CallCase{"SPACE default", "SPACE", {"abc  def  "}, "abc def"},
        CallCase{"SPACE three blanks", "SPACE", {"  abc def  ", "3"}, "abc   def"},
        CallCase{"SPACE one", "SPACE", {"abc  def  ", "1"}, "abc def"},
        CallCase{"SPACE none", "SPACE", {"abc  def  ", "0"}, "abcdef"},
        CallCase{"SPACE with a pad", "SPACE", {"abc  def  ", "1", "+"}, "abc+def"},
        CallCase{"SPACE two pads", "SPACE", {"abc  def  ", "2", "+"}, "abc++def"},
        CallCase{"SPACE of blanks", "SPACE", {"   "}, ""},
        CallCase{"SPACE one word", "SPACE", {"  word ", "4"}, "word"},
        CallCase{"SPACE a tab separates words", "SPACE", {"a\tb  c"}, "a b c"},
        CallCase{"WORD third", "WORD", {"Now is the time", "3"}, "the"},
        CallCase{"WORD past the last", "WORD", {"Now is the time", "5"}, ""},
        CallCase{"WORD among blanks", "WORD", {"  lead  ", "1"}, "lead"},
        CallCase{"WORD after a tab", "WORD", {"a\tb c", "2"}, "b"},
        CallCase{"WORD of the empty string", "WORD", {"", "1"}, ""},
        CallCase{"WORDS counted", "WORDS", {"Now is the time"}, "4"},
        CallCase{"WORDS of blanks", "WORDS", {" \t "}, "0"},
        CallCase{"WORDS of the empty string", "WORDS", {""}, "0"},
        CallCase{"WORDS a tab separates", "WORDS", {"a\tb"}, "2"},
        CallCase{"WORDS a line feed does not", "WORDS", {"a\nb"}, "1"},
        CallCase{"SUBWORD two", "SUBWORD", {"Now is the  time", "2", "2"}, "is the"},
        CallCase{"SUBWORD to the end keeps inner blanks",
                 "SUBWORD",
                 {"Now is the  time", "3"},
                 "the  time"},
        CallCase{"SUBWORD to the end drops trailing blanks", "SUBWORD", {"a b \t ", "2"}, "b"},
        CallCase{"SUBWORD past the last", "SUBWORD", {"Now is the  time", "5"}, ""},
        CallCase{"SUBWORD length zero", "SUBWORD", {"Now is the  time", "2", "0"}, ""},
        CallCase{"SUBWORD more than there are", "SUBWORD", {" a  b ", "1", "10"}, "a  b"},
        CallCase{"SUBWORD keeps a tab between", "SUBWORD", {"a\tb c", "1", "2"}, "a\tb"},
        CallCase{"WORDPOS one word", "WORDPOS", {"the", "now is the time"}, "3"},
        CallCase{"WORDPOS case matters", "WORDPOS", {"The", "now is the time"}, "0"},
        CallCase{"WORDPOS phrase", "WORDPOS", {"is the", "now is the time"}, "2"},
        CallCase{"WORDPOS blanks in the phrase do not matter",
                 "WORDPOS",
                 {"is   the", "now is the time"},
                 "2"},
        CallCase{"WORDPOS blanks in the string do not matter",
                 "WORDPOS",
                 {" is\tthe ", "now is \t the time"},
                 "2"},
        CallCase{"WORDPOS words must be consecutive",
                 "WORDPOS",
                 {"is   time ", "now is   the time"},
                 "0"},
        CallCase{"WORDPOS words must be whole", "WORDPOS", {"ab cd", "xab cd ab cde"}, "0"},
        CallCase{"WORDPOS a phrase at the end", "WORDPOS", {"ab cd", "xab cd ab cd"}, "3"},
        CallCase{"WORDPOS a partial match falls back", "WORDPOS", {"a a b", "a a a b"}, "2"},
        CallCase{"WORDPOS first occurrence", "WORDPOS", {"be", "To be or not to be"}, "2"},
        CallCase{"WORDPOS from a start", "WORDPOS", {"be", "To be or not to be", "3"}, "6"},
        CallCase{
            "WORDPOS phrase from a start", "WORDPOS", {"to be", "to be or not to be", "2"}, "5"},
        CallCase{"WORDPOS start at the match", "WORDPOS", {"b", "a b", "2"}, "2"},
        CallCase{"WORDPOS start past the words", "WORDPOS", {"b", "a b", "5"}, "0"},
        CallCase{"WORDPOS empty phrase", "WORDPOS", {"", "a b"}, "0"},
        CallCase{"WORDPOS phrase of blanks", "WORDPOS", {" \t", "a b"}, "0"},
        CallCase{"WORDPOS phrase longer than the string", "WORDPOS", {"a b c", "a b"}, "0"},
        CallCase{"WORDINDEX third", "WORDINDEX", {"Now is the time", "3"}, "8"},
        CallCase{"WORDINDEX past the last", "WORDINDEX", {"Now is the time", "6"}, "0"},
        CallCase{"WORDINDEX after leading blanks", "WORDINDEX", {"  two  words", "2"}, "8"},
        CallCase{"WORDINDEX after a tab", "WORDINDEX", {"a\tbc", "2"}, "3"},
        CallCase{"WORDLENGTH second", "WORDLENGTH", {"Now is the time", "2"}, "2"},
        CallCase{"WORDLENGTH longer word", "WORDLENGTH", {"Now comes the time", "2"}, "5"},
        CallCase{"WORDLENGTH past the last", "WORDLENGTH", {"Now is the time", "6"}, "0"},
        CallCase{"WORDLENGTH ends at a tab", "WORDLENGTH", {"abc\td", "1"}, "3"},
        CallCase{"DELWORD two", "DELWORD", {"Now is the time", "2", "2"}, "Now time"},
        CallCase{"DELWORD to the end keeps blanks before",
                 "DELWORD",
                 {"Now is the time ", "3"},
                 "Now is "},
        CallCase{"DELWORD past the last", "DELWORD", {"Now is the time", "5"}, "Now is the time"},
        CallCase{"DELWORD takes the blanks after",
                 "DELWORD",
                 {"Now is   the time", "3", "1"},
                 "Now is   time"},
        CallCase{
            "DELWORD length zero", "DELWORD", {"Now is the time", "2", "0"}, "Now is the time"},
        CallCase{"DELWORD more than there are", "DELWORD", {"a b c ", "2", "5"}, "a "},
        CallCase{"DELWORD the only word", "DELWORD", {"  lead", "1"}, "  "},
        CallCase{"DELWORD after a tab", "DELWORD", {"a\tb c", "2"}, "a\t"}),
    LabelName());

// The words are found eight characters at a time: words and runs of blanks across those
// chunks, a word that ends the string where a chunk does, and the last word with blanks after
// it when fewer words are left than asked for.
INSTANTIATE_TEST_SUITE_P(
    WordsOverChunks, Results,
    ::testing::Values(
        CallCase{
            "WORD ending the string with a chunk", "WORD", {"1234567 abcdefgh", "2"}, "abcdefgh"},
        CallCase{"WORD twelfth", "WORD", {"a b c d e f g h i j k l", "12"}, "l"},
        CallCase{"WORD after blanks of every kind", "WORD", {"a \t\v\f\r \t\v\f\r b", "2"}, "b"},
        CallCase{
            "WORDS of one word over three chunks", "WORDS", {"abcdefghijklmnopqrstuvwxyz"}, "1"},
        CallCase{"WORDS a line feed joins over chunks", "WORDS", {"abcdefgh\nijklmnop q"}, "2"},
        CallCase{
            "WORDLENGTH longer than a chunk", "WORDLENGTH", {"  abcdefghijklmnopq  r", "1"}, "17"},
        CallCase{"WORDINDEX after blanks longer than a chunk",
                 "WORDINDEX",
                 {"a \t \t \t \t \t \t \t \t \t \tb", "2"},
                 "22"},
        CallCase{"SUBWORD fewer left, blanks after the last",
                 "SUBWORD",
                 {"one two three \t \t \t ", "2", "9"},
                 "two three"},
        CallCase{"SUBWORD to the end over chunks",
                 "SUBWORD",
                 {"one two three \t \t \t ", "2"},
                 "two three"},
        CallCase{"DELWORD fewer left, blanks after the last",
                 "DELWORD",
                 {"one two three          ", "2", "5"},
                 "one "},
        CallCase{"SPACE over chunks",
                 "SPACE",
                 {"  alpha\t\tbeta  gamma\r\vdelta   "},
                 "alpha beta gamma delta"},
        // Words the phrase's are told from by their length and their first and last
        // characters, then by the characters themselves.
        CallCase{"WORDPOS a word like one of the phrase", "WORDPOS", {"axb c", "ayb c axb c"}, "3"},
        CallCase{"WORDPOS a word of none of the phrase's breaks a match",
                 "WORDPOS",
                 {"a b c", "a b zz a b c"},
                 "4"},
        CallCase{"WORDPOS a match after a word of none of the phrase's",
                 "WORDPOS",
                 {"a b", "a zz a b"},
                 "3"}),
    LabelName());

// Each of the 256 characters, at each place of a chunk and of the one after it, between two
// runs of letters: the blanks (' ', tab, vertical tab, form feed, carriage return) part two
// words, every other character is part of the one word.
TEST(WordsOverChunks, EachCharacterIsABlankOrPartOfAWord) {
  // The expected answer comes from this list, not from the library's own test for blanks, so the
  // two are checked against each other. The line feed is left out on purpose: it counts as part of
  // a word.
  const std::string_view blanks(" \t\v\f\r");
  // An int counter, because a char cannot hold 256 and a loop over it would not end.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const bool blank = blanks.find(c) != std::string_view::npos;
    // Places 1 to 16 are sixteen in a row, so each of the eight offsets within a chunk is tried
    // twice. At least one letter stands before the character and at least three after it, which
    // means a blank here always parts the text into exactly two words.
    for (std::size_t place = 1; place < 17; ++place) {
      std::string text(20, 'x');
      text[place] = c;
      // Built before the checks because the failing character may be unprintable; the code and
      // place identify the case instead.
      const std::string label =
          "character " + std::to_string(code) + " at " + std::to_string(place);
      // With a tab at place 5 the expected answers are 2 words, a first word of length 5 and a
      // second word at 7: the letter after the tab has index 6, which is position 7, hence place +
      // 2. With any other character the text is one word of 20 and there is no second word, so
      // WORDINDEX gives 0. ASSERT stops at the first mismatch, as there are 12,288 calls in all.
      ASSERT_EQ(call("WORDS", {text}), blank ? "2" : "1") << label;
      ASSERT_EQ(call("WORDLENGTH", {text, "1"}), std::to_string(blank ? place : 20)) << label;
      ASSERT_EQ(call("WORDINDEX", {text, "2"}), blank ? std::to_string(place + 2) : "0") << label;
    }
  }
}

// WORDPOS against a plain search of the list of words, over texts of words of one to three
// letters with runs of blanks between them: phrases taken from the text, sometimes with a word
// changed, so that matches, partial matches and words of none of the phrase's all occur.
TEST(WordsOverChunks, WORDPOSFindsWhatAPlainSearchFinds) {
  // The words are chosen to be mistaken for each other. "axb" and "ayb" agree in length and in
  // first and last character, so only comparing the characters themselves tells them apart, while
  // "ab" and "abb" agree at both ends and differ in length.
  const std::string vocabulary[] = {"a", "b", "ab", "ba", "axb", "ayb", "abb", "zz"};
  // Each separator holds at least one blank, so neighbouring words cannot run together and the
  // number of a word in the text is its index in the vector plus one.
  const std::string separators[] = {" ", "  ", "\t", " \r "};
  // A fixed seed gives the same texts on each run, so a failure can be repeated. Adding or
  // removing a call of next() changes everything generated after it.
  std::uint32_t seed = 2024;
  // A linear congruential generator whose multiplication is meant to wrap around at 32 bits. The
  // low bits of such a generator repeat after short periods, so the upper half is returned, which
  // matters because the callers take small remainders. The seed is captured by reference so that
  // each call moves it on.
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> words;
    // Starting with a separator means the first word never begins at the first character, so
    // leading blanks are covered in each round.
    std::string text = separators[next() % 4];
    // Gives 5 to 44 words. The lower bound of 5 matters below: neither the longest phrase nor the
    // highest start can exceed it.
    const std::size_t count = 5 + next() % 40;
    for (std::size_t i = 0; i < count; ++i) {
      // Mostly two words, so that phrases of them recur.
      words.push_back(vocabulary[next() % 8 < 6 ? next() % 2 : next() % 8]);
      text += words.back() + separators[next() % 4];
    }
    // A phrase of 2 to 5 words fits into the smallest text of 5, so count - length + 1 is at least
    // 1 and the remainder taken on the next line never divides by zero.
    const std::size_t length = 2 + next() % 4;
    const std::size_t from = next() % (count - length + 1);
    std::vector<std::string> phrase(words.begin() + static_cast<std::ptrdiff_t>(from),
                                    words.begin() + static_cast<std::ptrdiff_t>(from + length));
    // In about a third of the rounds one word is replaced, possibly by the same word. The phrase
    // may then occur elsewhere, or not at all, which is why the expected place is searched for
    // below and not taken from the variable from.
    if (next() % 3 == 0) phrase[next() % length] = vocabulary[next() % 8];
    std::string phrase_text;
    // The phrase gets separators of its own, unrelated to those in the text, so a match must
    // depend on the words and not on the blanks between them.
    for (const std::string &word : phrase) phrase_text += word + separators[next() % 4];
    // WORDPOS counts its start in words from 1. The range 1 to 5 makes some rounds begin after the
    // piece the phrase was copied from.
    const std::size_t start = 1 + next() % 5;
    std::size_t expected = 0;
    // Tries the places in order and stops at the first match, which leaves expected at 0 if there
    // is none. The condition at + length <= count is needed because this form of std::equal reads
    // as many words from the text as the phrase has, without a bound of its own. With start 3 the
    // first place tried is index 2, and a match there gives 3.
    for (std::size_t at = start - 1; expected == 0 && at + length <= count; ++at) {
      if (std::equal(phrase.begin(), phrase.end(),
                     words.begin() + static_cast<std::ptrdiff_t>(at))) {
        expected = at + 1;
      }
    }
    // Stops the whole test at the first difference and prints phrase, text and start, which
    // together are enough to repeat the call by hand.
    ASSERT_EQ(call("WORDPOS", {phrase_text, text, std::to_string(start)}), std::to_string(expected))
        << phrase_text << " in " << text << " from " << start;
  }
}

// Returns the characters from code 0 up to and including the given one, so 'Q', code 81, gives 82
// characters. As an output table for TRANSLATE against the default input table it leaves
// characters up to Q as they are, and the rest fall to the blank pad: "APQRV" becomes "APQ  ".
std::string characters_up_to(char last) {
  std::string table;
  // The cast keeps '\xff' at 255 where char is signed; as a negative number it would leave the
  // table empty. The counter is an int because a char could not go past 255 to end the loop.
  for (int c = 0; c <= static_cast<unsigned char>(last); ++c) table += static_cast<char>(c);
  return table;
}

// All 256 characters in order of code, which is what XRANGE returns when both of its ends are
// omitted.
std::string every_character() {
  return characters_up_to('\xff');
}

// Some results need counting. CHANGESTR of "aa" in "aaaaa" makes two replacements and leaves the
// fifth letter. TRANSLATE pairs its tables by position, so "12" with "ec" turns e into 1 and c
// into 2. OVERLAY at 5 behind "abc" fills one place and INSERT after 5 fills two, so with length 6
// the results have 10 and 11 characters. The XRANGE results that contain code zero are written
// with a length of 5, because the literal would otherwise end at that character.
INSTANTIATE_TEST_SUITE_P(
    Building, Results,
    ::testing::Values(
        CallCase{"COPIES three", "COPIES", {"abc", "3"}, "abcabcabc"},
        CallCase{"COPIES five of two", "COPIES", {"ab", "5"}, "ababababab"},
        CallCase{"COPIES one", "COPIES", {"abc", "1"}, "abc"},
        CallCase{"COPIES none", "COPIES", {"abc", "0"}, ""},
        CallCase{"COPIES of the empty string", "COPIES", {"", "5"}, ""},
        CallCase{"CHANGESTR deleting", "CHANGESTR", {"1", "101100", ""}, "000"},
        CallCase{"CHANGESTR replacing", "CHANGESTR", {"1", "101100", "X"}, "X0XX00"},
        CallCase{"CHANGESTR longer replacement", "CHANGESTR", {"a", "banana", "oo"}, "boonoonoo"},
        CallCase{"CHANGESTR matches do not overlap", "CHANGESTR", {"aa", "aaaaa", "b"}, "bba"},
        CallCase{
            "CHANGESTR replacement not searched again", "CHANGESTR", {"a", "aa", "aa"}, "aaaa"},
        CallCase{"CHANGESTR not found", "CHANGESTR", {"abc", "xyz", "q"}, "xyz"},
        CallCase{"CHANGESTR empty needle", "CHANGESTR", {"", "abc", "x"}, "abc"},
        CallCase{"TRANSLATE to upper case", "TRANSLATE", {"abcdef"}, "ABCDEF"},
        CallCase{"TRANSLATE upper case is a to z only", "TRANSLATE", {"\xe9z1{"}, "\xe9Z1{"},
        CallCase{"TRANSLATE one character", "TRANSLATE", {"abbc", "&", "b"}, "a&&c"},
        CallCase{"TRANSLATE by position", "TRANSLATE", {"abcdef", "12", "ec"}, "ab2d1f"},
        CallCase{"TRANSLATE short output table padded",
                 "TRANSLATE",
                 {"abcdef", "12", "abcd", "."},
                 "12..ef"},
        CallCase{"TRANSLATE omitted output table is blanks",
                 "TRANSLATE",
                 {"APQRV", omitted, "PR"},
                 "A Q V"},
        CallCase{"TRANSLATE default input table",
                 "TRANSLATE",
                 {"APQRV", characters_up_to('Q')},
                 "APQ  "},
        CallCase{"TRANSLATE digits to letters", "TRANSLATE", {"4123", "abcd", "1234"}, "dabc"},
        CallCase{"TRANSLATE first repeated input character wins",
                 "TRANSLATE",
                 {"aba", "xy", "aa"},
                 "xbx"},
        CallCase{"TRANSLATE output table longer than the input table",
                 "TRANSLATE",
                 {"abc", "xyz", "b"},
                 "axc"},
        CallCase{"TRANSLATE a pad but no tables is upper case",
                 "TRANSLATE",
                 {"abc", omitted, omitted, "*"},
                 "ABC"},
        CallCase{"TRANSLATE empty output table and a pad",
                 "TRANSLATE",
                 {"abc", "", omitted, "*"},
                 "***"},
        CallCase{"TRANSLATE empty output table", "TRANSLATE", {"abc", ""}, "   "},
        CallCase{"TRANSLATE empty input table", "TRANSLATE", {"abc", "xyz", ""}, "abc"},
        CallCase{"TRANSLATE characters above 7F",
                 "TRANSLATE",
                 {"\x80\xff", "\x01\x02", "\xff\x80"},
                 "\x02\x01"},
        CallCase{"OVERLAY a blank", "OVERLAY", {" ", "abcdef", "3"}, "ab def"},
        CallCase{"OVERLAY padded to a length", "OVERLAY", {".", "abcdef", "3", "2"}, "ab. ef"},
        CallCase{"OVERLAY at the start", "OVERLAY", {"qq", "abcd"}, "qqcd"},
        CallCase{"OVERLAY past the end", "OVERLAY", {"qq", "abcd", "4"}, "abcqq"},
        CallCase{"OVERLAY beyond the end with a pad",
                 "OVERLAY",
                 {"123", "abc", "5", "6", "+"},
                 "abc+123+++"},
        CallCase{"OVERLAY new cut to the length", "OVERLAY", {"xyz", "abcdef", "2", "1"}, "axcdef"},
        CallCase{"OVERLAY length zero", "OVERLAY", {"x", "", "1", "0"}, ""},
        CallCase{"INSERT after the third", "INSERT", {" ", "abcdef", "3"}, "abc def"},
        CallCase{"INSERT beyond the end", "INSERT", {"123", "abc", "5", "6"}, "abc  123   "},
        CallCase{"INSERT beyond the end with a pad",
                 "INSERT",
                 {"123", "abc", "5", "6", "+"},
                 "abc++123+++"},
        CallCase{"INSERT at the front", "INSERT", {"123", "abc"}, "123abc"},
        CallCase{
            "INSERT at the front padded", "INSERT", {"123", "abc", omitted, "5", "-"}, "123--abc"},
        CallCase{"INSERT new cut to the length", "INSERT", {"xyz", "abc", "1", "1"}, "axbc"},
        CallCase{"INSERT length zero", "INSERT", {"xyz", "abc", "1", "0"}, "abc"},
        CallCase{"XRANGE letters", "XRANGE", {"a", "f"}, "abcdef"},
        CallCase{"XRANGE codes", "XRANGE", {"\x03", "\x07"}, "\x03\x04\x05\x06\x07"},
        CallCase{"XRANGE from the lowest",
                 "XRANGE",
                 {omitted, "\x04"},
                 std::string("\x00\x01\x02\x03\x04", 5)},
        CallCase{"XRANGE to the highest", "XRANGE", {"\xfd"}, "\xfd\xfe\xff"},
        CallCase{"XRANGE goes round past FF",
                 "XRANGE",
                 {"\xfe", "\x02"},
                 std::string("\xfe\xff\x00\x01\x02", 5)},
        CallCase{"XRANGE one character", "XRANGE", {"a", "a"}, "a"},
        CallCase{"XRANGE every character", "XRANGE", {}, every_character()}),
    LabelName());

// Whole-number arguments as CheckArgs reads them at the built-ins' nine digits, through
// COPIES.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, Results,
    ::testing::Values(
        CallCase{"plain", "COPIES", {"x", "3"}, "xxx"},
        CallCase{"blanks around", "COPIES", {"x", " 3 "}, "xxx"},
        CallCase{"sign and blank", "COPIES", {"x", "+ 3"}, "xxx"},
        CallCase{"zero decimals", "COPIES", {"x", "3.00"}, "xxx"},
        CallCase{"trailing point", "COPIES", {"x", "3."}, "xxx"},
        CallCase{"exponent", "COPIES", {"x", "1E1"}, "xxxxxxxxxx"},
        CallCase{"exponent in lower case with sign", "COPIES", {"x", "1e+1"}, "xxxxxxxxxx"},
        CallCase{"negative exponent", "COPIES", {"x", "300E-2"}, "xxx"},
        CallCase{"leading zeros", "COPIES", {"x", "000000000003"}, "xxx"},
        CallCase{"negative zero", "COPIES", {"x", " - 0 "}, ""},
        CallCase{"zero with an exponent", "COPIES", {"x", "0E5"}, ""},
        CallCase{"nine digits", "SUBSTR", {"abc", "999999999"}, ""}),
    LabelName());

// Holds the subcode but no code, since the code is the same for a whole suite: 40 for wrong
// arguments, 5 where a limit is passed.
struct ErrorCase {
  const char *label;
  const char *name;
  Arguments arguments;
  int subcode;
  std::string message;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Checks the whole message and not only the numbers, so the function name, the argument's number
// and the quoted value are covered too. If the call returns normally, error_of has already
// recorded that and the comparisons below add failures of their own.
TEST_P(Errors, RaiseTheStandardsError) {
  const ErrorCase &c = GetParam();
  FakeContext context;
  const RexxError error = error_of(context, c.name, c.arguments);
  EXPECT_EQ(error.code(), 40);
  EXPECT_EQ(error.subcode(), c.subcode);
  EXPECT_EQ(error.message(), c.message);
}

// Builds the message for an argument of the wrong value. found("COPIES", 2, whole, "3.5") gives:
// COPIES argument 2 must be a whole number; found "3.5". The value is expected as it was passed,
// so a lone blank appears between the quotes.
std::string found(const char *function, int argument, const char *must, const char *value) {
  return std::string(function) + " argument " + std::to_string(argument) + " " + must +
         "; found \"" + value + "\"";
}

// Goes with subcode 3. The minimum is the number of required entries in the row's checklist, so
// ABBREV expects 2 although it accepts 3.
std::string too_few(const char *function, int minimum) {
  return std::string("Not enough arguments in invocation of ") + function +
         "; minimum expected is " + std::to_string(minimum);
}

// Goes with subcode 4. The maximum is the total number of entries in the checklist, optional ones
// included.
std::string too_many(const char *function, int maximum) {
  return std::string("Too many arguments in invocation of ") + function + "; maximum expected is " +
         std::to_string(maximum);
}

// Goes with subcode 5, for a required argument that is omitted although a later one is given. LEFT
// {"a", omitted, "x"} has three entries, so its count is accepted and argument 2 is reported as
// missing; LEFT {"a"} is too few instead, with subcode 3.
std::string missing(const char *function, int argument) {
  return std::string("Missing argument in invocation of ") + function + "; argument " +
         std::to_string(argument) + " is required";
}

// Goes with subcode 21, which an option argument raises when it is an empty string, as it then has
// no first letter to check. An empty pad is reported differently, through found with subcode 23.
std::string null_option(const char *function, int argument) {
  return std::string(function) + " argument " + std::to_string(argument) + " must not be null";
}

// Goes with subcode 28. Only the first letter of an option decides, in either case, so "Match" and
// "t" are accepted in the tables above, yet the message quotes the value in full: "Middle" and not
// "M".
std::string bad_option(const char *function, int argument, const char *options, const char *value) {
  return std::string(function) + " argument " + std::to_string(argument) +
         ", option must start with one of \"" + options + "\"; found \"" + value + "\"";
}

// These endings for found belong to fixed subcodes: positive to 14, zero_or_positive to 13, whole
// to 12 and single to 23. A row that pairs one with another subcode cannot pass.
constexpr const char *positive = "must be positive";
constexpr const char *zero_or_positive = "must be zero or positive";
constexpr const char *whole = "must be a whole number";
constexpr const char *single = "must be a single character";

// The arguments that are present in these rows would be acceptable by themselves, so that only
// their number or a gap can be at fault. Subcode 3 goes with too_few, 4 with too_many and 5 with
// missing.
INSTANTIATE_TEST_SUITE_P(
    ArgumentCounts, Errors,
    ::testing::Values(
        ErrorCase{"ABBREV one", "ABBREV", {"a"}, 3, too_few("ABBREV", 2)},
        ErrorCase{"ABBREV four", "ABBREV", {"a", "b", "1", "x"}, 4, too_many("ABBREV", 3)},
        ErrorCase{"ABBREV first omitted", "ABBREV", {omitted, "b"}, 5, missing("ABBREV", 1)},
        ErrorCase{"CENTER one", "CENTER", {"a"}, 3, too_few("CENTER", 2)},
        ErrorCase{"CENTER four", "CENTER", {"a", "1", " ", "x"}, 4, too_many("CENTER", 3)},
        ErrorCase{"CENTRE length omitted", "CENTRE", {"a", omitted, "x"}, 5, missing("CENTRE", 2)},
        ErrorCase{"CHANGESTR two", "CHANGESTR", {"a", "b"}, 3, too_few("CHANGESTR", 3)},
        ErrorCase{"CHANGESTR four", "CHANGESTR", {"a", "b", "c", "d"}, 4, too_many("CHANGESTR", 3)},
        ErrorCase{"CHANGESTR second omitted",
                  "CHANGESTR",
                  {"a", omitted, "c"},
                  5,
                  missing("CHANGESTR", 2)},
        ErrorCase{"COMPARE one", "COMPARE", {"a"}, 3, too_few("COMPARE", 2)},
        ErrorCase{"COMPARE four", "COMPARE", {"a", "b", " ", "x"}, 4, too_many("COMPARE", 3)},
        ErrorCase{"COPIES none", "COPIES", {}, 3, too_few("COPIES", 2)},
        ErrorCase{"COPIES three", "COPIES", {"a", "1", "x"}, 4, too_many("COPIES", 2)},
        ErrorCase{"COUNTSTR one", "COUNTSTR", {"a"}, 3, too_few("COUNTSTR", 2)},
        ErrorCase{"COUNTSTR three", "COUNTSTR", {"a", "b", "c"}, 4, too_many("COUNTSTR", 2)},
        ErrorCase{"DELSTR one", "DELSTR", {"a"}, 3, too_few("DELSTR", 2)},
        ErrorCase{"DELSTR four", "DELSTR", {"a", "1", "1", "x"}, 4, too_many("DELSTR", 3)},
        ErrorCase{"DELWORD four", "DELWORD", {"a", "1", "1", "x"}, 4, too_many("DELWORD", 3)},
        ErrorCase{
            "DELWORD position omitted", "DELWORD", {"a", omitted, "1"}, 5, missing("DELWORD", 2)},
        ErrorCase{"INSERT one", "INSERT", {"a"}, 3, too_few("INSERT", 2)},
        ErrorCase{"INSERT six", "INSERT", {"a", "b", "1", "1", " ", "x"}, 4, too_many("INSERT", 5)},
        ErrorCase{"LASTPOS one", "LASTPOS", {"a"}, 3, too_few("LASTPOS", 2)},
        ErrorCase{"LASTPOS four", "LASTPOS", {"a", "b", "1", "x"}, 4, too_many("LASTPOS", 3)},
        ErrorCase{"LEFT one", "LEFT", {"a"}, 3, too_few("LEFT", 2)},
        ErrorCase{
            "LEFT length omitted before a pad", "LEFT", {"a", omitted, "x"}, 5, missing("LEFT", 2)},
        ErrorCase{"LENGTH none", "LENGTH", {}, 3, too_few("LENGTH", 1)},
        ErrorCase{"LENGTH two", "LENGTH", {"a", "b"}, 4, too_many("LENGTH", 1)},
        ErrorCase{"OVERLAY one", "OVERLAY", {"a"}, 3, too_few("OVERLAY", 2)},
        ErrorCase{
            "OVERLAY six", "OVERLAY", {"a", "b", "1", "1", " ", "x"}, 4, too_many("OVERLAY", 5)},
        ErrorCase{"POS one", "POS", {"a"}, 3, too_few("POS", 2)},
        ErrorCase{"POS haystack omitted", "POS", {"a", omitted, "1"}, 5, missing("POS", 2)},
        ErrorCase{"REVERSE none", "REVERSE", {}, 3, too_few("REVERSE", 1)},
        ErrorCase{"REVERSE two", "REVERSE", {"a", "b"}, 4, too_many("REVERSE", 1)},
        ErrorCase{"RIGHT four", "RIGHT", {"a", "1", " ", "x"}, 4, too_many("RIGHT", 3)},
        ErrorCase{"SPACE none", "SPACE", {}, 3, too_few("SPACE", 1)},
        ErrorCase{"SPACE four", "SPACE", {"a", "1", " ", "x"}, 4, too_many("SPACE", 3)},
        ErrorCase{"STRIP string omitted", "STRIP", {omitted, "B"}, 5, missing("STRIP", 1)},
        ErrorCase{"STRIP four", "STRIP", {"a", "B", " ", "x"}, 4, too_many("STRIP", 3)},
        ErrorCase{"SUBSTR one", "SUBSTR", {"abc"}, 3, too_few("SUBSTR", 2)},
        ErrorCase{"SUBSTR five", "SUBSTR", {"a", "1", "1", " ", "x"}, 4, too_many("SUBSTR", 4)},
        ErrorCase{"SUBSTR string omitted", "SUBSTR", {omitted, "1"}, 5, missing("SUBSTR", 1)},
        ErrorCase{"SUBWORD one", "SUBWORD", {"a"}, 3, too_few("SUBWORD", 2)},
        ErrorCase{"TRANSLATE none", "TRANSLATE", {}, 3, too_few("TRANSLATE", 1)},
        ErrorCase{
            "TRANSLATE five", "TRANSLATE", {"a", "b", "c", " ", "x"}, 4, too_many("TRANSLATE", 4)},
        ErrorCase{"VERIFY one", "VERIFY", {"a"}, 3, too_few("VERIFY", 2)},
        ErrorCase{"VERIFY five", "VERIFY", {"a", "b", "M", "1", "x"}, 4, too_many("VERIFY", 4)},
        ErrorCase{"WORD one", "WORD", {"a"}, 3, too_few("WORD", 2)},
        ErrorCase{"WORD three", "WORD", {"a", "1", "x"}, 4, too_many("WORD", 2)},
        ErrorCase{"WORDINDEX three", "WORDINDEX", {"a", "1", "x"}, 4, too_many("WORDINDEX", 2)},
        ErrorCase{"WORDLENGTH one", "WORDLENGTH", {"a"}, 3, too_few("WORDLENGTH", 2)},
        ErrorCase{"WORDPOS four", "WORDPOS", {"a", "b", "1", "x"}, 4, too_many("WORDPOS", 3)},
        ErrorCase{"WORDS two", "WORDS", {"a", "b"}, 4, too_many("WORDS", 1)},
        ErrorCase{"XRANGE three", "XRANGE", {"a", "b", "c"}, 4, too_many("XRANGE", 2)}),
    LabelName());

// Being a whole number is checked before the sign: "1.5" is 12 and "-1" is 13, or 14 where the
// argument must be positive, as for WORDLENGTH "-3". More than nine digits is also 12, whether
// written out, reached by an exponent as in "1E9", or hidden in a fraction as in "2.5000000001".
// Arguments are examined from left to right, so SUBSTR {"abc", "0", "-1", "xx"} reports argument 2
// alone. A pad is checked even where it has no effect, as in TRANSLATE without tables.
INSTANTIATE_TEST_SUITE_P(
    ArgumentValues, Errors,
    ::testing::Values(
        ErrorCase{"ABBREV length not whole",
                  "ABBREV",
                  {"a", "b", "1.5"},
                  12,
                  found("ABBREV", 3, whole, "1.5")},
        ErrorCase{"ABBREV negative length",
                  "ABBREV",
                  {"a", "b", "-1"},
                  13,
                  found("ABBREV", 3, zero_or_positive, "-1")},
        ErrorCase{"CENTER length not a number",
                  "CENTER",
                  {"abc", "x"},
                  12,
                  found("CENTER", 2, whole, "x")},
        ErrorCase{"CENTER negative length",
                  "CENTER",
                  {"abc", "-2"},
                  13,
                  found("CENTER", 2, zero_or_positive, "-2")},
        ErrorCase{
            "CENTER long pad", "CENTER", {"abc", "2", "--"}, 23, found("CENTER", 3, single, "--")},
        ErrorCase{
            "CENTRE names itself", "CENTRE", {"abc", "2", ""}, 23, found("CENTRE", 3, single, "")},
        ErrorCase{
            "COMPARE empty pad", "COMPARE", {"a", "b", ""}, 23, found("COMPARE", 3, single, "")},
        ErrorCase{"COPIES not whole", "COPIES", {"x", "3.5"}, 12, found("COPIES", 2, whole, "3.5")},
        ErrorCase{"COPIES a word", "COPIES", {"x", "x"}, 12, found("COPIES", 2, whole, "x")},
        ErrorCase{"COPIES empty", "COPIES", {"x", ""}, 12, found("COPIES", 2, whole, "")},
        ErrorCase{"COPIES blank", "COPIES", {"x", " "}, 12, found("COPIES", 2, whole, " ")},
        ErrorCase{"COPIES point alone", "COPIES", {"x", "."}, 12, found("COPIES", 2, whole, ".")},
        ErrorCase{"COPIES exponent without digits",
                  "COPIES",
                  {"x", "1E"},
                  12,
                  found("COPIES", 2, whole, "1E")},
        ErrorCase{
            "COPIES two numbers", "COPIES", {"x", "3 3"}, 12, found("COPIES", 2, whole, "3 3")},
        ErrorCase{"COPIES two signs", "COPIES", {"x", "++3"}, 12, found("COPIES", 2, whole, "++3")},
        ErrorCase{"COPIES ten digits",
                  "COPIES",
                  {"x", "1000000000"},
                  12,
                  found("COPIES", 2, whole, "1000000000")},
        ErrorCase{"COPIES ten digits by exponent",
                  "COPIES",
                  {"x", "1E9"},
                  12,
                  found("COPIES", 2, whole, "1E9")},
        ErrorCase{"COPIES a fraction past nine digits",
                  "COPIES",
                  {"x", "2.5000000001"},
                  12,
                  found("COPIES", 2, whole, "2.5000000001")},
        ErrorCase{"COPIES negative",
                  "COPIES",
                  {"x", "-1"},
                  13,
                  found("COPIES", 2, zero_or_positive, "-1")},
        ErrorCase{"DELSTR start zero", "DELSTR", {"a", "0"}, 14, found("DELSTR", 2, positive, "0")},
        ErrorCase{"DELSTR length not a number",
                  "DELSTR",
                  {"a", "1", "x"},
                  12,
                  found("DELSTR", 3, whole, "x")},
        ErrorCase{"DELSTR negative length",
                  "DELSTR",
                  {"a", "1", "-1"},
                  13,
                  found("DELSTR", 3, zero_or_positive, "-1")},
        ErrorCase{
            "DELWORD start zero", "DELWORD", {"a", "0"}, 14, found("DELWORD", 2, positive, "0")},
        ErrorCase{"DELWORD start not whole",
                  "DELWORD",
                  {"a", "1.1"},
                  12,
                  found("DELWORD", 2, whole, "1.1")},
        ErrorCase{"DELWORD negative length",
                  "DELWORD",
                  {"a", "1", "-1"},
                  13,
                  found("DELWORD", 3, zero_or_positive, "-1")},
        ErrorCase{"INSERT negative position",
                  "INSERT",
                  {"a", "b", "-1"},
                  13,
                  found("INSERT", 3, zero_or_positive, "-1")},
        ErrorCase{"INSERT length not whole",
                  "INSERT",
                  {"a", "b", "0", "0.5"},
                  12,
                  found("INSERT", 4, whole, "0.5")},
        ErrorCase{"INSERT negative length",
                  "INSERT",
                  {"a", "b", "0", "-3"},
                  13,
                  found("INSERT", 4, zero_or_positive, "-3")},
        ErrorCase{"INSERT empty pad",
                  "INSERT",
                  {"a", "b", "1", "1", ""},
                  23,
                  found("INSERT", 5, single, "")},
        ErrorCase{"LASTPOS start zero",
                  "LASTPOS",
                  {"a", "b", "0"},
                  14,
                  found("LASTPOS", 3, positive, "0")},
        ErrorCase{
            "LASTPOS start blank", "LASTPOS", {"a", "b", " "}, 12, found("LASTPOS", 3, whole, " ")},
        ErrorCase{
            "LEFT length not a number", "LEFT", {"abc", "x"}, 12, found("LEFT", 2, whole, "x")},
        ErrorCase{"LEFT negative length",
                  "LEFT",
                  {"abc", "-1"},
                  13,
                  found("LEFT", 2, zero_or_positive, "-1")},
        ErrorCase{"LEFT long pad", "LEFT", {"abc", "1", "--"}, 23, found("LEFT", 3, single, "--")},
        ErrorCase{"OVERLAY position zero",
                  "OVERLAY",
                  {"a", "b", "0"},
                  14,
                  found("OVERLAY", 3, positive, "0")},
        ErrorCase{"OVERLAY negative length",
                  "OVERLAY",
                  {"a", "b", "1", "-1"},
                  13,
                  found("OVERLAY", 4, zero_or_positive, "-1")},
        ErrorCase{"OVERLAY long pad",
                  "OVERLAY",
                  {"a", "b", "1", "1", "pp"},
                  23,
                  found("OVERLAY", 5, single, "pp")},
        ErrorCase{"POS start zero", "POS", {"a", "b", "0"}, 14, found("POS", 3, positive, "0")},
        ErrorCase{
            "POS start not whole", "POS", {"a", "b", "2.5"}, 12, found("POS", 3, whole, "2.5")},
        ErrorCase{"RIGHT negative length",
                  "RIGHT",
                  {"abc", "-1"},
                  13,
                  found("RIGHT", 2, zero_or_positive, "-1")},
        ErrorCase{
            "RIGHT long pad", "RIGHT", {"abc", "1", "ab"}, 23, found("RIGHT", 3, single, "ab")},
        ErrorCase{"SPACE negative count",
                  "SPACE",
                  {"a", "-1"},
                  13,
                  found("SPACE", 2, zero_or_positive, "-1")},
        ErrorCase{
            "SPACE count not whole", "SPACE", {"a", "one"}, 12, found("SPACE", 2, whole, "one")},
        ErrorCase{"SPACE empty pad", "SPACE", {"a", "1", ""}, 23, found("SPACE", 3, single, "")},
        ErrorCase{
            "STRIP unknown option", "STRIP", {"a", "X"}, 28, bad_option("STRIP", 2, "LTB", "X")},
        ErrorCase{"STRIP option as a word",
                  "STRIP",
                  {"a", "Middle"},
                  28,
                  bad_option("STRIP", 2, "LTB", "Middle")},
        ErrorCase{"STRIP empty option", "STRIP", {"a", ""}, 21, null_option("STRIP", 2)},
        ErrorCase{"STRIP long character",
                  "STRIP",
                  {"a", omitted, "xy"},
                  23,
                  found("STRIP", 3, single, "xy")},
        ErrorCase{
            "SUBSTR start zero", "SUBSTR", {"abc", "0"}, 14, found("SUBSTR", 2, positive, "0")},
        ErrorCase{"SUBSTR start not whole",
                  "SUBSTR",
                  {"abc", "1.5"},
                  12,
                  found("SUBSTR", 2, whole, "1.5")},
        ErrorCase{"SUBSTR negative length",
                  "SUBSTR",
                  {"abc", "1", "-1"},
                  13,
                  found("SUBSTR", 3, zero_or_positive, "-1")},
        ErrorCase{"SUBSTR long pad",
                  "SUBSTR",
                  {"abc", "1", "1", "ab"},
                  23,
                  found("SUBSTR", 4, single, "ab")},
        ErrorCase{"SUBSTR first bad argument is reported",
                  "SUBSTR",
                  {"abc", "0", "-1", "xx"},
                  14,
                  found("SUBSTR", 2, positive, "0")},
        ErrorCase{
            "SUBWORD start zero", "SUBWORD", {"a", "0"}, 14, found("SUBWORD", 2, positive, "0")},
        ErrorCase{"SUBWORD negative length",
                  "SUBWORD",
                  {"a", "1", "-1"},
                  13,
                  found("SUBWORD", 3, zero_or_positive, "-1")},
        ErrorCase{"TRANSLATE long pad",
                  "TRANSLATE",
                  {"a", "b", "c", "dd"},
                  23,
                  found("TRANSLATE", 4, single, "dd")},
        ErrorCase{"TRANSLATE empty pad without tables",
                  "TRANSLATE",
                  {"a", omitted, omitted, ""},
                  23,
                  found("TRANSLATE", 4, single, "")},
        ErrorCase{"VERIFY unknown option",
                  "VERIFY",
                  {"a", "b", "Q"},
                  28,
                  bad_option("VERIFY", 3, "MN", "Q")},
        ErrorCase{"VERIFY empty option", "VERIFY", {"a", "b", ""}, 21, null_option("VERIFY", 3)},
        ErrorCase{"VERIFY start zero",
                  "VERIFY",
                  {"a", "b", omitted, "0"},
                  14,
                  found("VERIFY", 4, positive, "0")},
        ErrorCase{"WORD zero", "WORD", {"a", "0"}, 14, found("WORD", 2, positive, "0")},
        ErrorCase{"WORD not whole", "WORD", {"a", "1.5"}, 12, found("WORD", 2, whole, "1.5")},
        ErrorCase{"WORDINDEX not a number",
                  "WORDINDEX",
                  {"a", "x"},
                  12,
                  found("WORDINDEX", 2, whole, "x")},
        ErrorCase{
            "WORDINDEX zero", "WORDINDEX", {"a", "0"}, 14, found("WORDINDEX", 2, positive, "0")},
        ErrorCase{"WORDLENGTH negative",
                  "WORDLENGTH",
                  {"a", "-3"},
                  14,
                  found("WORDLENGTH", 2, positive, "-3")},
        ErrorCase{"WORDPOS start zero",
                  "WORDPOS",
                  {"a", "b", "0"},
                  14,
                  found("WORDPOS", 3, positive, "0")},
        ErrorCase{"XRANGE long first", "XRANGE", {"ab"}, 23, found("XRANGE", 1, single, "ab")},
        ErrorCase{"XRANGE empty last", "XRANGE", {"a", ""}, 23, found("XRANGE", 2, single, "")}),
    LabelName());

// A string limit of ten characters: a result of eleven is refused before it is made, one of
// ten is made.
constexpr std::uint64_t small_limit = 10;

// The number in the text is written out and must be changed together with small_limit.
const std::string limit_passed =
    "System resources exhausted: a string over 10 characters (--max-string)";

// Takes the same kind of case as Results, but needs a suite of its own because the limit must be
// set on the context before the call.
class AtTheSmallLimit : public ::testing::TestWithParam<CallCase> {};

TEST_P(AtTheSmallLimit, IsMade) {
  FakeContext context;
  // The limit is read during the call, so it has to be set before it.
  context.limits_value.string_length = small_limit;
  EXPECT_EQ(call(context, GetParam().name, GetParam().arguments), GetParam().result);
}

// Each result has exactly ten characters, the most that is allowed. SPACE with 2 makes four
// letters and three gaps of two, CHANGESTR makes five times two, and CENTER splits nine pads into
// four and five. The argument of STRIP has twelve characters, which shows that the limit applies
// to the result and not to what is passed in.
INSTANTIATE_TEST_SUITE_P(
    TenCharacters, AtTheSmallLimit,
    ::testing::Values(CallCase{"CENTER", "CENTER", {"a", "10"}, "    a     "},
                      CallCase{"CHANGESTR", "CHANGESTR", {"a", "aaaaa", "xy"}, "xyxyxyxyxy"},
                      CallCase{"COPIES", "COPIES", {"ab", "5"}, "ababababab"},
                      CallCase{"INSERT", "INSERT", {"abcde", "fghij"}, "abcdefghij"},
                      CallCase{"LEFT", "LEFT", {"a", "10", "."}, "a........."},
                      CallCase{"OVERLAY", "OVERLAY", {"x", "abc", "10"}, "abc      x"},
                      CallCase{"SPACE", "SPACE", {"a b c d", "2"}, "a  b  c  d"},
                      CallCase{"STRIP", "STRIP", {" abcdefghij "}, "abcdefghij"},
                      CallCase{"SUBSTR", "SUBSTR", {"a", "1", "10"}, "a         "},
                      CallCase{"XRANGE", "XRANGE", {"a", "j"}, "abcdefghij"}),
    LabelName());

// Reuses ErrorCase, whose messages here are the text of the limit and not one built from an
// argument.
class OverTheSmallLimit : public ::testing::TestWithParam<ErrorCase> {};

// The arguments in these rows are valid, so the error must be 5, raised by the handler's length
// check, and not the 40 of the checklist.
TEST_P(OverTheSmallLimit, IsRefused) {
  const ErrorCase &c = GetParam();
  FakeContext context;
  context.limits_value.string_length = small_limit;
  const RexxError error = error_of(context, c.name, c.arguments);
  EXPECT_EQ(error.code(), 5);
  EXPECT_EQ(error.subcode(), c.subcode);
  EXPECT_EQ(error.message(), c.message);
}

// Some functions cannot hit eleven exactly with these arguments and go slightly further: COPIES
// makes 6 times 2, which is 12, and SPACE with 3 makes 4 + 3 * 3, which is 13. DELSTR, DELWORD,
// TRANSLATE and others return text as long as their argument or part of it, and are refused just
// the same: a result that merely repeats the input still counts.
INSTANTIATE_TEST_SUITE_P(
    ElevenCharacters, OverTheSmallLimit,
    ::testing::Values(
        ErrorCase{"CENTER", "CENTER", {"a", "11"}, 1, limit_passed},
        ErrorCase{"CHANGESTR", "CHANGESTR", {"a", "aaaa", "xyz"}, 1, limit_passed},
        ErrorCase{"COPIES", "COPIES", {"ab", "6"}, 1, limit_passed},
        ErrorCase{"DELSTR keeping all", "DELSTR", {"abcdefghijk", "12"}, 1, limit_passed},
        ErrorCase{"DELWORD keeping all", "DELWORD", {"abc def ghi", "4"}, 1, limit_passed},
        ErrorCase{"INSERT", "INSERT", {"abcdef", "ghijk"}, 1, limit_passed},
        ErrorCase{"LEFT", "LEFT", {"a", "11"}, 1, limit_passed},
        ErrorCase{"OVERLAY", "OVERLAY", {"x", "abc", "11"}, 1, limit_passed},
        ErrorCase{"REVERSE", "REVERSE", {"abcdefghijk"}, 1, limit_passed},
        ErrorCase{"RIGHT", "RIGHT", {"a", "11"}, 1, limit_passed},
        ErrorCase{"SPACE", "SPACE", {"a b c d", "3"}, 1, limit_passed},
        ErrorCase{"STRIP", "STRIP", {" abcdefghijk "}, 1, limit_passed},
        ErrorCase{"SUBSTR", "SUBSTR", {"a", "1", "11"}, 1, limit_passed},
        ErrorCase{"SUBWORD", "SUBWORD", {"abcde fghijk", "1"}, 1, limit_passed},
        ErrorCase{"TRANSLATE", "TRANSLATE", {"abcdefghijk"}, 1, limit_passed},
        ErrorCase{"TRANSLATE with tables", "TRANSLATE", {"abcdefghijk", "x", "a"}, 1, limit_passed},
        ErrorCase{"WORD", "WORD", {"abcdefghijk", "1"}, 1, limit_passed},
        ErrorCase{"XRANGE", "XRANGE", {"a", "k"}, 1, limit_passed}),
    LabelName());

// At the default limit of 16 MiB: each of these would need more memory than the machine
// has if it were made before its length is checked. The message's insert is cut to 50
// characters, as every insert is.
const std::string default_limit_passed =
    "System resources exhausted: a string over 16777216 characters (--max-string)";

// Separate from OverTheSmallLimit because these rows run with the limits a new context comes with.
class OverTheDefaultLimit : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OverTheDefaultLimit, IsRefused) {
  const ErrorCase &c = GetParam();
  FakeContext context;
  // Nothing is set on the context first, so this also pins the default value, which the expected
  // message spells out as 16777216.
  const RexxError error = error_of(context, c.name, c.arguments);
  EXPECT_EQ(error.code(), 5);
  EXPECT_EQ(error.subcode(), c.subcode);
  EXPECT_EQ(error.message(), c.message);
}

// The lengths have to be worked out in a type wider than 32 bits. COPIES asks for 16 *
// 999,999,999, about 16 billion characters, and SPACE for ten letters with nine gaps,
// 9,000,000,001 in all; wrapped around at 32 bits such a number could look small enough. INSERT
// and OVERLAY add a position to a length, which comes to nearly two billion although each part
// passes its own check of nine digits.
INSTANTIATE_TEST_SUITE_P(
    Gigabytes, OverTheDefaultLimit,
    ::testing::Values(
        ErrorCase{"COPIES sixteen gigabytes",
                  "COPIES",
                  {"abcdefghijklmnop", "999999999"},
                  1,
                  default_limit_passed},
        ErrorCase{"SUBSTR", "SUBSTR", {"a", "1", "999999999"}, 1, default_limit_passed},
        ErrorCase{"CENTER", "CENTER", {"a", "999999999"}, 1, default_limit_passed},
        ErrorCase{"SPACE", "SPACE", {"a b c d e f g h i j", "999999999"}, 1, default_limit_passed},
        ErrorCase{"INSERT position and length",
                  "INSERT",
                  {"x", "y", "999999999", "999999999"},
                  1,
                  default_limit_passed},
        ErrorCase{"OVERLAY position and length",
                  "OVERLAY",
                  {"x", "y", "999999999", "999999999"},
                  1,
                  default_limit_passed}),
    LabelName());

// 8,388,609 copies of two characters make 16,777,218, the next length after the 16,777,216 allowed
// that pairs can reach. One copy fewer is accepted, as the test of the exact limit below shows.
TEST(DefaultLimit, RefusesAResultOneOver) {
  FakeContext context;
  const RexxError error = error_of(context, "COPIES", {"ab", "8388609"});
  EXPECT_EQ(error.code(), 5);
  EXPECT_EQ(error.message(), default_limit_passed);
}

TEST(DefaultLimit, RefusesManyCopiesOfALongString) {
  FakeContext context;
  // The braces make the multiplication run in size_t. The argument is itself as long as the
  // longest result allowed, so a second copy would already be too much.
  const std::string sixteen_mib(std::size_t{16} * 1024 * 1024, 'x');
  const RexxError error = error_of(context, "COPIES", {sixteen_mib, "999999999"});
  EXPECT_EQ(error.code(), 5);
  EXPECT_EQ(error.message(), default_limit_passed);
  // The product here is about 1.7 * 10^16. Making even one copy would cost some 16 million units
  // of work, so a count below 1000 shows that the length was checked first.
  EXPECT_LT(context.work, 1000u) << "refused before any of it was made";
}

TEST(DefaultLimit, MakesAResultOfExactlyTheLimit) {
  const std::size_t limit = std::size_t{16} * 1024 * 1024;
  std::string pairs;
  // The expected string is built by plain appending and not through another built-in, so the
  // comparison does not depend on the code under test.
  for (std::size_t i = 0; i < limit / 2; ++i) pairs += "ab";
  EXPECT_EQ(call("COPIES", {"ab", "8388608"}), pairs);
  std::string padded = "a";
  // Fills with 16,777,215 pads behind the one letter, which gives the limit exactly.
  padded.resize(limit, '.');
  EXPECT_EQ(call("LEFT", {"a", "16777216", "."}), padded);
}

// The work charged: about one unit for each character scanned or made. Each row makes its
// long arguments only when it runs, as each test runs in a process of its own.
struct WorkCase {
  const char *label;
  const char *name;
  // A plain function pointer, which a lambda can become only if it captures nothing. The rows
  // therefore call ten_mb() and ten_mb_words() inside the lambda instead of capturing a string.
  Arguments (*arguments)();
  std::uint64_t characters;  // scanned and made
};

class Work : public ::testing::TestWithParam<WorkCase> {};

// The result is discarded, as the other suites check results; only the counter in the context
// matters here.
TEST_P(Work, IsChargedForEachCharacter) {
  FakeContext context;
  call(context, GetParam().name, GetParam().arguments());
  // The work must lie between the stated count and that count plus a tenth plus 100. For ten
  // million this allows 11,000,100, enough for small extra charges but not for a second pass over
  // the text. For a count of 0 it allows 100, so such a row proves that the call stopped early.
  EXPECT_GE(context.work, GetParam().characters);
  EXPECT_LE(context.work, GetParam().characters + GetParam().characters / 10 + 100);
}

constexpr std::size_t ten_million = 10'000'000;

// Built on first use and then kept, so a process that runs no row needing it does not pay for it.
// Putting it into Arguments makes a copy, which leaves the shared string unchanged.
const std::string &ten_mb() {
  static const std::string text(ten_million, 'a');
  return text;
}

const std::string &ten_mb_words() {
  // The lambda is called on the spot, which lets the string be filled by a loop and still be
  // const.
  static const std::string words = [] {
    // Appends five characters at a time, so the loop ends at exactly 10,000,000 characters: two
    // million words, with one blank after the last.
    std::string made;
    while (made.size() < ten_million) made += "word ";
    return made;
  }();
  return words;
}

// Rows with a count of 0 are those that should finish near the start of a long text, or that make
// nothing. The others must charge for a full scan, for the characters made, or for both, where the
// count is twice ten million.
INSTANTIATE_TEST_SUITE_P(
    LongInputs, Work,
    ::testing::Values(
        WorkCase{"COPIES of the empty string", "COPIES",
                 [] {
                   // 999,999,999 copies of nothing must not be charged per copy, and the result is
                   // empty, so hardly any work is allowed.
                   return Arguments{"", "999999999"};
                 },
                 0},
        WorkCase{"COPIES made", "COPIES",
                 [] {
                   // Five characters copied two million times, charged by the characters made and
                   // not by the number of copies.
                   return Arguments{"abcde", "2000000"};
                 },
                 ten_million},
        WorkCase{"COUNTSTR scanning", "COUNTSTR",
                 [] {
                   // The needle does not occur, so the text is read to its end and the result is
                   // 0.
                   return Arguments{"b", ten_mb()};
                 },
                 ten_million},
        WorkCase{"COUNTSTR long needle", "COUNTSTR",
                 [] {
                   // The charge must not grow with the needle: 100 units for each position would
                   // be a billion, far over the 11,000,100 allowed.
                   return Arguments{std::string(100, 'b'), ten_mb()};
                 },
                 ten_million},
        WorkCase{"CHANGESTR scanning and making", "CHANGESTR",
                 [] {
                   // Each letter is replaced by one other, so ten million characters are read and
                   // as many are written.
                   return Arguments{"a", ten_mb(), "b"};
                 },
                 2 * ten_million},
        WorkCase{"POS at the end", "POS",
                 [] {
                   // The only match is the last character, so the search has to pass the whole
                   // text before it.
                   return Arguments{"b", ten_mb() + "b"};
                 },
                 ten_million},
        WorkCase{"POS at the start", "POS",
                 [] {
                   // The first character matches, so the rest of the ten million must not be paid
                   // for.
                   return Arguments{"a", ten_mb()};
                 },
                 0},
        WorkCase{"LASTPOS at the start", "LASTPOS",
                 [] {
                   // LASTPOS searches from the end, so a match in the first position is the costly
                   // case, the reverse of POS.
                   return Arguments{"b", "b" + ten_mb()};
                 },
                 ten_million},
        // The needle's length, and as many characters scanned back from the end.
        WorkCase{"LASTPOS long needle at the end", "LASTPOS",
                 [] {
                   const std::string needle(100, 'b');
                   return Arguments{needle, ten_mb() + needle};
                 },
                 200},
        WorkCase{"VERIFY", "VERIFY",
                 [] {
                   // Each character is found in the reference, so nothing ends the scan early.
                   return Arguments{ten_mb(), "a"};
                 },
                 ten_million},
        WorkCase{"COMPARE", "COMPARE",
                 [] {
                   // Two equal strings are charged by the pair compared, ten million and not
                   // twenty, since the upper bound leaves no room for counting both.
                   return Arguments{ten_mb(), ten_mb()};
                 },
                 ten_million},
        WorkCase{"TRANSLATE", "TRANSLATE",
                 [] {
                   // Replaces each character in a single pass, which counts once although text is
                   // both read and made.
                   return Arguments{ten_mb(), "b", "a"};
                 },
                 ten_million},
        WorkCase{"REVERSE", "REVERSE", [] { return Arguments{ten_mb()}; }, ten_million},
        WorkCase{"STRIP of blanks", "STRIP",
                 [] { return Arguments{std::string(ten_million, ' ')}; }, ten_million},
        WorkCase{"WORDS", "WORDS", [] { return Arguments{ten_mb_words()}; }, ten_million},
        // The result has no blank after its last word.
        WorkCase{"SPACE scanning and making", "SPACE", [] { return Arguments{ten_mb_words()}; },
                 2 * ten_million - 1},
        WorkCase{"WORD the first scans no further", "WORD",
                 [] {
                   // Wants the first word only, so the scan must end there instead of counting the
                   // words of the whole text.
                   return Arguments{ten_mb_words(), "1"};
                 },
                 0},
        WorkCase{"WORDINDEX the second", "WORDINDEX",
                 [] {
                   // Finding where the second word begins takes six characters of text.
                   return Arguments{ten_mb_words(), "2"};
                 },
                 0},
        WorkCase{"WORDLENGTH the first", "WORDLENGTH",
                 [] {
                   return Arguments{ten_mb_words(), "1"};
                 },
                 0},
        WorkCase{"SUBWORD two words", "SUBWORD",
                 [] {
                   // Two words are wanted from the front, and the scan may not go on to look for
                   // the end of the text.
                   return Arguments{ten_mb_words(), "1", "2"};
                 },
                 0},
        WorkCase{"WORDPOS found at once", "WORDPOS",
                 [] {
                   // The phrase matches at word 1, so no list of the text's two million words may
                   // be made beforehand.
                   return Arguments{"word word", ten_mb_words()};
                 },
                 0},
        WorkCase{"WORDPOS not found", "WORDPOS",
                 [] {
                   // The word "x" does not occur, so each word of the text is visited before the
                   // answer is 0. Expected are ten million for the characters and eight million
                   // for the words, 18 million in all.
                   return Arguments{"word x", ten_mb_words()};
                 },
                 // and 4 for each of the two million words visited
                 ten_million + 4 * (ten_million / 5)},
        WorkCase{"WORD past the last", "WORD",
                 [] {
                   // The number asked for is far past the two million words there are. The scan
                   // runs to the end once and gives up there.
                   return Arguments{ten_mb_words(), "999999999"};
                 },
                 ten_million}),
    LabelName());

TEST(WorkCharged, DELWORDScansToTheWordsItNeeds) {
  FakeContext context;
  // Removes "word " and keeps 9,999,995 characters. The bound leaves about a hundred units on top
  // of making them, so a scan of the whole text in addition would fail.
  call(context, "DELWORD", {ten_mb_words(), "1", "1"});
  // The result, all but a word, is made; the words are looked at no further than the second.
  EXPECT_LE(context.work, ten_million + 100);
}

TEST(WorkCharged, PassingTheLimitStopsTheCall) {
  FakeContext context;
  // Lowers the work limit and leaves the string limit alone. The 2000 characters asked for are
  // well within the default string limit, so it must be the work that stops the call.
  context.limits_value.work = 1000;
  const RexxError error = error_of(context, "COPIES", {"x", "2000"});
  EXPECT_EQ(error.code(), 5);
  // The same code and subcode as for a string that is too long; only the message tells which limit
  // was passed.
  EXPECT_EQ(error.subcode(), 1);
  EXPECT_EQ(error.message(),
            "System resources exhausted: more than 1000 units of work (--max-work)");
}

// A string of 10,000 words with runs of different blanks between them: every word is found
// where it was put.
TEST(LongStrings, EachWordIsWhereItWasPut) {
  // The text is put together from known pieces, and starts records where each word went, so the
  // expected answers need no search of their own.
  constexpr std::size_t count = 10'000;
  // Runs of one to three blanks, chosen below by i % 5, so the distance between words keeps
  // changing and no fixed step would find them.
  const std::string separators[] = {" ", "  ", "\t", " \t ", "\r\v\f"};
  std::string text = "  ";
  std::vector<std::string> words;
  std::vector<std::size_t> starts;
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) text += separators[i % 5];
    std::string word = "w";
    // 7919 shares no factor with 100,000, so the 10,000 numbers are all different: the first words
    // are w7919 and w15838. The WORDPOS check at the end depends on this, as a repeated pair of
    // words could be found at an earlier place.
    word += std::to_string(i * 7919 % 100'000);
    words.push_back(std::move(word));
    // Recorded before the word is appended: with the two leading blanks in place the first word
    // starts at position 3. The word itself has been moved into the vector, so the text is
    // extended from words.back().
    starts.push_back(text.size() + 1);
    text += words.back();
  }
  text += " ";
  FakeContext context;
  EXPECT_EQ(call(context, "WORDS", {text}), std::to_string(count));
  // Asks for each of the 10,000 words by number in three ways and compares with the recorded word,
  // position and length. ASSERT keeps one wrong step from producing thousands of failures.
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(call(context, "WORD", {text, n}), words[i - 1]) << i;
    ASSERT_EQ(call(context, "WORDINDEX", {text, n}), std::to_string(starts[i - 1])) << i;
    ASSERT_EQ(call(context, "WORDLENGTH", {text, n}), std::to_string(words[i - 1].size())) << i;
  }
  // What SPACE should return: the words joined by one blank, and by two plus signs. Neither has
  // anything before the first word or after the last, although the text has blanks at both ends.
  std::string spaced;
  std::string joined;
  for (const std::string &word : words) {
    spaced += (spaced.empty() ? "" : " ") + word;
    joined += (joined.empty() ? "" : "++") + word;
  }
  EXPECT_EQ(call(context, "SPACE", {text}), spaced);
  EXPECT_EQ(call(context, "SPACE", {text, "2", "+"}), joined);
  // One past the last word is no error: WORD gives an empty string and WORDINDEX gives 0.
  const std::string past = std::to_string(count + 1);
  EXPECT_EQ(call(context, "WORD", {text, past}), "");
  EXPECT_EQ(call(context, "WORDINDEX", {text, past}), "0");
  // Takes every 97th word, as the calls below handle much longer pieces of text. The loop stops
  // before count because the body also uses the following word, which is starts[i] and words[i]
  // counted from zero.
  for (std::size_t i = 1; i < count; i += 97) {
    const std::string n = std::to_string(i);
    // start is the index of word i in the text and end is the index just behind word i + 1, both
    // from zero. The piece between them contains the original separator, which SUBWORD must return
    // unchanged.
    const std::size_t start = starts[i - 1] - 1;
    const std::size_t end = starts[i] - 1 + words[i].size();
    EXPECT_EQ(call(context, "SUBWORD", {text, n, "2"}), text.substr(start, end - start)) << i;
    // DELWORD removes the word together with the blanks after it, so the text goes on at the start
    // of the next word and the blanks before the removed one stay.
    EXPECT_EQ(call(context, "DELWORD", {text, n, "1"}),
              text.substr(0, start) + text.substr(starts[i] - 1))
        << i;
    // The phrase has two blanks between its words whatever the text has there, and the pair occurs
    // once only, so the answer must be i.
    EXPECT_EQ(call(context, "WORDPOS", {words[i - 1] + "  " + words[i], text}), n) << i;
  }
}

// Searches that a plain method would make quadratic: each would take hours so, and is
// linear here. No time is measured; the results are checked.
TEST(LongStrings, WORDPOSOfALongPhraseInEightMillionWords) {
  constexpr std::size_t count = 8'000'000;
  std::string text;
  // Room for two characters per word and the final "b", so that the text does not have to be
  // copied to larger storage while it grows.
  text.reserve(2 * count + 2);
  for (std::size_t i = 0; i < count; ++i) text += "a ";
  text += "b";
  std::string phrase;
  // 999 times "a" and then "b", against a text of eight million "a" and one "b". Each place but
  // the last fails only at the end of the phrase, so comparing afresh from each place would take
  // about eight billion comparisons of words.
  for (int i = 0; i < 999; ++i) phrase += "a ";
  phrase += "b";
  // The "b" is word 8,000,001 and the phrase has 999 words before it, so the match starts at word
  // 7,999,002.
  EXPECT_EQ(call("WORDPOS", {phrase, text}), std::to_string(count + 1 - 999));
  EXPECT_EQ(call("WORDPOS", {"b", text}), std::to_string(count + 1));
  // Starting at word 7,999,999, the last place where two "a" stand together: one word later the
  // second would be the "b".
  EXPECT_EQ(call("WORDPOS", {"a a", text, "7999999"}), "7999999");
  // Needs another word after the "b", and there is none, so the whole text is searched and nothing
  // is found.
  EXPECT_EQ(call("WORDPOS", {phrase + " a", text}), "0");
  EXPECT_EQ(call("WORDS", {text}), std::to_string(count + 1));
}

TEST(LongStrings, LongNeedles) {
  // Built so that a search comparing from each place anew gets 999 characters far before it fails,
  // two million times over.
  const std::string needle = std::string(999, 'a') + "b";
  const std::string haystack = std::string(2'000'000, 'a') + "b" + std::string(1000, 'a');
  EXPECT_EQ(call("COUNTSTR", {needle, haystack}), "1");
  // The match takes the last 999 letters before the "b" and the "b" itself, so 1,999,001 letters
  // stay in front of the replacement and the 1000 behind it are untouched.
  EXPECT_EQ(call("CHANGESTR", {needle, haystack, "x"}),
            std::string(2'000'000 - 999, 'a') + "x" + std::string(1000, 'a'));
  // Those 1,999,001 letters come before the match, so it is at position 1,999,002.
  EXPECT_EQ(call("POS", {needle, haystack}), std::to_string(2'000'000 - 999 + 1));
  // The mirrored needle, which begins with the "b". That is character 2,000,001, and the 1000
  // letters after it are enough for the 999 needed.
  EXPECT_EQ(call("LASTPOS", {std::string("b") + std::string(999, 'a'), haystack}), "2000001");
  // The doubled haystack has two places with a "b", each with enough letters on both sides, so the
  // first match does not use up any of the second.
  EXPECT_EQ(call("COUNTSTR", {needle + "a", haystack + haystack}), "2");
}

TEST(LongStrings, LongTables) {
  const std::string text(1'000'000, 'z');
  // The "z" is looked for a million times and stands last in the table. Searching the table anew
  // for each character of the text would take about 10^12 steps.
  const std::string input = std::string(1'000'000, 'a') + "z";
  // The "Y" has the same position as the "z" in the input table, 1,000,001, so it is what "z"
  // translates to.
  const std::string output = std::string(1'000'000, '.') + "Y";
  EXPECT_EQ(call("TRANSLATE", {text, output, input}), std::string(1'000'000, 'Y'));
  EXPECT_EQ(call("VERIFY", {text, input}), "0");
  EXPECT_EQ(call("VERIFY", {text, input, "M"}), "1");
  // The added "q" is not in the reference and comes after a million characters that are, so its
  // position is returned.
  EXPECT_EQ(call("VERIFY", {text + "q", input}), "1000001");
}

// Needles of more than 16 characters are searched by a search of their own, which falls back
// within a partial match: over texts of two letters, full of partial matches, POS, LASTPOS,
// COUNTSTR and WORDPOS find what a plain search finds.
TEST(LongNeedles, AreFoundWhereAPlainSearchFindsThem) {
  // The generator used for the word lists above, with a fixed seed of its own, so that these texts
  // too are the same on each run.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = 40 + next() % 80;
    // About one letter in eight is "b", so the text is mostly runs of "a" and many places match a
    // good part of the needle before they fail.
    for (std::size_t i = 0; i < length; ++i) text += "ab"[next() % 8 == 0 ? 1 : 0];
    // A piece of the text, sometimes with one letter changed, so that both outcomes occur.
    const std::size_t size = 17 + next() % 20;
    // The needle has 17 to 36 letters and the text at least 40, so the difference is at least 4
    // and the remainder is never taken by zero. 17 is the shortest length that goes to the search
    // for long needles.
    const std::size_t at = next() % (text.size() - size);
    std::string needle = text.substr(at, size);
    // Combining a letter with both letters by exclusive or turns "a" into "b" and "b" into "a", so
    // the needle does change but stays within the two letters. It may still occur somewhere else,
    // so the expected result is searched for.
    if (next() % 2 == 0) needle[next() % size] ^= 'a' ^ 'b';
    const std::size_t start = 1 + next() % 10;
    // std::string counts from 0 and the built-in from 1, hence start - 1 here and first + 1 below,
    // with npos standing for the result 0.
    const std::size_t first = text.find(needle, start - 1);
    EXPECT_EQ(call("POS", {needle, text, std::to_string(start)}),
              first == std::string::npos ? "0" : std::to_string(first + 1))
        << needle << " in " << text;
    // No start is passed to LASTPOS, so it has to agree with a search back from the very end.
    const std::size_t last = text.rfind(needle);
    EXPECT_EQ(call("LASTPOS", {needle, text}),
              last == std::string::npos ? "0" : std::to_string(last + 1))
        << needle << " in " << text;
    std::size_t matches = 0;
    // Goes on behind each match by the needle's full length, as COUNTSTR does not count
    // overlapping matches.
    for (std::size_t p = text.find(needle); p != std::string::npos;
         p = text.find(needle, p + needle.size())) {
      ++matches;
    }
    EXPECT_EQ(call("COUNTSTR", {needle, text}), std::to_string(matches))
        << needle << " in " << text;
    // The same letters as words.
    std::string words;
    std::string phrase;
    // Each letter becomes a word of its own, separated by one blank. The number of a word then
    // equals the position of its letter, so the place found for POS, and the same start, hold for
    // WORDPOS as well.
    for (char c : text) words += words.empty() ? std::string(1, c) : std::string(" ") + c;
    for (char c : needle) phrase += phrase.empty() ? std::string(1, c) : std::string(" ") + c;
    // The phrase has at least 17 words here, which takes the search over words through the same
    // partial matches as the search over characters.
    EXPECT_EQ(call("WORDPOS", {phrase, words, std::to_string(start)}),
              first == std::string::npos ? "0" : std::to_string(first + 1))
        << phrase << " in " << words;
  }
}

}  // namespace
}  // namespace qalpik_test
