// The string built-in functions, called through their table as the interpreter calls them:
// results worked out from the standard's definitions and the language reference's examples,
// each argument error with its detail, and results refused for the string limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rexx/error.hpp"
#include "rexx/functions.hpp"
#include "support/case_names.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

using Arguments = std::vector<std::optional<std::string>>;

constexpr int call_line = 7;

const ombrix::rexx::FunctionRow *find_row(std::string_view name) {
  const auto rows = ombrix::rexx::string_functions();
  const auto row =
      std::find_if(rows.begin(), rows.end(),
                   [name](const ombrix::rexx::FunctionRow &r) { return r.name == name; });
  return row == rows.end() ? nullptr : &*row;
}

// Calls a function as the interpreter does once it has checked the counts.
std::string call(std::string_view name, const Arguments &arguments) {
  const ombrix::rexx::FunctionRow *row = find_row(name);
  if (row == nullptr) throw std::logic_error("no row for " + std::string(name));
  if (arguments.size() < row->min_arguments || arguments.size() > row->max_arguments) {
    throw std::logic_error("the interpreter would not call " + std::string(name) + " so");
  }
  for (std::size_t i = 0; i < row->min_arguments; ++i) {
    if (!arguments[i]) throw std::logic_error("required argument omitted");
  }
  return row->handler(arguments, call_line);
}

struct CallCase {
  const char *label;
  const char *name;
  Arguments arguments;
  std::string result;
};

class Results : public ::testing::TestWithParam<CallCase> {};

TEST_P(Results, AreTheStandardOnes) {
  EXPECT_EQ(call(GetParam().name, GetParam().arguments), GetParam().result);
}

