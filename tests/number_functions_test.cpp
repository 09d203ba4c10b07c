// The numeric and conversion built-in functions through BuiltinCall, as the interpreter calls
// them: results from the standard's code and its examples, every 40.x error with its whole
// message, and the long arguments that must take linear time.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rexx/builtins.hpp"
#include "rexx/error.hpp"
#include "rexx/numbers.hpp"
#include "rexx/streams.hpp"
#include "support/fake_context.hpp"

namespace qalpik_test {
namespace {

using ombrix::rexx::ArgumentView;
using ombrix::rexx::BuiltinCall;
using ombrix::rexx::BuiltinRow;
using ombrix::rexx::NumericForm;
using ombrix::rexx::RexxError;

// An argument list; nullopt for an omitted argument.
using Arguments = std::vector<std::optional<std::string>>;

// Searches only the number_builtins() table, so a name from the string, date, stream or state
// tables is not found here. The returned reference points into that table, which must therefore
// outlive this call.
const BuiltinRow &row_of(std::string_view name) {
  for (const BuiltinRow &row : ombrix::rexx::number_builtins()) {
    if (row.name == name) return row;
  }
  // Not a RexxError, so call() does not turn it into an "Error ..." text: a name mistyped in a row
  // ends the test with an exception instead of looking like a result of the built-in.
  throw std::logic_error("no built-in " + std::string(name));
}

// The result, or "Error 40.11: message".
std::string call(FakeContext &context, std::string_view name, const Arguments &arguments) {
  std::vector<ArgumentView> views;
  for (const auto &argument : arguments) {
    // A default-constructed view stands for an omitted argument and must stay distinct from a view
    // of an empty string. DATATYPE with '' answers CHAR, while DATATYPE with its first argument
    // omitted raises 40.5.
    views.push_back(argument ? ArgumentView(*argument) : ArgumentView());
  }
  // The name given here is the one the messages show; the row looked up below decides which code
  // runs. Both come from the same parameter, so they cannot disagree.
  BuiltinCall builtin(name, views, context);
  try {
    return ombrix::rexx::call_builtin(row_of(name), builtin);
  } catch (const RexxError &error) {
    // Number and message are joined into one string so that a row can expect a failure in the same
    // field as a result. Only RexxError is handled; another exception type passes through and
    // fails the test.
    return "Error " + error.number() + ": " + error.message();
  }
}

// One call and its outcome. The expected text is either the exact result, blanks and trailing
// zeros included, or the whole error string as call() builds it.
struct Row {
  std::string name;
  Arguments arguments;
  std::string expected;
};

// The rows share the caller's context, so settings changed before the call, such as digits, fuzz
// or form, hold for the whole list, and work counted by one row is carried on to the next.
void expect_rows(const std::vector<Row> &rows, FakeContext &context) {
  for (const Row &row : rows) {
    std::string shown = row.name + "(";
    for (std::size_t i = 0; i < row.arguments.size(); ++i) {
      if (i > 0) shown += ",";
      // An omitted argument adds nothing between its commas, while an empty string shows as ''. A
      // failing FORMAT row with its second argument left out therefore reads
      // FORMAT('1.2345',,'3','2','0').
      if (row.arguments[i]) shown += "'" + *row.arguments[i] + "'";
    }
    // EXPECT rather than ASSERT: a row that fails does not hide the results of the rows after it.
    EXPECT_EQ(call(context, row.name, row.arguments), row.expected) << shown << ")";
  }
}

// For rows that need no special settings. The context is new for each list, so nothing set by one
// test reaches another.
void expect_rows(const std::vector<Row> &rows) {
  FakeContext context;
  expect_rows(rows, context);
}

// Default construction leaves the optional without a value, the same as std::nullopt. The name
// lets a row say which argument is left out, which is not the same as passing "".
const std::optional<std::string> omitted;

// Error 5.1 for a result past the string limit; its description is an insert, cut to 50
// characters as every insert is.
const std::string too_long =
    "Error 5.1: System resources exhausted: a string over 16777216 characters (--max-string)";

// Takes ints because a constant such as 0x81 in a braced list of char would be a narrowing error
// where char is signed. Appending byte by byte also keeps zero bytes, at which a string made from
// a plain literal would end.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Results are numbers as the default nine digits write them: 1234567891 has ten digits and comes
// back rounded as 1.23456789E+9, while -1.2E+3 fits and is written out as 1200. Blanks around the
// sign are accepted, as in ' - 5 '.
TEST(Abs, IsTheNumberWithoutItsSign) {
  expect_rows({
      {"ABS", {"12.3"}, "12.3"},
      {"ABS", {"-0.307"}, "0.307"},
      {"ABS", {" - 5 "}, "5"},
      {"ABS", {"-1.2E+3"}, "1200"},
      {"ABS", {"1234567891"}, "1.23456789E+9"},
      {"ABS", {}, "Error 40.3: Not enough arguments in invocation of ABS; minimum expected is 1"},
      {"ABS",
       {"1", "2"},
       "Error 40.4: Too many arguments in invocation of ABS; maximum expected is 1"},
      {"ABS", {"a"}, "Error 40.11: ABS argument 1 must be a number; found \"a\""},
      {"ABS",
       {"1E999999999999"},
       "Error 40.9: ABS argument 1 exponent exceeds 9 digits; found \"1E999999999999\""},
      // CheckArgs adds 0 to the argument, which overflows.
      {"ABS",
       {"9.9999999999E999999999"},
       "Error 42.1: Arithmetic overflow detected at \"9.9999999999E+999999999 + 0\"; exponent "
       "of result requires more than 9 digits"},
  });
}

// Zero has no sign, however it is written: both 0.0 and -0 give 0.
TEST(Sign, IsOneZeroOrMinusOne) {
  expect_rows({
      {"SIGN", {"12.3"}, "1"},
      {"SIGN", {" -0.307"}, "-1"},
      {"SIGN", {"0.0"}, "0"},
      {"SIGN", {"-0"}, "0"},
      {"SIGN", {"x"}, "Error 40.11: SIGN argument 1 must be a number; found \"x\""},
  });
}

// Of equal numbers the first one given wins and keeps its own form, so MAX(1,1.0) is 1 but
// MAX(1.0,1) is 1.0. The result is also rounded to the digits setting, which is why MIN of two
// ten-digit numbers shows 1.23456789E+9.
TEST(MaxMin, PickByNumericComparison) {
  expect_rows({
      {"MAX", {"12", "6", "7", "9"}, "12"},
      {"MAX", {"17.3", "19", "17.03"}, "19"},
      {"MAX", {"-7", "-3", "-4.3"}, "-3"},
      {"MAX", {"1", "1.0"}, "1"},
      {"MAX", {"1.0", "1"}, "1.0"},
      {"MAX", {"1E+5", "3"}, "100000"},
      {"MAX", {"5"}, "5"},
      {"MIN", {"12", "6", "7", "9"}, "6"},
      {"MIN", {"17.3", "19", "17.03"}, "17.03"},
      {"MIN", {"-7", "-3", "-4.3"}, "-7"},
      {"MIN", {"1234567891", "1234567892"}, "1.23456789E+9"},
      {"MAX", {}, "Error 40.3: Not enough arguments in invocation of MAX; minimum expected is 1"},
      {"MIN", {}, "Error 40.3: Not enough arguments in invocation of MIN; minimum expected is 1"},
      {"MAX",
       {"1", omitted, "2"},
       "Error 40.5: Missing argument in invocation of MAX; argument 2 is required"},
      {"MAX", {"1", "x"}, "Error 40.11: MAX argument 2 must be a number; found \"x\""},
      {"MIN",
       {"1E1000000000"},
       "Error 40.9: MIN argument 1 exponent exceeds 9 digits; found \"1E1000000000\""},
  });
  // With FUZZ 1 comparison uses eight digits instead of nine, so 1 and 1.00000001 count as equal
  // and the first argument is kept. Without it MAX would give 1.00000001 and MIN would give 1, the
  // opposite of both rows.
  FakeContext fuzzy;
  fuzzy.settings.fuzz = 1;
  expect_rows({{"MAX", {"1", "1.00000001"}, "1"}, {"MIN", {"1.00000001", "1"}, "1.00000001"}},
              fuzzy);
}

TEST(MaxMin, TakeManyArgumentsInLinearTime) {
  constexpr std::size_t count = 500'000;
  Arguments arguments;
  // 7919 is prime and does not divide 500000, so multiplying by it modulo count visits each value
  // from 0 to 499999 once, in scattered order. The largest value is thus count - 1 and the
  // smallest is 0, and the largest changes many times along the way.
  for (std::size_t i = 0; i < count; ++i) arguments.push_back(std::to_string((i * 7919) % count));
  // One context serves both calls because its work counter adds up across them. The 192 units per
  // argument come to 384 for the two calls, or 192 million in all, which leaves 58 million of the
  // 250 million allowed for the digits. Quadratic time would need thousands of times more.
  FakeContext context;
  EXPECT_EQ(call(context, "MAX", arguments), std::to_string(count - 1));
  EXPECT_EQ(call(context, "MIN", arguments), "0");
  // Two calls: 192 for each argument of each, and their digits.
  EXPECT_LT(context.work, 500 * count);
}

TEST(Trunc, CutsToTheGivenDecimals) {
  expect_rows({
      {"TRUNC", {"12.3"}, "12"},
      {"TRUNC", {"127.09782", "3"}, "127.097"},
      {"TRUNC", {"127.1", "3"}, "127.100"},
      {"TRUNC", {"127", "2"}, "127.00"},
      {"TRUNC", {"-12.7"}, "-12"},
      {"TRUNC", {"0.5"}, "0"},
      {"TRUNC", {"-0.5", "1"}, "-0.5"},
      {"TRUNC", {"-0.05", "1"}, "0.0"},
      {"TRUNC", {"1E+5"}, "100000"},
      // At DIGITS 9 the argument is 1.23456789E+9 first.
      {"TRUNC", {"1234567891"}, "1234567890"},
      {"TRUNC", {"1E-3", "4"}, "0.0010"},
      {"TRUNC",
       {"1", "-1"},
       "Error 40.13: TRUNC argument 2 must be zero or positive; found \"-1\""},
      {"TRUNC",
       {"1", "1.5"},
       "Error 40.12: TRUNC argument 2 must be a whole number; found \"1.5\""},
      {"TRUNC",
       {"1", "1000000000"},
       "Error 40.12: TRUNC argument 2 must be a whole number; found \"1000000000\""},
      {"TRUNC", {"1", "999999999"}, too_long},
  });
}

// After the number come the width before the point, the decimals, the exponent's width and the
// trigger for exponential form. For 12345.73 a trigger of 2 is less than its five integer digits,
// giving 1.234573E+04, but a trigger of 6 leaves it plain. With an exponent width of 2 and an
// exponent of zero, four blanks stand where E+00 would be, which keeps columns aligned; without
// that width nothing is added.
TEST(Format, LaysOutAsTheStandardsCodeDoes) {
  expect_rows({
      {"FORMAT", {"3", "4"}, "   3"},
      {"FORMAT", {"1.73", "4", "0"}, "   2"},
      {"FORMAT", {"1.73", "4", "3"}, "   1.730"},
      {"FORMAT", {"-.76", "4", "1"}, "  -0.8"},
      {"FORMAT", {"3.03", "4"}, "   3.03"},
      {"FORMAT", {" - 12.73", omitted, "4"}, "-12.7300"},
      {"FORMAT", {" - 12.73"}, "-12.73"},
      {"FORMAT", {"0.000"}, "0"},
      {"FORMAT", {"12345.73", omitted, omitted, "2", "2"}, "1.234573E+04"},
      {"FORMAT", {"12345.73", omitted, "3", omitted, "0"}, "1.235E+4"},
      {"FORMAT", {"1.234573", omitted, "3", omitted, "0"}, "1.235"},
      {"FORMAT", {"123.45", omitted, "3", "2", "0"}, "1.235E+02"},
      {"FORMAT", {"1.2345", omitted, "3", "2", "0"}, "1.235    "},
      {"FORMAT", {"12345.73", omitted, omitted, "3", "6"}, "12345.73"},
      // 1.234567E+11 at DIGITS 9, written out since the exponent may have no digits.
      {"FORMAT", {"1234567e5", omitted, "3", "0"}, "123456700000.000"},
      // Rounding keeps the leading zeros of the digits it rounds.
      {"FORMAT", {"0.05", omitted, "1"}, "0.1"},
      {"FORMAT", {"-0.04", omitted, "1"}, "0.0"},
      {"FORMAT", {"9.996", omitted, "2"}, "10.00"},
      {"FORMAT", {"9.996E+10", omitted, "2"}, "1.00E+11"},
      // Made 1E-7 first, whose digit before the point is 1: the rule for zeros after the
      // point does not apply, and the number is written out.
      {"FORMAT", {"0.0000001", omitted, omitted, "1"}, "0.0000001"},
      {"FORMAT", {"0.0000001", omitted, omitted, omitted, "9"}, "0.0000001"},
      {"FORMAT", {"0.000001", omitted, omitted, omitted, "9"}, "0.000001"},
      // Nine hundred million zeros before the 1: only the three digits kept are made.
      {"FORMAT", {"1E-999999999", omitted, "2", "0"}, "0.00"},
      {"FORMAT",
       {"123", "2"},
       "Error 40.38: FORMAT argument 2 is not large enough to format \"123\""},
      {"FORMAT",
       {"-1", "1"},
       "Error 40.38: FORMAT argument 2 is not large enough to format \"-1\""},
      {"FORMAT",
       {"1E+100", omitted, omitted, "1"},
       "Error 40.38: FORMAT argument 4 is not large enough to format \"1E+100\""},
      {"FORMAT",
       {"1", omitted, omitted, omitted, "-1"},
       "Error 40.13: FORMAT argument 5 must be zero or positive; found \"-1\""},
      {"FORMAT", {"1", "x"}, "Error 40.12: FORMAT argument 2 must be a whole number; found \"x\""},
      {"FORMAT",
       {omitted, "2"},
       "Error 40.5: Missing argument in invocation of FORMAT; argument 1 is required"},
      {"FORMAT",
       {"1", "2", "3", "4", "5", "6"},
       "Error 40.4: Too many arguments in invocation of FORMAT; maximum expected is 5"},
      {"FORMAT", {"1", "999999999"}, too_long},
  });
  // Engineering form keeps the exponent a multiple of three, so up to three digits stand before
  // the point: 12345.73 becomes 12.34573E+03. The width counts those digits, so 15E+9 in a width
  // of 5 gets three blanks.
  FakeContext engineering;
  engineering.settings.form = NumericForm::engineering;
  expect_rows(
      {
          {"FORMAT", {"12345.73", omitted, omitted, "2", "2"}, "12.34573E+03"},
          {"FORMAT", {"1.5E+10", "5"}, "   15E+9"},
          {"FORMAT", {"1.5E+10"}, "15E+9"},
      },
      engineering);
}

TEST(Datatype, TestsTheStringsKind) {
  expect_rows({
      {"DATATYPE", {" 12 "}, "NUM"},
      {"DATATYPE", {""}, "CHAR"},
      {"DATATYPE", {"123*"}, "CHAR"},
      {"DATATYPE", {"1E999999999"}, "NUM"},
      {"DATATYPE", {"1E1000000000"}, "CHAR"},
      {"DATATYPE", {"12.3", "N"}, "1"},
      {"DATATYPE", {"12.3", "W"}, "0"},
      {"DATATYPE", {"5.000", "W"}, "1"},
      {"DATATYPE", {"1E9", "W"}, "0"},
      {"DATATYPE", {"123456789", "W"}, "1"},
      {"DATATYPE", {"1.5E1", "W"}, "1"},
      {"DATATYPE", {"12E-1", "W"}, "0"},
      {"DATATYPE", {"x", "W"}, "0"},
      {"DATATYPE", {"Fred", "M"}, "1"},
      {"DATATYPE", {"", "M"}, "0"},
      {"DATATYPE", {"Minx", "L"}, "0"},
      {"DATATYPE", {"minx", "L"}, "1"},
      {"DATATYPE", {"ABC", "U"}, "1"},
      {"DATATYPE", {"AbC", "U"}, "0"},
      {"DATATYPE", {"12ab", "A"}, "1"},
      {"DATATYPE", {"a_b", "A"}, "0"},
      {"DATATYPE", {"", "A"}, "0"},
      {"DATATYPE", {"3d?", "S"}, "1"},
      {"DATATYPE", {"1E+3", "S"}, "1"},
      {"DATATYPE", {"a b", "S"}, "0"},
      {"DATATYPE", {"BCd3", "X"}, "1"},
      {"DATATYPE", {"BC d3", "X"}, "1"},
      {"DATATYPE", {"B C d3", "X"}, "0"},
      {"DATATYPE", {" BC", "X"}, "0"},
      {"DATATYPE", {"", "X"}, "1"},
      {"DATATYPE", {"", "B"}, "1"},
      {"DATATYPE", {"1011 0101", "B"}, "1"},
      {"DATATYPE", {"101 0101", "B"}, "1"},
      {"DATATYPE", {"1011 101", "B"}, "0"},
      {"DATATYPE", {"102", "B"}, "0"},
      {"DATATYPE", {"12", "number"}, "1"},
      {"DATATYPE",
       {},
       "Error 40.3: Not enough arguments in invocation of DATATYPE; minimum "
       "expected is 1"},
      {"DATATYPE",
       {"1", "N", "3"},
       "Error 40.4: Too many arguments in invocation of DATATYPE; maximum expected is 2"},
      {"DATATYPE",
       {omitted, "N"},
       "Error 40.5: Missing argument in invocation of DATATYPE; argument 1 is required"},
      {"DATATYPE", {"1", ""}, "Error 40.21: DATATYPE argument 2 must not be null"},
      {"DATATYPE",
       {"1", "Q"},
       "Error 40.28: DATATYPE argument 2, option must start with one of \"ABLMNSUWX\"; found "
       "\"Q\""},
  });
  // 999999999 is a multiple of three, so engineering form can leave 10 before the point and keep a
  // nine-digit exponent. In scientific form the same value would be 1E+1000000000, whose exponent
  // has ten digits.
  FakeContext engineering;
  engineering.settings.form = NumericForm::engineering;
  expect_rows({{"DATATYPE", {"10E999999999"}, "NUM"}}, engineering);
}

// Digits are grouped from the right and a short first group is filled with zeros on the left:
// 10111 is read as 0001 0111 and gives 17, and X2C of F gives the byte 0F. Leading zeros are kept,
// so eight zero bits give 00. A blank is accepted only where a full group follows, which is why '1
// 0' and '1 2' are refused.
TEST(BinaryAndHexadecimal, ConvertDigitByDigit) {
  expect_rows({
      {"B2X", {"11000011"}, "C3"},
      {"B2X", {"10111"}, "17"},
      {"B2X", {"101"}, "5"},
      {"B2X", {"1 1111 0000"}, "1F0"},
      {"B2X", {"0000"}, "0"},
      {"B2X", {"00000000"}, "00"},
      {"B2X", {""}, ""},
      {"B2X", {"12"}, "Error 40.24: B2X argument 1 must be a binary string; found \"12\""},
      {"B2X", {"1 0"}, "Error 40.24: B2X argument 1 must be a binary string; found \"1 0\""},
      {"X2B", {"C3"}, "11000011"},
      {"X2B", {"c3"}, "11000011"},
      {"X2B", {"7"}, "0111"},
      {"X2B", {"1 02"}, "000100000010"},
      {"X2B", {""}, ""},
      {"X2B", {"g"}, "Error 40.25: X2B argument 1 must be a hexadecimal string; found \"g\""},
      {"X2C", {"4865 6c6c6f"}, "Hello"},
      {"X2C", {"3732 73"}, "72s"},
      {"X2C", {"F"}, bytes({0x0F})},
      {"X2C", {""}, ""},
      {"X2C", {"1 2"}, "Error 40.25: X2C argument 1 must be a hexadecimal string; found \"1 2\""},
      {"C2X", {"72s"}, "373273"},
      {"C2X", {bytes({0x01, 0x23})}, "0123"},
      {"C2X", {""}, ""},
  });
}

// The result is as long as the longer string. Without a pad the extra bytes are copied unchanged,
// as 55 is in the second row; with pad 74 that byte becomes 55 AND 74, which is 54. When the
// second string is omitted the pad meets the whole first string: DF clears bit 20 of each byte and
// turns pQrS into PQRS.
TEST(BitFunctions, WorkBitByBit) {
  expect_rows({
      {"BITAND", {bytes({0x73}), bytes({0x27})}, bytes({0x23})},
      {"BITAND", {bytes({0x13}), bytes({0x55, 0x55})}, bytes({0x11, 0x55})},
      {"BITAND", {bytes({0x13}), bytes({0x55, 0x55}), bytes({0x74})}, bytes({0x11, 0x54})},
      {"BITAND", {"pQrS", omitted, bytes({0xDF})}, "PQRS"},
      {"BITAND", {"abc"}, "abc"},
      {"BITOR", {bytes({0x15}), bytes({0x24})}, bytes({0x35})},
      {"BITOR", {bytes({0x15}), bytes({0x24, 0x56})}, bytes({0x35, 0x56})},
      {"BITOR", {bytes({0x15}), bytes({0x24, 0x56}), bytes({0xF0})}, bytes({0x35, 0xF6})},
      {"BITOR", {bytes({0x11, 0x11}), omitted, bytes({0x4D})}, bytes({0x5D, 0x5D})},
      {"BITXOR", {bytes({0x12}), bytes({0x22})}, bytes({0x30})},
      {"BITXOR", {bytes({0x12, 0x11}), bytes({0x22})}, bytes({0x30, 0x11})},
      {"BITXOR", {bytes({0xC7, 0x11}), bytes({0x22, 0x22, 0x22}), " "}, bytes({0xE5, 0x33, 0x02})},
      {"BITXOR",
       {bytes({0x11, 0x11}), bytes({0x44, 0x44, 0x44}), bytes({0x40})},
       bytes({0x55, 0x55, 0x04})},
      {"BITAND",
       {"a", "b", "xy"},
       "Error 40.23: BITAND argument 3 must be a single character; found \"xy\""},
      {"BITOR",
       {},
       "Error 40.3: Not enough arguments in invocation of BITOR; minimum expected is 1"},
      {"BITXOR",
       {"a", "b", "c", "d"},
       "Error 40.4: Too many arguments in invocation of BITXOR; maximum expected is 3"},
  });
}

// The length keeps that many bytes or hexadecimal digits from the right, and the top bit of what
// is kept gives the sign. F081 with length 3 is 081, or 129; with length 2 it is 81, or -127; with
// length 1 it is 1. A length beyond the data adds zeros, so 81 with length 4 stays 129. The digits
// limit applies to the value, so FFFFFFFF is refused as 4294967295 but accepted as -1.
TEST(DecimalConversion, FromCodedAndHexadecimal) {
  expect_rows({
      {"C2D", {bytes({0x09})}, "9"},
      {"C2D", {bytes({0x81})}, "129"},
      {"C2D", {bytes({0xFF, 0x81})}, "65409"},
      {"C2D", {""}, "0"},
      {"C2D", {"a"}, "97"},
      {"C2D", {bytes({0x00})}, "0"},
      {"C2D", {bytes({0x81}), "1"}, "-127"},
      {"C2D", {bytes({0x81}), "2"}, "129"},
      {"C2D", {bytes({0xFF, 0x81}), "2"}, "-127"},
      {"C2D", {bytes({0xFF, 0x81}), "1"}, "-127"},
      {"C2D", {bytes({0xFF, 0x7F}), "1"}, "127"},
      {"C2D", {bytes({0xF0, 0x81}), "2"}, "-3967"},
      {"C2D", {bytes({0xF0, 0x81}), "1"}, "-127"},
      {"C2D", {bytes({0x00, 0x31}), "0"}, "0"},
      {"C2D", {bytes({0xFF, 0xFF, 0xFF, 0xFF}), "4"}, "-1"},
      {"C2D",
       {bytes({0xFF, 0xFF, 0xFF, 0xFF})},
       "Error 40.35: C2D argument 1 cannot be expressed as a whole number; found "
       "\"4294967295\""},
      {"C2D",
       {bytes({0x80, 0x00, 0x00, 0x00}), "4"},
       "Error 40.35: C2D argument 1 cannot be expressed as a whole number; found "
       "\"-2147483648\""},
      {"C2D", {"a", "-1"}, "Error 40.13: C2D argument 2 must be zero or positive; found \"-1\""},
      {"X2D", {"0E"}, "14"},
      {"X2D", {"81"}, "129"},
      {"X2D", {"F81"}, "3969"},
      {"X2D", {"FF81"}, "65409"},
      {"X2D", {"c6 f0"}, "50928"},
      {"X2D", {""}, "0"},
      {"X2D", {"81", "2"}, "-127"},
      {"X2D", {"81", "4"}, "129"},
      {"X2D", {"F081", "4"}, "-3967"},
      {"X2D", {"F081", "3"}, "129"},
      {"X2D", {"F081", "2"}, "-127"},
      {"X2D", {"F081", "1"}, "1"},
      {"X2D", {"0031", "0"}, "0"},
      {"X2D", {"F", "1"}, "-1"},
      {"X2D", {"8", "1"}, "-8"},
      {"X2D", {"FFFFFFFF", "8"}, "-1"},
      {"X2D",
       {"FFFFFFFF"},
       "Error 40.35: X2D argument 1 cannot be expressed as a whole number; found "
       "\"4294967295\""},
      {"X2D", {"8", "x"}, "Error 40.12: X2D argument 2 must be a whole number; found \"x\""},
      {"X2D", {"8 1"}, "Error 40.25: X2D argument 1 must be a hexadecimal string; found \"8 1\""},
  });
  // The same four-byte values that nine digits refuse above have ten digits, so raising the
  // setting by one is enough to accept them.
  FakeContext ten;
  ten.settings.digits = 10;
  expect_rows({{"C2D", {bytes({0xFF, 0xFF, 0xFF, 0xFF})}, "4294967295"},
               {"X2D", {"80000000", "8"}, "-2147483648"}},
              ten);
}

// With a length the result is the value modulo the width, from the right: 257 in one byte is 01,
// and -129 in one byte is 256 - 129 = 127, or 7F. A wider field is filled with the sign, so -127
// in two bytes is FF81. Without a length there is no width to hold a sign, so a negative number
// raises 40.13.
TEST(DecimalConversion, ToCodedAndHexadecimal) {
  expect_rows({
      {"D2C", {"9"}, bytes({0x09})},
      {"D2C", {"129"}, bytes({0x81})},
      {"D2C", {"129", "1"}, bytes({0x81})},
      {"D2C", {"129", "2"}, bytes({0x00, 0x81})},
      {"D2C", {"257", "1"}, bytes({0x01})},
      {"D2C", {"256"}, bytes({0x01, 0x00})},
      {"D2C", {"-127", "1"}, bytes({0x81})},
      {"D2C", {"-127", "2"}, bytes({0xFF, 0x81})},
      {"D2C", {"-129", "1"}, bytes({0x7F})},
      {"D2C", {"-255", "2"}, bytes({0xFF, 0x01})},
      {"D2C", {"-1", "4"}, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"D2C", {"12", "0"}, ""},
      {"D2C", {"0"}, bytes({0x00})},
      {"D2C", {"5.00"}, bytes({0x05})},
      {"D2X", {"9"}, "9"},
      {"D2X", {"129"}, "81"},
      {"D2X", {"129", "1"}, "1"},
      {"D2X", {"129", "2"}, "81"},
      {"D2X", {"129", "4"}, "0081"},
      {"D2X", {"257", "2"}, "01"},
      {"D2X", {"-127", "2"}, "81"},
      {"D2X", {"-127", "4"}, "FF81"},
      {"D2X", {"-16", "2"}, "F0"},
      {"D2X", {"-1", "3"}, "FFF"},
      {"D2X", {"12", "0"}, ""},
      {"D2X", {"0"}, "0"},
      {"D2X", {"255"}, "FF"},
      {"D2X", {"1E8"}, "5F5E100"},
      {"D2C", {"-1"}, "Error 40.13: D2C argument 1 must be zero or positive; found \"-1\""},
      {"D2C", {"1.5"}, "Error 40.12: D2C argument 1 must be a whole number; found \"1.5\""},
      {"D2C", {"1", "-1"}, "Error 40.13: D2C argument 2 must be zero or positive; found \"-1\""},
      {"D2C", {}, "Error 40.3: Not enough arguments in invocation of D2C; minimum expected is 1"},
      {"D2C",
       {"1", "2", "3"},
       "Error 40.4: Too many arguments in invocation of D2C; maximum expected is 2"},
      {"D2X", {"1E10"}, "Error 40.12: D2X argument 1 must be a whole number; found \"1E10\""},
      // Not a whole number either way: the exponent's range is NUM's error, not WHOLENUM's.
      {"D2X",
       {"1E1000000000"},
       "Error 40.12: D2X argument 1 must be a whole number; found \"1E1000000000\""},
      {"D2X", {"-5"}, "Error 40.13: D2X argument 1 must be zero or positive; found \"-5\""},
      {"D2X", {"x", "2"}, "Error 40.12: D2X argument 1 must be a whole number; found \"x\""},
      {"D2C", {"1", "20000000"}, too_long},
  });
  // Forty digits hold the largest value used here, 2 ** 128 - 1, which has 39. These values are
  // wider than a 64-bit integer, so the rows would catch a conversion that went through a machine
  // word.
  FakeContext wide;
  wide.settings.digits = 40;
  // 2 ** 100 and 2 ** 100 - 1.
  const std::string hex_power = "10000000000000000000000000";       // 1 and 25 zeros
  // Only the top bit of 128 is set. Read with a length of 32 digits, that makes the value -(2 **
  // 127).
  const std::string hex_sign = "80000000000000000000000000000000";  // 8 and 31 zeros
  // The D2C row works out 2 ** 112 - 2 ** 100, since fourteen bytes are 112 bits. That leaves
  // twelve one-bits followed by a hundred zeros: FF, F0 and twelve zero bytes.
  expect_rows({{"D2X", {"1267650600228229401496703205376"}, hex_power},
               {"D2X", {"1267650600228229401496703205375"}, std::string(25, 'F')},
               {"X2D", {hex_power}, "1267650600228229401496703205376"},
               // 2 ** 128 - 1, and -(2 ** 127) as two's complement.
               {"C2D", {std::string(16, '\xFF')}, "340282366920938463463374607431768211455"},
               {"X2D", {hex_sign, "32"}, "-170141183460469231731687303715884105728"},
               {"C2D", {std::string(16, '\xFF'), "16"}, "-1"},
               {"D2C",
                {"-1267650600228229401496703205376", "14"},
                std::string(1, '\xFF') + std::string(1, '\xF0') + std::string(12, '\0')}},
              wide);
}

TEST(Conversions, OfLongStringsTakeLinearTime) {
  // Shared by the calls below so that the limit at the end covers their work together.
  FakeContext context;
  // Sixteen million is just under the default string limit of 16777216, so the result is near the
  // longest that can be made. Nearly all of it is sign fill, as -1 needs only one byte.
  const std::string ones = call(context, "D2C", {"-1", "16000000"});
  std::string expected;
  expected.assign(16'000'000, '\xFF');
  EXPECT_EQ(ones, expected);
  // Four million bytes become eight million digits, and the next call turns them back, so the two
  // conversions check each other at a length where a literal could not be written out.
  const std::string hex = call(context, "C2X", {std::string(4'000'000, 'A')});
  EXPECT_EQ(hex.size(), 8'000'000u);
  EXPECT_EQ(call(context, "X2C", {hex}), std::string(4'000'000, 'A'));
  // One hexadecimal digit makes four bits, so two million digits give eight million ones; the line
  // below goes the other way with the same sizes.
  EXPECT_EQ(call(context, "X2B", {std::string(2'000'000, 'F')}), std::string(8'000'000, '1'));
  EXPECT_EQ(call(context, "B2X", {std::string(8'000'000, '1')}), std::string(2'000'000, 'F'));
  // A value no DIGITS could hold is refused without its digits being worked out: the
  // message shows the argument.
  const std::string long_string(1'000'000, '\xFF');
  // The short refusals show the decimal value, as in "4294967295". Here the argument itself is
  // shown, cut to 50 characters, with the dots placed after the closing quote.
  EXPECT_EQ(call(context, "C2D", {long_string}),
            "Error 40.35: C2D argument 1 cannot be expressed as a whole number; found \"" +
                std::string(50, '\xFF') + "\"...");
  // The six calls read and write about 61 million characters, so the bound allows roughly three
  // units for each. One quadratic pass over the million-byte string alone would cost about 10 **
  // 12.
  EXPECT_LT(context.work, 200'000'000u);
}

// The limit is on the result, not on the arguments: ABS of -123 has a four-character argument and
// passes, while MAX of 1234 and 1 is refused for the four characters it would return.
TEST(Results, AreHeldToTheStringLimit) {
  FakeContext context;
  // The lowered limit also appears in the message, which shows that the text takes its number from
  // the context and is not fixed at 16777216.
  context.limits_value.string_length = 3;
  const std::string refused =
      "Error 5.1: System resources exhausted: a string over 3 characters (--max-string)";
  // Most of the refused rows give exactly four characters, one over the limit: X2D of 3E8 is 1000,
  // and C2X of ab is 6162. D2X of 65536 gives 10000 and C2D of the bytes 27 10 gives 10000, five
  // each.
  expect_rows(
      {
          {"ABS", {"-123"}, "123"},
          {"ABS", {"-1234"}, refused},
          {"MAX", {"1234", "1"}, refused},
          {"SIGN", {"-5"}, "-1"},
          {"TRUNC", {"1234"}, refused},
          {"FORMAT", {"1", "4"}, refused},
          {"X2C", {"41424344"}, refused},
          {"B2X", {"1111000011110000"}, refused},
          {"C2X", {"ab"}, refused},
          {"BITAND", {"abcd"}, refused},
          {"D2X", {"65536"}, refused},
          {"D2C", {"1", "4"}, refused},
          {"C2D", {bytes({0x27, 0x10})}, refused},
          {"X2D", {"3E8"}, refused},
      },
      context);
}

TEST(CheckArgs, ErrorNumberArguments) {
  // Runs the argument check alone. ERRORTEXT is only the name put into the messages; no built-in
  // is looked up or called, so the test depends on the r0_90 item and nothing else.
  const auto check = [](const std::string &value) {
    FakeContext context;
    const std::vector<ArgumentView> views{ArgumentView(value)};
    BuiltinCall builtin("ERRORTEXT", views, context);
    try {
      builtin.check("r0_90");
      // The std::string is spelled out because the lambda's return type is deduced, and both
      // returns must have the same type; a bare "ok" would be a const char * and would not
      // compile.
      return std::string("ok");
    } catch (const RexxError &error) {
      return "Error " + error.number() + ": " + error.message();
    }
  };
  // The part of the message that the failing cases share; each adds the quoted value that was
  // found.
  const std::string range =
      "Error 40.17: ERRORTEXT argument 1 must have an integer part in the "
      "range 0:90 and a decimal part no larger than .9; found ";
  EXPECT_EQ(check("40"), "ok");
  EXPECT_EQ(check("40.9"), "ok");
  EXPECT_EQ(check(" 90 "), "ok");
  EXPECT_EQ(check("0"), "ok");
  EXPECT_EQ(check("91"), range + "\"91\"");
  // One decimal digit is the most allowed, so 40.9 passes above and 5.95 fails although its
  // integer part is in range.
  EXPECT_EQ(check("5.95"), range + "\"5.95\"");
  EXPECT_EQ(check("-1"), range + "\"-1\"");
  EXPECT_EQ(check("1E+20"), range + "\"1E+20\"");
  // Being a number is checked before the range: abc gives 40.11, whereas 1E+20 is a number and so
  // gets the range error 40.17.
  EXPECT_EQ(check("abc"), "Error 40.11: ERRORTEXT argument 1 must be a number; found \"abc\"");
}

// Each row's checklist is read when the row is made: every item must come out as its text
// says, the types by the standard's names and anything else as an option's letters.
ombrix::rexx::ArgumentType type_named(std::string_view name) {
  using ombrix::rexx::ArgumentType;
  // Names are compared whole, because several begin alike: WHOLE, WHOLE>=0 and WHOLENUM are three
  // different types. ACEFILNOR looks like an option's letters but has its own type, since a trace
  // setting may also start with question marks.
  const std::vector<std::pair<std::string_view, ArgumentType>> names{
      {"ANY", ArgumentType::any},
      {"NUM", ArgumentType::number},
      {"WHOLE", ArgumentType::whole},
      {"WHOLE>=0", ArgumentType::whole_not_negative},
      {"WHOLE>0", ArgumentType::whole_positive},
      {"WHOLENUM", ArgumentType::whole_number},
      {"WHOLENUM>=0", ArgumentType::whole_number_not_negative},
      {"0_90", ArgumentType::error_number},
      {"PAD", ArgumentType::pad},
      {"HEX", ArgumentType::hex},
      {"BIN", ArgumentType::binary},
      {"SYM", ArgumentType::symbol},
      {"STREAM", ArgumentType::stream},
      {"ACEFILNOR", ArgumentType::trace_setting},
  };
  for (const auto &[known, type] : names) {
    if (known == name) return type;
  }
  // Text outside the table, such as LTB, is the list of letters an option may start with.
  return ArgumentType::option;
}

TEST(CheckArgs, EveryRowsChecklistIsReadAsWritten) {
  // The braced list needs its five elements to have one common type, so a table added here must be
  // returned as the same type as the others.
  for (const auto &table : {ombrix::rexx::string_builtins(), ombrix::rexx::number_builtins(),
                            ombrix::rexx::datetime_builtins(), ombrix::rexx::stream_builtins(),
                            ombrix::rexx::state_builtins()}) {
    for (const BuiltinRow &row : table) {
      SCOPED_TRACE(std::string(row.name) + " \"" + std::string(row.checklist) + "\"");
      const ombrix::rexx::Checklist &items = row.items;
      EXPECT_EQ(items.by_handler, row.checklist == "*");
      // A lone star means that the handler makes its own check, so there are no items to compare;
      // the flag has already been tested on the line before.
      if (row.checklist == "*") continue;
      std::vector<std::string_view> words;
      // Splits at single blanks, independently of the parser being tested. When no blank is left,
      // substr(0, npos) takes the whole remainder and rest is set empty, which ends the loop. An
      // empty checklist gives no words and so must have zero positions.
      for (std::string_view rest = row.checklist; !rest.empty();) {
        const std::size_t blank = rest.find(' ');
        words.push_back(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      }
      // ASSERT, because the loop below indexes the parsed items by the number of words and must
      // not run if the two counts differ.
      ASSERT_EQ(items.positions, words.size());
      std::size_t required = 0;
      for (std::size_t i = 0; i < words.size(); ++i) {
        // Ends as the one-based position of the last required item, which is the minimum number of
        // arguments: 'rANY rANY oPAD' gives 2.
        if (words[i].front() == 'r') required = i + 1;
        // The first letter only says required or optional, so it is dropped before the type is
        // looked up and before the stored text is compared on the next line.
        EXPECT_EQ(items.items[i].type, type_named(words[i].substr(1))) << words[i];
        EXPECT_EQ(items.items[i].text, words[i].substr(1));
      }
      EXPECT_EQ(items.required, required);
    }
  }
}

// The check of each type, through a checklist read while running as the handlers' own are.
std::string checked(std::string_view checklist, const Arguments &arguments) {
  FakeContext context;
  std::vector<ArgumentView> views;
  for (const auto &argument : arguments) {
    views.push_back(argument ? ArgumentView(*argument) : ArgumentView());
  }
  // F is a made-up name that appears only in the messages; no row of that name is needed because
  // the checklist is passed in directly.
  BuiltinCall builtin("F", views, context);
  try {
    builtin.check(checklist);
    return "ok";
  } catch (const RexxError &error) {
    return "Error " + error.number() + ": " + error.message();
  }
}

TEST(CheckArgs, EachTypeRaisesItsError) {
  // The length is given because the string holds a NUL; built from the literal alone it would end
  // after the a and be a different name.
  const std::string nul_name("a\0b", 3);
  const std::vector<std::tuple<std::string_view, Arguments, std::string>> cases{
      {"rANY rANY",
       {"a"},
       "Error 40.3: Not enough arguments in invocation of F; minimum "
       "expected is 2"},
      {"rANY oPAD",
       {"a", " ", "c"},
       "Error 40.4: Too many arguments in invocation of F; "
       "maximum expected is 2"},
      {"rANY rANY oPAD",
       {std::nullopt, "b"},
       "Error 40.5: Missing argument in invocation of "
       "F; argument 1 is required"},
      {"oANY oPAD", {std::nullopt, "b"}, "ok"},
      {"rNUM", {"a"}, "Error 40.11: F argument 1 must be a number; found \"a\""},
      {"rNUM",
       {"1E999999999999"},
       "Error 40.9: F argument 1 exponent exceeds 9 digits; found \"1E999999999999\""},
      {"rNUM", {" 1.5 "}, "ok"},
      {"rWHOLE", {"1.5"}, "Error 40.12: F argument 1 must be a whole number; found \"1.5\""},
      {"rWHOLE", {"-7"}, "ok"},
      {"rWHOLE>=0", {"-1"}, "Error 40.13: F argument 1 must be zero or positive; found \"-1\""},
      {"rWHOLE>=0", {"0"}, "ok"},
      {"rWHOLE>0", {"0"}, "Error 40.14: F argument 1 must be positive; found \"0\""},
      {"rWHOLE>0",
       {"1000000000"},
       "Error 40.12: F argument 1 must be a whole number; found \"1000000000\""},
      {"rWHOLENUM", {"x"}, "Error 40.12: F argument 1 must be a whole number; found \"x\""},
      {"rWHOLENUM",
       {"1E999999999999"},
       "Error 40.12: F argument 1 must be a whole number; found \"1E999999999999\""},
      {"rWHOLENUM", {"-12"}, "ok"},
      {"rWHOLENUM>=0", {"-1"}, "Error 40.13: F argument 1 must be zero or positive; found \"-1\""},
      {"r0_90",
       {"91"},
       "Error 40.17: F argument 1 must have an integer part in the range "
       "0:90 and a decimal part no larger than .9; found \"91\""},
      {"rPAD", {"ab"}, "Error 40.23: F argument 1 must be a single character; found \"ab\""},
      {"oANY oPAD",
       {"a", ""},
       "Error 40.23: F argument 2 must be a single character; found "
       "\"\""},
      {"rHEX", {"1G"}, "Error 40.25: F argument 1 must be a hexadecimal string; found \"1G\""},
      {"rBIN", {"102"}, "Error 40.24: F argument 1 must be a binary string; found \"102\""},
      {"rSYM", {"a+b"}, "Error 40.26: F argument 1 must be a valid symbol; found \"a+b\""},
      {"rSTREAM",
       {nul_name},
       "Error 40.27: F argument 1 must be a valid stream name; found \"" + nul_name + "\""},
      {"rACEFILNOR",
       {"??x"},
       "Error 40.28: F argument 1, option must start with one of "
       "\"ACEFILNOR\"; found \"x\""},
      {"rACEFILNOR",
       {"??"},
       "Error 40.28: F argument 1, option must start with one of "
       "\"ACEFILNOR\"; found \"\""},
      {"rACEFILNOR", {"?r"}, "ok"},
      {"rANY oLTB", {"a", ""}, "Error 40.21: F argument 2 must not be null"},
      {"rANY oLTB",
       {"a", "x"},
       "Error 40.28: F argument 2, option must start with one of "
       "\"LTB\"; found \"x\""},
      {"rANY oLTB", {"a", "trailing"}, "ok"},
  };
  for (const auto &[checklist, arguments, expected] : cases) {
    // The checklist labels a failure, as several cases use the same one; the expected message
    // tells them apart.
    EXPECT_EQ(checked(checklist, arguments), expected) << checklist;
  }
}

// A handler reads a whole-number argument as the check read it, at the built-ins' nine digits.
TEST(CheckArgs, WholeNumbersAreReadOnce) {
  // The forms differ but the values are plain integers: blanks, a plus sign, trailing decimals of
  // zero and an exponent are all read through. Leading zeros do not use up the nine digits, so the
  // ten characters 0000000001 are accepted as 1.
  const std::vector<std::pair<std::string, long long>> cases{
      {"7", 7},  {"999999999", 999999999}, {" 12 ", 12}, {"+3", 3},  {"-4", -4},
      {"-0", 0}, {"0000000001", 1},        {"1E2", 100}, {"5.0", 5}, {"000", 0},
  };
  for (const auto &[text, value] : cases) {
    FakeContext context;
    // The value under test is the second argument, behind a filler that ANY accepts, so the test
    // also shows that whole() finds the right position.
    const std::vector<ArgumentView> views{ArgumentView("x"), ArgumentView(text)};
    BuiltinCall builtin("F", views, context);
    builtin.check("rANY rWHOLE");
    // Positions count from one, as in the messages, so 2 is the element at index 1 of views.
    EXPECT_EQ(builtin.whole(2), value) << text;
  }
}

// A checklist not of the standard's form is refused; in a row's constexpr table it would not
// compile.
TEST(CheckArgs, MalformedChecklistsAreRefused) {
  // The cases in turn: a first letter other than r or o, a required item after an optional one, a
  // doubled, trailing and leading blank, no type after the r, an unknown bound, lower case, and
  // seven items, which is more than a checklist takes.
  for (const std::string_view text : {"rANY xPAD", "oANY rPAD", "rANY  rANY", "rANY ", " rANY", "r",
                                      "rWHOLE>1", "rpad", "rANY rANY rANY rANY rANY rANY rANY"}) {
    // Here the text is a run-time value, so the constructor's refusal arrives as an exception that
    // can be tested.
    EXPECT_THROW(ombrix::rexx::Checklist{text}, std::invalid_argument) << text;
  }
  // Empty text is well formed and describes a built-in that takes no arguments, unlike the lone
  // "r" above.
  EXPECT_EQ(ombrix::rexx::Checklist("").positions, 0U);
}

}  // namespace
}  // namespace qalpik_test