const auto omitted = std::nullopt;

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
        CallCase{"DELSTR past the end", "DELSTR", {"abcde", "6"}, "abcde"},
        CallCase{"DELSTR length zero", "DELSTR", {"abcde", "2", "0"}, "abcde"},
        CallCase{"DELSTR length beyond the end", "DELSTR", {"abcde", "1", "10"}, ""}),
    LabelName());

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
        CallCase{"LASTPOS repeated character", "LASTPOS", {"a", "aaa"}, "3"},
        CallCase{"LASTPOS empty needle", "LASTPOS", {"", "abc"}, "0"},
        CallCase{"LASTPOS empty haystack", "LASTPOS", {"a", ""}, "0"},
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
        CallCase{"VERIFY empty string", "VERIFY", {"", "abc"}, "0"},
        CallCase{"VERIFY match against empty reference", "VERIFY", {"abc", "", "M"}, "0"},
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
        CallCase{"ABBREV info longer", "ABBREV", {"PRINT", "PRINTS"}, "0"},
        CallCase{"ABBREV whole word at its length", "ABBREV", {"PRINT", "PRINT", "5"}, "1"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Words, Results,
    ::testing::Values(
        CallCase{"STRIP both", "STRIP", {"  ab c  "}, "ab c"},
        CallCase{"STRIP leading", "STRIP", {"  ab c  ", "L"}, "ab c  "},
        CallCase{"STRIP trailing in lower case", "STRIP", {"  ab c  ", "t"}, "  ab c"},
        CallCase{"STRIP a character", "STRIP", {"12.7000", omitted, "0"}, "12.7"},
        CallCase{"STRIP a character both ends", "STRIP", {"0012.700", omitted, "0"}, "12.7"},
        CallCase{"STRIP option as a word", "STRIP", {"xxaxx", "Both", "x"}, "a"},
        CallCase{"STRIP leaves tabs", "STRIP", {"\t ab \t"}, "\t ab \t"},
        CallCase{"STRIP all blanks", "STRIP", {"   "}, ""},
        CallCase{"SPACE default", "SPACE", {"abc  def  "}, "abc def"},
        CallCase{"SPACE three blanks", "SPACE", {"  abc def  ", "3"}, "abc   def"},
        CallCase{"SPACE one", "SPACE", {"abc  def  ", "1"}, "abc def"},
        CallCase{"SPACE none", "SPACE", {"abc  def  ", "0"}, "abcdef"},
        CallCase{"SPACE with a pad", "SPACE", {"abc  def  ", "1", "+"}, "abc+def"},
        CallCase{"SPACE two pads", "SPACE", {"abc  def  ", "2", "+"}, "abc++def"},
        CallCase{"SPACE of blanks", "SPACE", {"   "}, ""},
        CallCase{"SPACE one word", "SPACE", {"  word ", "4"}, "word"},
        CallCase{"SPACE a tab is part of a word", "SPACE", {"a\tb  c"}, "a\tb c"},
        CallCase{"WORD third", "WORD", {"Now is the time", "3"}, "the"},
        CallCase{"WORD past the last", "WORD", {"Now is the time", "5"}, ""},
        CallCase{"WORD among blanks", "WORD", {"  lead  ", "1"}, "lead"},
        CallCase{"WORD with a tab inside", "WORD", {"a\tb c", "1"}, "a\tb"},
        CallCase{"WORDS counted", "WORDS", {"Now is the time"}, "4"},
        CallCase{"WORDS of blanks", "WORDS", {" "}, "0"},
        CallCase{"WORDS of the empty string", "WORDS", {""}, "0"},
        CallCase{"WORDS tab is no blank", "WORDS", {"a\tb"}, "1"},
        CallCase{"SUBWORD two", "SUBWORD", {"Now is the  time", "2", "2"}, "is the"},
        CallCase{"SUBWORD to the end keeps inner blanks",
                 "SUBWORD",
                 {"Now is the  time", "3"},
                 "the  time"},
        CallCase{"SUBWORD past the last", "SUBWORD", {"Now is the  time", "5"}, ""},
        CallCase{"SUBWORD length zero", "SUBWORD", {"Now is the  time", "2", "0"}, ""},
        CallCase{"SUBWORD more than there are", "SUBWORD", {" a  b ", "1", "10"}, "a  b"},
        CallCase{"WORDPOS one word", "WORDPOS", {"the", "now is the time"}, "3"},
        CallCase{"WORDPOS case matters", "WORDPOS", {"The", "now is the time"}, "0"},
        CallCase{"WORDPOS phrase", "WORDPOS", {"is the", "now is the time"}, "2"},
        CallCase{"WORDPOS blanks in the phrase do not matter",
                 "WORDPOS",
                 {"is   the", "now is the time"},
                 "2"},
        CallCase{"WORDPOS words must be consecutive",
                 "WORDPOS",
                 {"is   time ", "now is   the time"},
                 "0"},
        CallCase{"WORDPOS first occurrence", "WORDPOS", {"be", "To be or not to be"}, "2"},
        CallCase{"WORDPOS from a start", "WORDPOS", {"be", "To be or not to be", "3"}, "6"},
        CallCase{"WORDPOS start at the match", "WORDPOS", {"b", "a b", "2"}, "2"},
        CallCase{"WORDPOS start past the words", "WORDPOS", {"b", "a b", "5"}, "0"},
        CallCase{"WORDPOS empty phrase", "WORDPOS", {"", "a b"}, "0"},
        CallCase{"WORDPOS phrase longer than the string", "WORDPOS", {"a b c", "a b"}, "0"},
        CallCase{"WORDINDEX third", "WORDINDEX", {"Now is the time", "3"}, "8"},
        CallCase{"WORDINDEX past the last", "WORDINDEX", {"Now is the time", "6"}, "0"},
        CallCase{"WORDINDEX after leading blanks", "WORDINDEX", {"  two  words", "2"}, "8"},
        CallCase{"WORDLENGTH second", "WORDLENGTH", {"Now is the time", "2"}, "2"},
        CallCase{"WORDLENGTH longer word", "WORDLENGTH", {"Now comes the time", "2"}, "5"},
        CallCase{"WORDLENGTH past the last", "WORDLENGTH", {"Now is the time", "6"}, "0"},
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
        CallCase{"DELWORD the only word", "DELWORD", {"  lead", "1"}, "  "}),
    LabelName());

std::string characters_up_to(char last) {
  std::string table;
  for (int c = 0; c <= static_cast<unsigned char>(last); ++c) table += static_cast<char>(c);
  return table;
}

INSTANTIATE_TEST_SUITE_P(
    Building, Results,
    ::testing::Values(
        CallCase{"COPIES three", "COPIES", {"abc", "3"}, "abcabcabc"},
        CallCase{"COPIES none", "COPIES", {"abc", "0"}, ""},
        CallCase{"COPIES of the empty string", "COPIES", {"", "5"}, ""},
        CallCase{"REVERSE", "REVERSE", {"ABc."}, ".cBA"},
        CallCase{"REVERSE with a blank", "REVERSE", {"XYZ "}, " ZYX"},
        CallCase{"REVERSE the empty string", "REVERSE", {""}, ""},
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
        CallCase{"TRANSLATE pad alone", "TRANSLATE", {"abc", omitted, omitted, "*"}, "***"},
        CallCase{"TRANSLATE empty output table", "TRANSLATE", {"abc", ""}, "   "},
        CallCase{"TRANSLATE empty input table", "TRANSLATE", {"abc", "xyz", ""}, "abc"},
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
        CallCase{"INSERT new cut to the length", "INSERT", {"xyz", "abc", "1", "1"}, "axbc"}),
    LabelName());

// Whole-number arguments as REXX reads them at NUMERIC DIGITS 9, through COPIES.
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
        CallCase{"fraction with exponent", "COPIES", {"x", ".3E1"}, "xxx"},
        CallCase{"negative exponent", "COPIES", {"x", "300E-2"}, "xxx"},
        CallCase{"leading zeros", "COPIES", {"x", "000000000003"}, "xxx"},
        CallCase{"rounded to nine digits", "COPIES", {"x", "2.9999999999"}, "xxx"},
        CallCase{"tenth digit rounded away", "COPIES", {"x", "3.000000001"}, "xxx"},
        CallCase{"negative zero", "COPIES", {"x", " - 0 "}, ""},
        CallCase{"zero with an exponent", "COPIES", {"x", "0E5"}, ""},
        CallCase{"nine digits", "SUBSTR", {"abc", "999999999"}, ""}),
    LabelName());

struct ErrorCase {
  const char *label;
  const char *name;
  Arguments arguments;
  int number;
  std::string detail;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, StopWithTheStandardDetail) {
  const ErrorCase &c = GetParam();
  try {
    const std::string result = call(c.name, c.arguments);
    ADD_FAILURE() << "returned \"" << result.substr(0, 40) << "\"";
  } catch (const ombrix::rexx::RexxError &error) {
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.line(), call_line);
    EXPECT_EQ(error.detail(), c.detail);
  }
}

ErrorCase bad_whole(const char *label, const char *value) {
  return {label,
          "COPIES",
          {"x", value},
          40,
          std::string("COPIES argument 2 must be a whole number; found \"") + value + "\""};
}

INSTANTIATE_TEST_SUITE_P(
    NotWholeNumbers, Errors,
    ::testing::Values(bad_whole("decimal", "3.5"), bad_whole("word", "x"), bad_whole("empty", ""),
                      bad_whole("blank", " "), bad_whole("point alone", "."),
                      bad_whole("exponent without digits", "1E"),
                      bad_whole("exponent sign without digits", "1E+"),
                      bad_whole("two numbers", "3 3"), bad_whole("two signs", "++3"),
                      bad_whole("two points", "3.0.0"), bad_whole("hexadecimal", "0x10"),
                      bad_whole("tab is not a blank", "\t3"), bad_whole("ten digits", "1000000000"),
                      bad_whole("ten by exponent", "1E9"),
                      bad_whole("rounds up to ten digits", "999999999.5"),
                      bad_whole("decimal survives rounding", "2.5000000001"),
                      bad_whole("small", "1E-1")),
    LabelName());

std::string detail(const char *function, int argument, const char *must, const char *found) {
  return std::string(function) + " argument " + std::to_string(argument) + " " + must +
         "; found \"" + found + "\"";
}

constexpr const char *positive = "must be positive";
constexpr const char *zero_or_positive = "must be zero or positive";
constexpr const char *whole = "must be a whole number";
constexpr const char *single = "must be a single character";

INSTANTIATE_TEST_SUITE_P(
    BadArguments, Errors,
    ::testing::Values(
        ErrorCase{
            "SUBSTR start zero", "SUBSTR", {"abc", "0"}, 40, detail("SUBSTR", 2, positive, "0")},
        ErrorCase{"SUBSTR start not whole",
                  "SUBSTR",
                  {"abc", "1.5"},
                  40,
                  detail("SUBSTR", 2, whole, "1.5")},
        ErrorCase{"SUBSTR negative length",
                  "SUBSTR",
                  {"abc", "1", "-1"},
                  40,
                  detail("SUBSTR", 3, zero_or_positive, "-1")},
        ErrorCase{"SUBSTR long pad",
                  "SUBSTR",
                  {"abc", "1", "1", "ab"},
                  40,
                  detail("SUBSTR", 4, single, "ab")},
        ErrorCase{"SUBSTR empty pad",
                  "SUBSTR",
                  {"abc", "1", "1", ""},
                  40,
                  detail("SUBSTR", 4, single, "")},
        ErrorCase{"SUBSTR first bad argument is reported",
                  "SUBSTR",
                  {"abc", "0", "-1", "xx"},
                  40,
                  detail("SUBSTR", 2, positive, "0")},
        ErrorCase{
            "LEFT length not a number", "LEFT", {"abc", "x"}, 40, detail("LEFT", 2, whole, "x")},
        ErrorCase{"LEFT long pad", "LEFT", {"abc", "1", "--"}, 40, detail("LEFT", 3, single, "--")},
        ErrorCase{"RIGHT negative length",
                  "RIGHT",
                  {"abc", "-1"},
                  40,
                  detail("RIGHT", 2, zero_or_positive, "-1")},
        ErrorCase{"CENTER negative length",
                  "CENTER",
                  {"abc", "-2"},
                  40,
                  detail("CENTER", 2, zero_or_positive, "-2")},
        ErrorCase{"CENTRE names itself",
                  "CENTRE",
                  {"abc", "2", "--"},
                  40,
                  detail("CENTRE", 3, single, "--")},
        ErrorCase{"POS start zero", "POS", {"a", "b", "0"}, 40, detail("POS", 3, positive, "0")},
        ErrorCase{"LASTPOS start blank",
                  "LASTPOS",
                  {"a", "b", " "},
                  40,
                  detail("LASTPOS", 3, whole, " ")},
        ErrorCase{"STRIP unknown option",
                  "STRIP",
                  {"a", "X"},
                  40,
                  "STRIP argument 2, option must start with one of \"BLT\"; found \"X\""},
        ErrorCase{"STRIP empty option",
                  "STRIP",
                  {"a", ""},
                  40,
                  "STRIP argument 2, option must start with one of \"BLT\"; found \"\""},
        ErrorCase{"STRIP long character",
                  "STRIP",
                  {"a", omitted, "xy"},
                  40,
                  detail("STRIP", 3, single, "xy")},
        ErrorCase{"SPACE negative count",
                  "SPACE",
                  {"a", "-1"},
                  40,
                  detail("SPACE", 2, zero_or_positive, "-1")},
        ErrorCase{"SPACE empty pad", "SPACE", {"a", "1", ""}, 40, detail("SPACE", 3, single, "")},
        ErrorCase{"WORD zero", "WORD", {"a", "0"}, 40, detail("WORD", 2, positive, "0")},
        ErrorCase{"SUBWORD negative length",
                  "SUBWORD",
                  {"a", "1", "-1"},
                  40,
                  detail("SUBWORD", 3, zero_or_positive, "-1")},
        ErrorCase{"WORDPOS start zero",
                  "WORDPOS",
                  {"a", "b", "0"},
                  40,
                  detail("WORDPOS", 3, positive, "0")},
        ErrorCase{"WORDINDEX not a number",
                  "WORDINDEX",
                  {"a", "x"},
                  40,
                  detail("WORDINDEX", 2, whole, "x")},
        ErrorCase{"WORDLENGTH negative",
                  "WORDLENGTH",
                  {"a", "-3"},
                  40,
                  detail("WORDLENGTH", 2, positive, "-3")},
        ErrorCase{"COPIES negative",
                  "COPIES",
                  {"a", "-1"},
                  40,
                  detail("COPIES", 2, zero_or_positive, "-1")},
        ErrorCase{"TRANSLATE long pad",
                  "TRANSLATE",
                  {"a", "b", "c", "dd"},
                  40,
                  detail("TRANSLATE", 4, single, "dd")},
        ErrorCase{"VERIFY unknown option",
                  "VERIFY",
                  {"a", "b", "Q"},
                  40,
                  "VERIFY argument 3, option must start with one of \"MN\"; found \"Q\""},
        ErrorCase{"VERIFY start zero",
                  "VERIFY",
                  {"a", "b", omitted, "0"},
                  40,
                  detail("VERIFY", 4, positive, "0")},
        ErrorCase{"OVERLAY position zero",
                  "OVERLAY",
                  {"a", "b", "0"},
                  40,
                  detail("OVERLAY", 3, positive, "0")},
        ErrorCase{"OVERLAY negative length",
                  "OVERLAY",
                  {"a", "b", "1", "-1"},
                  40,
                  detail("OVERLAY", 4, zero_or_positive, "-1")},
        ErrorCase{"OVERLAY long pad",
                  "OVERLAY",
                  {"a", "b", "1", "1", "pp"},
                  40,
                  detail("OVERLAY", 5, single, "pp")},
        ErrorCase{"INSERT negative position",
                  "INSERT",
                  {"a", "b", "-1"},
                  40,
                  detail("INSERT", 3, zero_or_positive, "-1")},
        ErrorCase{"INSERT length not whole",
                  "INSERT",
                  {"a", "b", "0", "0.5"},
                  40,
                  detail("INSERT", 4, whole, "0.5")},
        ErrorCase{"INSERT empty pad",
                  "INSERT",
                  {"a", "b", "1", "1", ""},
                  40,
                  detail("INSERT", 5, single, "")},
        ErrorCase{
            "DELSTR start zero", "DELSTR", {"a", "0"}, 40, detail("DELSTR", 2, positive, "0")},
        ErrorCase{"DELSTR length not a number",
                  "DELSTR",
                  {"a", "1", "x"},
                  40,
                  detail("DELSTR", 3, whole, "x")},
        ErrorCase{
            "DELWORD start zero", "DELWORD", {"a", "0"}, 40, detail("DELWORD", 2, positive, "0")},
        ErrorCase{"DELWORD negative length",
                  "DELWORD",
                  {"a", "1", "-1"},
                  40,
                  detail("DELWORD", 3, zero_or_positive, "-1")},
        ErrorCase{
            "COMPARE empty pad", "COMPARE", {"a", "b", ""}, 40, detail("COMPARE", 3, single, "")},
        ErrorCase{"ABBREV negative length",
                  "ABBREV",
                  {"a", "b", "-1"},
                  40,
                  detail("ABBREV", 3, zero_or_positive, "-1")},
        ErrorCase{"ABBREV length not whole",
                  "ABBREV",
                  {"a", "b", "1.5"},
                  40,
                  detail("ABBREV", 3, whole, "1.5")}),
    LabelName());

ErrorCase too_long(const char *label, const char *name, Arguments arguments, const char *length) {
  return {
      label, name, std::move(arguments), 5,
      std::string("A string of ") + length + " characters is longer than the limit of 16777216"};
}

// Each of these would need more memory than the machine has if it were allocated before the
// length is checked.
INSTANTIATE_TEST_SUITE_P(
    ResultsOverTheLimit, Errors,
    ::testing::Values(
        too_long("COPIES one over", "COPIES", {"ab", "8388609"}, "16777218"),
        too_long("COPIES sixteen gigabytes", "COPIES", {"abcdefghijklmnop", "999999999"},
                 "15999999984"),
        too_long("SUBSTR", "SUBSTR", {"a", "1", "999999999"}, "999999999"),
        too_long("LEFT", "LEFT", {"a", "16777217"}, "16777217"),
        too_long("RIGHT", "RIGHT", {"a", "16777217"}, "16777217"),
        too_long("CENTER", "CENTER", {"a", "999999999"}, "999999999"),
        too_long("SPACE", "SPACE", {"a b c d e f g h i j", "999999999"}, "9000000001"),
        too_long("OVERLAY far position", "OVERLAY", {"x", "y", "999999999"}, "999999999"),
        too_long("OVERLAY long length", "OVERLAY", {"x", "y", "1", "16777217"}, "16777217"),
        too_long("OVERLAY position and length together", "OVERLAY", {"x", "y", "16777216", "2"},
                 "16777217"),
        too_long("INSERT far position", "INSERT", {"x", "y", "999999999"}, "1000000000"),
        too_long("INSERT target and length together", "INSERT", {"x", "y", "1", "16777216"},
                 "16777217")),
    LabelName());

// The string limit of the interpreter, 16 MiB.
constexpr std::size_t limit = std::size_t{16} * 1024 * 1024;

// text followed by pads up to the limit.
std::string padded_to_limit(const std::string &text, char pad) {
  std::string result = text;
  result.resize(limit, pad);
  return result;
}

TEST(ResultLimit, AResultOfExactlyTheLimitIsBuilt) {
  std::string pairs;
  for (std::size_t i = 0; i < limit / 2; ++i) pairs += "ab";
  EXPECT_EQ(call("COPIES", {"ab", "8388608"}), pairs);
  EXPECT_EQ(call("LEFT", {"a", "16777216", "."}), padded_to_limit("a", '.'));
  EXPECT_EQ(call("INSERT", {"x", "y", "1", "16777215"}), padded_to_limit("yx", ' '));
}

struct CountsCase {
  const char *label;
  std::size_t min_arguments;
  std::size_t max_arguments;
};

class Table : public ::testing::TestWithParam<CountsCase> {};

TEST_P(Table, HasTheFunctionWithItsArgumentCounts) {
  const ombrix::rexx::FunctionRow *row = find_row(GetParam().label);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->min_arguments, GetParam().min_arguments);
  EXPECT_EQ(row->max_arguments, GetParam().max_arguments);
  EXPECT_NE(row->handler, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    StringFunctions, Table,
    ::testing::Values(
        CountsCase{"SUBSTR", 2, 4}, CountsCase{"LEFT", 2, 3}, CountsCase{"RIGHT", 2, 3},
        CountsCase{"CENTER", 2, 3}, CountsCase{"CENTRE", 2, 3}, CountsCase{"POS", 2, 3},
        CountsCase{"LASTPOS", 2, 3}, CountsCase{"STRIP", 1, 3}, CountsCase{"SPACE", 1, 3},
        CountsCase{"WORD", 2, 2}, CountsCase{"WORDS", 1, 1}, CountsCase{"SUBWORD", 2, 3},
        CountsCase{"WORDPOS", 2, 3}, CountsCase{"WORDINDEX", 2, 2}, CountsCase{"WORDLENGTH", 2, 2},
        CountsCase{"COPIES", 2, 2}, CountsCase{"REVERSE", 1, 1}, CountsCase{"TRANSLATE", 1, 4},
        CountsCase{"VERIFY", 2, 4}, CountsCase{"OVERLAY", 2, 5}, CountsCase{"INSERT", 2, 5},
        CountsCase{"DELSTR", 2, 3}, CountsCase{"DELWORD", 2, 3}, CountsCase{"COMPARE", 2, 3},
        CountsCase{"ABBREV", 2, 3}),
    LabelName());

TEST(Table, NamesAreUpperCaseAndUnique) {
  std::set<std::string_view> seen;
  for (const ombrix::rexx::FunctionRow &row : ombrix::rexx::string_functions()) {
    EXPECT_TRUE(seen.insert(row.name).second) << row.name;
    EXPECT_FALSE(row.name.empty());
    EXPECT_TRUE(std::none_of(row.name.begin(), row.name.end(), [](char c) {
      return std::islower(static_cast<unsigned char>(c));
    })) << row.name;
  }
}

// Needles of more than 16 characters are searched in linear time by a search of its own,
// which falls back within a partial match: over texts of two letters, full of partial
// matches, POS, LASTPOS and WORDPOS must find what a plain search finds.
TEST(LongNeedles, AreFoundWhereAPlainSearchFindsThem) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = 40 + next() % 80;
    for (std::size_t i = 0; i < length; ++i) text += "ab"[next() % 8 == 0 ? 1 : 0];
    // A piece of the text, sometimes with one letter changed, so that both outcomes occur.
    const std::size_t size = 17 + next() % 20;
    const std::size_t at = next() % (text.size() - size);
    std::string needle = text.substr(at, size);
    if (next() % 2 == 0) needle[next() % size] ^= 'a' ^ 'b';
    const std::size_t start = 1 + next() % 10;
    const std::size_t found = text.find(needle, start - 1);
    EXPECT_EQ(call("POS", {needle, text, std::to_string(start)}),
              found == std::string::npos ? "0" : std::to_string(found + 1))
        << needle << " in " << text;
    const std::size_t last = text.rfind(needle);
    EXPECT_EQ(call("LASTPOS", {needle, text}),
              last == std::string::npos ? "0" : std::to_string(last + 1))
        << needle << " in " << text;
    // The same letters as words.
    std::string words;
    std::string phrase;
    for (char c : text) words += words.empty() ? std::string(1, c) : std::string(" ") + c;
    for (char c : needle) phrase += phrase.empty() ? std::string(1, c) : std::string(" ") + c;
    EXPECT_EQ(call("WORDPOS", {phrase, words, std::to_string(start)}),
              found == std::string::npos ? "0" : std::to_string(found + 1))
        << phrase << " in " << words;
  }
}

}  // namespace
}  // namespace qalpik_test
