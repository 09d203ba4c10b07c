// REXX arithmetic as the standard's ArithOp defines it: every operator and comparison at
// several NUMERIC DIGITS, both forms and FUZZ, LOSTDIGITS, the errors with their inserts, the
// reading and writing of numbers, and the path through machine integers checked against the
// general one on random operands. Where a result is not obvious a comment works it out.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ombrix.hpp"
#include "rexx/error.hpp"
#include "rexx/limits.hpp"
#include "rexx/numbers.hpp"

namespace qalpik_test {
namespace {

using ombrix::rexx::ArithmeticContext;
using ombrix::rexx::Number;
using ombrix::rexx::NumberSyntax;
using ombrix::rexx::NumericForm;
using ombrix::rexx::NumericSettings;
using ombrix::rexx::Operation;
using ombrix::rexx::RexxError;

constexpr auto add = Operation::add;
constexpr auto subtract = Operation::subtract;
constexpr auto multiply = Operation::multiply;
constexpr auto divide = Operation::divide;
constexpr auto integer_divide = Operation::integer_divide;
constexpr auto remainder = Operation::remainder;
constexpr auto power = Operation::power;

Number number(const std::string &text, NumericForm form = NumericForm::scientific) {
  Number n;
  EXPECT_EQ(ombrix::rexx::parse_number(text, n, form), NumberSyntax::number) << text;
  return n;
}

ArithmeticContext context_at(int digits, NumericForm form = NumericForm::scientific, int fuzz = 0) {
  ArithmeticContext context;
  context.settings.digits = digits;
  context.settings.form = form;
  context.settings.fuzz = fuzz;
  return context;
}

// The result as the interpreter shows it, or "Error 42.1: message".
std::string outcome(Operation op, const std::string &left, const std::string &right,
                    const ArithmeticContext &context) {
  try {
    const Number result = ombrix::rexx::compute(op, number(left, context.settings.form),
                                                number(right, context.settings.form), context);
    return ombrix::rexx::format(result, context.settings);
  } catch (const RexxError &error) {
    return "Error " + error.number() + ": " + error.message();
  }
}

struct Row {
  std::string left;
  Operation op;
  std::string right;
  std::string expected;
};

void expect_rows(const std::vector<Row> &rows, const ArithmeticContext &context) {
  for (const Row &row : rows) {
    EXPECT_EQ(outcome(row.op, row.left, row.right, context), row.expected)
        << row.left << " op" << static_cast<int>(row.op) << " " << row.right;
  }
}

TEST(Addition, AtNineDigits) {
  expect_rows(
      {
          {"12", add, "7.00", "19.00"},
          {"1.3", subtract, "1.07", "0.23"},
          {"1.3", subtract, "2.07", "-0.77"},
          {"1.10", add, "1", "2.10"},
          {"0.5", add, "0.5", "1.0"},
          {"1.0", subtract, "1.0", "0"},
          {" -5 ", add, "+ 3", "-2"},
          {"1E-5", add, "1E-5", "0.00002"},
          // A zero operand leaves the other as it stands.
          {"0.00", add, "1", "1"},
          {"1.50", add, "0", "1.50"},
          {"0", subtract, "1.50", "-1.50"},
          {"1E9", add, "0", "1E+9"},
          {"1E8", add, "0", "100000000"},
          // Rounded from the operands' leading digit: 999999998 is rounded to nine digits
          // counted from 10^9.
          {"1e9", subtract, "2", "1.00000000E+9"},
          {"1000000000", subtract, "999999999", "0"},
          // The difference 5 is all beyond the nine digits kept; AddSubComp gives zero
          // whatever the digit dropped (it rounds only when a digit is kept).
          {"1000000000", subtract, "999999995", "0"},
          {"100000000.5", subtract, "0.5", "100000000"},
          {"999999999", add, "1", "1.00000000E+9"},
          // 9999999995 at ten digits rounds up, and the carry is one digit too many.
          {"999999999", add, "0.5", "1.00000000E+9"},
          {"999999999", add, "0.4", "999999999"},
          {"123456789", add, "0.5", "123456790"},
          // Operands keep a tenth digit: the sum 0.2469135788 rounds to 0.246913579.
          {"0.1234567894", add, "0.1234567894", "0.246913579"},
          {"1234567895", add, "0", "1.23456790E+9"},
          // 0.51 aligned on ten digits from 10^8 is 0.5: 99999999.5 rounds up.
          {"100000000", subtract, "0.51", "100000000"},
          // 1000000000 - 999999999 in tenths: 1, beyond the nine digits kept.
          {"100000000", subtract, "99999999.9", "0"},
          {"1E20", add, "1", "1.00000000E+20"},
          {"-1E20", subtract, "-1E20", "0"},
          {"1e-7", add, "0", "1E-7"},
          {"1e-6", add, "0", "0.000001"},
          {"0.0000012", add, "0", "0.0000012"},
          {"0.00000012", add, "0", "1.2E-7"},
          {"-7", subtract, "-7.5", "0.5"},
      },
      context_at(9));
}

TEST(Multiplication, AtNineDigits) {
  expect_rows(
      {
          {"1.20", multiply, "3", "3.60"},
          {"7", multiply, "0.1", "0.7"},
          {"0.9", multiply, "0.8", "0.72"},
          {"-2", multiply, "3", "-6"},
          {"-2", multiply, "-3", "6"},
          {"0.00", multiply, "5", "0"},
          {"1E9", multiply, "10", "1.0E+10"},
          {"123456789", multiply, "9", "1.11111110E+9"},
          // 152415787.50190521 rounded.
          {"12345.6789", multiply, "12345.6789", "152415788"},
          {"0.0001", multiply, "0.0001", "1E-8"},
          // The guard digit: 1.000000005 * 3 is 3.000000015, rounded half up.
          {"1.000000005", multiply, "3", "3.00000002"},
          {"1E9", multiply, "1E9", "1E+18"},
      },
      context_at(9));
}

TEST(Division, AtNineDigits) {
  expect_rows(
      {
          {"1", divide, "3", "0.333333333"},
          {"2", divide, "3", "0.666666667"},
          {"5", divide, "2", "2.5"},
          {"1", divide, "10", "0.1"},
          {"12", divide, "12", "1"},
          {"8.0", divide, "2", "4"},
          {"1", divide, "4", "0.25"},
          {"-7", divide, "2", "-3.5"},
          {"1000", divide, "1", "1000"},
          {"1", divide, "7", "0.142857143"},
          {"100000000", divide, "7", "14285714.3"},
          // 1.000000001000000001E-9, rounded and without its zeros.
          {"1", divide, "999999999", "1E-9"},
          {"1.20E+10", divide, "1", "1.2E+10"},
          {"0", divide, "5", "0"},
          {"2.40", divide, "2", "1.2"},
      },
      context_at(9));
}

TEST(IntegerDivision, AtNineDigits) {
  expect_rows(
      {
          {"2", integer_divide, "3", "0"},
          {"10", integer_divide, "3", "3"},
          {"-10", integer_divide, "3", "-3"},
          {"10", integer_divide, "0.3", "33"},
          {"7.9", integer_divide, "1", "7"},
          {"1E8", integer_divide, "3", "33333333"},
          {"1000000005", integer_divide, "5", "200000001"},
          {"999999999", integer_divide, "1", "999999999"},
          {"0.5", integer_divide, "1", "0"},
          {"2.1", remainder, "3", "2.1"},
          {"-10", remainder, "3", "-1"},
          {"10", remainder, "-3", "1"},
          {"10.2", remainder, "1", "0.2"},
          {"10", remainder, "0.3", "0.1"},
          {"3.6", remainder, "1.3", "1.0"},
          {"5", remainder, "3.0", "2.0"},
          {"6", remainder, "3.0", "0"},
          {"1E-9", remainder, "1", "1E-9"},
          {"1000000005", remainder, "10", "5"},
          {"999999999.9", remainder, "1", "0.9"},
          // The quotient 333333333 fits in nine digits.
          {"1E9", remainder, "3", "1"},
          // The remainder is that of the operands, without the zeros the division appends
          // to the dividend to make it larger than the divisor.
          {"1", remainder, "2", "1"},
          {"15", remainder, "20", "15"},
      },
      context_at(9));
}

TEST(Power, AtNineDigits) {
  expect_rows(
      {
          {"2", power, "3", "8"},
          {"2", power, "-3", "0.125"},
          {"2", power, "-1", "0.5"},
          // 2.89, 8.3521, 69.75757441 at eleven digits, then rounded to nine.
          {"1.7", power, "8", "69.7575744"},
          {"2.50", power, "2", "6.25"},
          {"-2", power, "3", "-8"},
          {"-2", power, "2", "4"},
          {"0", power, "0", "1"},
          {"0.5", power, "0", "1"},
          {"0", power, "3", "0"},
          {"4", power, "1.0", "4"},
          {"10", power, "9", "1E+9"},
          {"2.0", power, "2", "4"},
          {"1.10", power, "2", "1.21"},
          {"10.0", power, "3", "1000"},
          // 1/9 at eleven digits, 0.11111111111, then nine.
          {"3", power, "-2", "0.111111111"},
          {"1.1", power, "999999999", "1.30867666E+41392685"},
          {"0.9", power, "999999999", "3.05550054E-45757491"},
          {"2", power, "999999999", "2.306488E+301029995"},
          {"10", power, "999999999", "1E+999999999"},
          {"1", power, "999999999", "1"},
          {"-1", power, "999999999", "-1"},
      },
      context_at(9));
}

TEST(Errors, HaveTheStandardMessages) {
  const std::string overflow = "; exponent of result requires more than 9 digits";
  expect_rows(
      {
          {"1E999999999", multiply, "10",
           "Error 42.1: Arithmetic overflow detected at \"1E+999999999 * 10\"" + overflow},
          {"9E999999999", add, "9E999999999",
           "Error 42.1: Arithmetic overflow detected at \"9E+999999999 + 9E+999999999\"" +
               overflow},
          {"1E-999999999", divide, "10",
           "Error 42.2: Arithmetic underflow detected at \"1E-999999999 / 10\"" + overflow},
          {"11", power, "999999999",
           "Error 42.1: Arithmetic overflow detected at \"11 ** 999999999\"" + overflow},
          {"0.01", power, "999999999",
           "Error 42.2: Arithmetic underflow detected at \"0.01 ** 999999999\"" + overflow},
          // x ** -n is 1 / x ** n: the product's overflow is the result's underflow.
          {"11", power, "-999999999",
           "Error 42.2: Arithmetic underflow detected at \"11 ** -999999999\"" + overflow},
          {"0.01", power, "-999999999",
           "Error 42.1: Arithmetic overflow detected at \"0.01 ** -999999999\"" + overflow},
          {"1", divide, "0", "Error 42.3: Arithmetic overflow; divisor must not be zero"},
          {"1", integer_divide, "0.0", "Error 42.3: Arithmetic overflow; divisor must not be zero"},
          {"0", remainder, "0", "Error 42.3: Arithmetic overflow; divisor must not be zero"},
          {"0", power, "-1", "Error 42.3: Arithmetic overflow; divisor must not be zero"},
          {"2", power, "0.5",
           "Error 26.8: Operand to right of the power operator (\"**\") must be a whole number; "
           "found \"0.5\""},
          {"2", power, "1E10",
           "Error 26.8: Operand to right of the power operator (\"**\") must be a whole number; "
           "found \"1E+10\""},
          {"1E10", integer_divide, "3",
           "Error 26.11: Result of 1E+10 % 3 operation would need exponential notation at "
           "current NUMERIC DIGITS 9"},
          // The quotient 1000000000 has ten digits.
          {"1E9", integer_divide, "1",
           "Error 26.11: Result of 1E+9 % 1 operation would need exponential notation at "
           "current NUMERIC DIGITS 9"},
          {"1E10", remainder, "3",
           "Error 26.12: Result of % operation used for 1E+10 // 3 operation would need "
           "exponential notation at current NUMERIC DIGITS 9"},
      },
      context_at(9));
}

TEST(Digits, One) {
  expect_rows(
      {
          {"1", add, "1", "2"},
          {"5", add, "5", "1E+1"},
          {"9", add, "0", "9"},
          {"12", add, "0", "1E+1"},
          {"15", add, "0", "2E+1"},
          {"0.5", add, "0.5", "1"},
          {"2", multiply, "3", "6"},
          {"3", multiply, "4", "1E+1"},
          {"1", divide, "3", "0.3"},
          {"2", divide, "3", "0.7"},
          // 81 at three digits, then one.
          {"9", power, "2", "8E+1"},
          {"7", integer_divide, "2", "3"},
          {"7", remainder, "2", "1"},
          {"10", integer_divide, "3", "3"},
          {"30", integer_divide, "2",
           "Error 26.11: Result of 30 % 2 operation would need exponential notation at current "
           "NUMERIC DIGITS 1"},
      },
      context_at(1));
}

TEST(Digits, Twenty) {
  expect_rows(
      {
          {"1", divide, "3", "0.33333333333333333333"},
          {"2", divide, "3", "0.66666666666666666667"},
          {"2", power, "64", "18446744073709551616"},
          {"2", power, "70", "1.1805916207174113034E+21"},
          {"99999999999999999999", add, "1", "1.0000000000000000000E+20"},
          {"12345678901234567890", multiply, "10", "1.2345678901234567890E+20"},
          {"123456789012345678901", add, "0", "1.2345678901234567890E+20"},
          {"0.1", add, "0.2", "0.3"},
          {"18446744073709551616", integer_divide, "7", "2635249153387078802"},
          {"18446744073709551616", remainder, "7", "2"},
      },
      context_at(20));
}

TEST(Digits, Fifty) {
  expect_rows(
      {
          {"1", divide, "7", "0.14285714285714285714285714285714285714285714285714"},
          {"2", power, "100", "1267650600228229401496703205376"},
          {"2", power, "200", "1.6069380442589902755419620923411626025222029937828E+60"},
          {"1E49", add, "1", "1" + std::string(48, '0') + "1"},
          {"1E50", add, "1", "1." + std::string(49, '0') + "E+50"},
      },
      context_at(50));
}

std::string repeated(const std::string &part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

std::string decimal_of(unsigned base, unsigned exponent) {
  // base ** exponent in decimal, by schoolbook multiplication of a digit array.
  std::vector<int> digits{1};
  for (unsigned i = 0; i < exponent; ++i) {
    int carry = 0;
    for (int &d : digits) {
      const int t = d * static_cast<int>(base) + carry;
      d = t % 10;
      carry = t / 10;
    }
    while (carry > 0) {
      digits.push_back(carry % 10);
      carry /= 10;
    }
  }
  std::string text;
  for (auto d = digits.rbegin(); d != digits.rend(); ++d) text += static_cast<char>('0' + *d);
  return text;
}

TEST(Digits, Thousand) {
  const std::string nines(500, '9');
  expect_rows(
      {
          {"1", divide, "3", "0." + std::string(1000, '3')},
          {"2", divide, "3", "0." + std::string(999, '6') + "7"},
          // 1/7's digits repeat 142857; the 1001st is 5.
          {"1", divide, "7", "0." + repeated("142857", 166) + "1429"},
          {"1E999", add, "1", "1" + std::string(998, '0') + "1"},
          {"1E1000", add, "1", "1." + std::string(999, '0') + "E+1000"},
          // (10^500 - 1)^2 = 10^1000 - 2 * 10^500 + 1.
          {nines, multiply, nines, std::string(499, '9') + "8" + std::string(499, '0') + "1"},
          {"7", power, "1000", decimal_of(7, 1000)},
          {std::string(999, '9'), integer_divide, "3", std::string(999, '3')},
          // 10^6 leaves 1 over 7, so 10^999 leaves what 10^3 does.
          {"1" + std::string(999, '0'), remainder, "7", "6"},
      },
      context_at(1000));
}

TEST(Engineering, ShowsExponentsInThrees) {
  const auto context = context_at(9, NumericForm::engineering);
  expect_rows(
      {
          {"1E+4", add, "0", "10000"},
          {"1E+10", add, "0", "10E+9"},
          {"1.2E+10", add, "0", "12E+9"},
          {"1.23456E+11", multiply, "1", "123.456E+9"},
          {"1E-7", add, "0", "100E-9"},
          {"1.5E-7", add, "0", "150E-9"},
          {"0.000001", add, "0", "0.000001"},
          {"1E+999999999", add, "0", "1E+999999999"},
          // Shown as 10E+999999999, in range as engineering notation has it.
          {"1E999999999", multiply, "10", "10E+999999999"},
          {"10E999999999", add, "0", "10E+999999999"},
          {"1E-999999999", divide, "10",
           "Error 42.2: Arithmetic underflow detected at \"1E-999999999 / 10\"; exponent of "
           "result requires more than 9 digits"},
          {"2", power, "40", "1.09951163E+12"},
          {"2", power, "-40", "909.494702E-15"},
      },
      context);
}

TEST(Comparison, IsTheSignOfTheDifference) {
  struct CompareRow {
    std::string left;
    std::string right;
    int fuzz;
    int expected;
  };
  const std::vector<CompareRow> rows = {
      {"1", "5", 0, -1},
      {"5", "1", 0, 1},
      {"1", "1.000", 0, 0},
      {" 1 ", "+1", 0, 0},
      {"-1", "1", 0, -1},
      {"1", "-1", 0, 1},
      {"0", "-0.0", 0, 0},
      {"1E-9", "0", 0, 1},
      {"-1E-999999999", "0", 0, -1},
      {"9E999999999", "-9E999999999", 0, 1},
      {"1", "1.00000001", 0, -1},
      // At DIGITS 9 the difference is zero: the operands' ten digits cancel.
      {"1000000000", "999999999", 0, 0},
      // The tenth digit is only a guard digit.
      {"1234567890", "1234567891", 0, 0},
      // FUZZ 1 compares at eight digits.
      {"1", "1.00000001", 1, 0},
      {"1", "1.0000001", 1, -1},
      {"100", "101", 2, -1},
      {"100", "100.5", 2, -1},
      // FUZZ 7: two digits, 10 and 10.
      {"100", "101", 7, 0},
      {"100", "100.5", 7, 0},
      {"100", "110", 7, -1},
      {"1E+5", "100001", 5, 0},
  };
  for (const CompareRow &row : rows) {
    const auto context = context_at(9, NumericForm::scientific, row.fuzz);
    EXPECT_EQ(ombrix::rexx::compare(number(row.left), number(row.right), context), row.expected)
        << row.left << " vs " << row.right << " fuzz " << row.fuzz;
    EXPECT_EQ(ombrix::rexx::compare(number(row.right), number(row.left), context), -row.expected)
        << row.right << " vs " << row.left << " fuzz " << row.fuzz;
  }
}

struct LostDigits {
  std::vector<std::string> operands;
  static void record(void *data, const Number &operand) {
    static_cast<LostDigits *>(data)->operands.push_back(
        ombrix::rexx::format(operand, NumericSettings{20, 0, NumericForm::scientific}));
  }
};

TEST(LostDigitsCondition, IsRaisedForEachOperandWithMoreSignificantDigits) {
  struct LostRow {
    std::string left;
    Operation op;
    std::string right;
    std::vector<std::string> lost;
  };
  const std::vector<LostRow> rows = {
      {"1234567891", add, "0", {"1234567891"}},
      {"1", multiply, "1.234567891", {"1.234567891"}},
      {"1234567891", subtract, "9876543219", {"1234567891", "9876543219"}},
      {"1.000000000", add, "1", {}},  // only zeros past nine digits
      {"123456789", add, "1", {}},
      {"1234567890000", divide, "1", {}},
      {"2", power, "1.0000000000", {}},
      {"1.0000000001", power, "2", {"1.0000000001"}},
  };
  for (const LostRow &row : rows) {
    LostDigits seen;
    auto context = context_at(9);
    context.lost_digits = LostDigits::record;
    context.data = &seen;
    (void)ombrix::rexx::compute(row.op, number(row.left), number(row.right), context);
    EXPECT_EQ(seen.operands, row.lost) << row.left << " " << row.right;
  }
  LostDigits seen;
  auto context = context_at(9);
  context.lost_digits = LostDigits::record;
  context.data = &seen;
  (void)ombrix::rexx::compare(number("1.0000000001"), number("1"), context);
  EXPECT_EQ(seen.operands, std::vector<std::string>{"1.0000000001"});
}

TEST(LostDigitsCondition, MayStopTheOperation) {
  auto context = context_at(9);
  context.lost_digits = [](void *, const Number &) { throw RexxError(4, 0); };
  EXPECT_THROW((void)ombrix::rexx::compute(add, number("12345678901"), number("1"), context),
               RexxError);
}

TEST(ParseNumber, TakesWhatDatatypeTakes) {
  struct ParseRow {
    std::string text;
    NumberSyntax syntax;
    std::string shown{};  // formatted at DIGITS 9, when a number
  };
  using enum NumberSyntax;
  const std::vector<ParseRow> rows = {
      {"12", number, "12"},
      {" -1.5E+3 ", number, "-1500"},
      {"- 7", number, "-7"},
      {"+.5", number, "0.5"},
      {"5.", number, "5"},
      {"\t1\t", number, "1"},
      {"007.50", number, "7.50"},
      {"1e-3", number, "0.001"},
      {"-0", number, "0"},
      {"0.000", number, "0"},
      {"1E+00000000000000000000001", number, "10"},
      {"1E999999999", number, "1E+999999999"},
      {"12E999999998", number, "1.2E+999999999"},
      {"1E-999999999", number, "1E-999999999"},
      // The range check takes the exponent of the integer part, as DATATYPE's does.
      {"0.001E-999999999", number, "1E-1000000002"},
      {"1E1000000000", exponent_out_of_range},
      {"123E999999998", exponent_out_of_range},
      {"1E-1000000000", exponent_out_of_range},
      {"0E1000000000", exponent_out_of_range},
      {"1E99999999999999999999999", exponent_out_of_range},
      {"", not_a_number},
      {"  ", not_a_number},
      {".", not_a_number},
      {"-", not_a_number},
      {"1E", not_a_number},
      {"1E+", not_a_number},
      {"E5", not_a_number},
      {"1 E5", not_a_number},
      {"1E 5", not_a_number},
      {"1.2.3", not_a_number},
      {"0x1", not_a_number},
      {"1 2", not_a_number},
      {"--1", not_a_number},
      {"1-", not_a_number},
      {" - .5e1 ", number, "-5"},
      {"\v7\f", number, "7"},
      {"00.00e-0", number, "0"},
      {"1E+5\t", number, "100000"},
      {"+", not_a_number},
      {"1. 5", not_a_number},
      {"1.5.", not_a_number},
      {"1E5E5", not_a_number},
      {"1e5x", not_a_number},
      {"\xC2\xA0"
       "1",
       not_a_number},  // a no-break space is not a blank
  };
  for (const ParseRow &row : rows) {
    Number n;
    EXPECT_EQ(ombrix::rexx::parse_number(row.text, n), row.syntax) << row.text;
    if (row.syntax == NumberSyntax::number) {
      EXPECT_EQ(ombrix::rexx::format(n, NumericSettings{}), row.shown) << row.text;
    }
  }
  Number n;
  EXPECT_EQ(ombrix::rexx::parse_number("10E999999999", n, NumericForm::engineering),
            NumberSyntax::number);
  EXPECT_EQ(ombrix::rexx::parse_number("100E999999999", n, NumericForm::engineering),
            NumberSyntax::number);
  EXPECT_EQ(ombrix::rexx::parse_number("1000E999999999", n, NumericForm::engineering),
            NumberSyntax::exponent_out_of_range);
  EXPECT_EQ(ombrix::rexx::parse_number("10E999999999", n), NumberSyntax::exponent_out_of_range);
  EXPECT_EQ(ombrix::rexx::parse_number("1E-1000000000", n, NumericForm::engineering),
            NumberSyntax::exponent_out_of_range);
}

TEST(ParseNumber, KeepsEveryDigit) {
  const std::string digits = "1234567890123456789012345678901234567890123";  // 43
  const Number n = number("-" + digits.substr(0, 3) + "." + digits.substr(3) + "E-2");
  EXPECT_TRUE(n.negative());
  EXPECT_EQ(n.digit_count(), digits.size());
  EXPECT_EQ(n.exponent(), -2 - static_cast<long long>(digits.size() - 3));
  for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(n.digit(i), digits[i] - '0');
  const Number small = number("0.0120");
  EXPECT_EQ(small.digit_count(), 3u);
  EXPECT_EQ(small.exponent(), -4);
  EXPECT_EQ(small.digit(0), 1);
  EXPECT_EQ(small.digit(2), 0);
  EXPECT_TRUE(Number().is_zero());
  EXPECT_EQ(ombrix::rexx::format(Number::from_integer(LLONG_MIN), NumericSettings{20}),
            "-9223372036854775808");
}

TEST(Format, LaysOutAsPostOpDoes) {
  struct FormatRow {
    std::string text;
    int digits;
    NumericForm form;
    std::string shown;
  };
  constexpr auto sci = NumericForm::scientific;
  constexpr auto eng = NumericForm::engineering;
  const std::vector<FormatRow> rows = {
      {"1E5", 9, sci, "100000"},
      {"1E9", 9, sci, "1E+9"},
      {"123.4500", 9, sci, "123.4500"},
      {"0.0000001", 9, sci, "1E-7"},
      {"1.23E-5", 9, sci, "0.0000123"},
      // Not rounded: format lays a number out as it stands.
      {"1234567890", 9, sci, "1.234567890E+9"},
      {"1234567890", 10, sci, "1234567890"},
      {"12", 1, sci, "1.2E+1"},
      {"12", 1, eng, "12E+0"},
      {"1E4", 3, eng, "10E+3"},
      {"-1.5E-7", 9, eng, "-150E-9"},
  };
  for (const FormatRow &row : rows) {
    EXPECT_EQ(ombrix::rexx::format(number(row.text), NumericSettings{row.digits, 0, row.form}),
              row.shown)
        << row.text;
  }
  std::string out = "x=";
  ombrix::rexx::format_to(out, number("-2.5"), NumericSettings{});
  EXPECT_EQ(out, "x=-2.5");
}

TEST(Format, OfAResultReadsBackAsTheSameNumber) {
  for (const auto &[left, right] : std::vector<std::pair<std::string, std::string>>{
           {"1E5", "1"}, {"1E10", "1"}, {"1E4", "1"}, {"1.5E-7", "1"}, {"123", "1000"}}) {
    for (const NumericForm form : {NumericForm::scientific, NumericForm::engineering}) {
      const auto context = context_at(9, form);
      const Number product = ombrix::rexx::compute(multiply, number(left), number(right), context);
      const Number read = number(ombrix::rexx::format(product, context.settings), form);
      EXPECT_EQ(read.digit_count(), product.digit_count()) << left;
      EXPECT_EQ(read.exponent(), product.exponent()) << left;
    }
  }
}

// Random decimals built from their parts (blanks, sign, zeros before the digits, a point,
// an exponent with zeros of its own), read digit for digit: the coefficient is the digits
// without leading zeros, its exponent the written one less the digits after the point.
// Coefficients of 1 to 45 digits, across the 19 that 64 bits hold and the 38 of 128 bits.
TEST(ParseNumber, ReadsRandomDecimalsFromTheirParts) {
  std::mt19937_64 random(20260107);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> zeros(0, 3);
  std::uniform_int_distribution<int> significant(0, 45);
  std::uniform_int_distribution<int> exponent_of(-60, 60);
  const auto blanks = [&] {
    std::string text;
    for (int n = zeros(random) - 1; n > 0; --n) text += choice(random) < 7 ? ' ' : '\t';
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    // The significant digits, then where the point falls among them (or among zeros
    // before them).
    std::string digits;
    const int count = i % 4 == 0 ? 17 + i / 4 % 5 : significant(random);  // 17 to 21 often
    for (int k = 0; k < count; ++k) {
      digits += static_cast<char>('0' + (k == 0 ? 1 + digit(random) % 9 : digit(random)));
    }
    const std::string leading(static_cast<std::size_t>(zeros(random)), '0');
    std::string integer = leading + digits;
    std::string fraction;
    if (choice(random) < 7) {
      std::uniform_int_distribution<std::size_t> point(0, integer.size());
      const std::size_t at = point(random);
      fraction = integer.substr(at);
      integer.erase(at);
    }
    if (integer.empty() && fraction.empty()) integer = "0";
    const bool negative = choice(random) < 3;
    std::string text = blanks();
    if (negative) {
      text += '-';
    } else if (choice(random) < 2) {
      text += '+';
    }
    text += blanks() + integer;
    if (!fraction.empty() || choice(random) < 2) text += "." + fraction;
    long long written = 0;
    if (choice(random) < 4) {
      written = exponent_of(random);
      text += choice(random) < 5 ? 'E' : 'e';
      if (written < 0 || choice(random) < 3) text += written < 0 ? '-' : '+';
      text += std::string(static_cast<std::size_t>(zeros(random)), '0');
      text += std::to_string(written < 0 ? -written : written);
    }
    text += blanks();
    Number n;
    ASSERT_EQ(ombrix::rexx::parse_number(text, n), NumberSyntax::number) << text;
    if (digits.empty()) {
      EXPECT_TRUE(n.is_zero()) << text;
      EXPECT_FALSE(n.negative()) << text;
      EXPECT_EQ(n.digit_count(), 1u) << text;
      EXPECT_EQ(n.exponent(), 0) << text;
      continue;
    }
    EXPECT_FALSE(n.is_zero()) << text;
    EXPECT_EQ(n.negative(), negative) << text;
    ASSERT_EQ(n.digit_count(), digits.size()) << text;
    EXPECT_EQ(n.exponent(), written - static_cast<long long>(fraction.size())) << text;
    for (std::size_t k = 0; k < digits.size(); ++k) {
      ASSERT_EQ(n.digit(k), digits[k] - '0') << text << " digit " << k;
    }
  }
}

// Short random texts of digits, points, signs, blanks, exponent letters and other
// characters: read as a number exactly where DATATYPE's grammar takes them (blanks, a sign
// with blanks after it, digits with at most one point and at least one digit, an exponent
// of a sign and digits, blanks), and then to the digits and exponent they spell.
TEST(ParseNumber, ReadsRandomTextsAsTheGrammarTakesThem) {
  std::mt19937_64 random(20260110);
  const std::string alphabet = "0123456789000..--+  \teEx";
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length_of(0, 12);
  const std::regex grammar(
      "[ \t]*([+-]?)[ \t]*([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?[ \t]*");
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    for (int n = length_of(random); n > 0; --n) text += alphabet[letter(random)];
    std::smatch parts;
    const bool matches =
        std::regex_match(text, parts, grammar) && (parts[2].length() > 0 || parts[3].length() > 0);
    Number n;
    const NumberSyntax syntax = ombrix::rexx::parse_number(text, n);
    if (!matches) {
      ASSERT_EQ(syntax, NumberSyntax::not_a_number) << '"' << text << '"';
      continue;
    }
    const std::string integer = parts[2].str();
    const std::string fraction = parts[3].str();
    const long long written = parts[4].length() > 0 ? std::stoll(parts[4].str()) : 0;
    const std::size_t first = integer.find_first_not_of('0');
    const long long integer_length =
        first == std::string::npos ? 1 : static_cast<long long>(integer.size() - first);
    const long long shown = written + integer_length - 1;
    if (shown > 999'999'999 || shown < -999'999'999) {
      ASSERT_EQ(syntax, NumberSyntax::exponent_out_of_range) << '"' << text << '"';
      continue;
    }
    ASSERT_EQ(syntax, NumberSyntax::number) << '"' << text << '"';
    std::string digits = integer + fraction;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) {
      EXPECT_TRUE(n.is_zero()) << '"' << text << '"';
      EXPECT_EQ(n.exponent(), 0) << '"' << text << '"';
      EXPECT_FALSE(n.negative()) << '"' << text << '"';
      continue;
    }
    EXPECT_EQ(n.negative(), parts[1].str() == "-") << '"' << text << '"';
    EXPECT_EQ(n.exponent(), written - static_cast<long long>(fraction.size()))
        << '"' << text << '"';
    ASSERT_EQ(n.digit_count(), digits.size()) << '"' << text << '"';
    for (std::size_t k = 0; k < digits.size(); ++k) {
      ASSERT_EQ(n.digit(k), digits[k] - '0') << '"' << text << '"';
    }
  }
}

// The standard's PostOp lays out a number's digits (rounded already) in plain notation when
// the point falls at most DIGITS digits from the left and at most five zeros come between it
// and the first digit, in exponential notation otherwise: one digit before the point, or one
// to three in engineering notation (with zeros added where the digits are fewer) and an
// exponent that is a multiple of three. This lays out digit(i) by those rules.
std::string laid_out(const Number &n, const NumericSettings &settings) {
  if (n.is_zero()) return "0";
  std::string mantissa;
  for (std::size_t k = 0; k < n.digit_count(); ++k) mantissa += static_cast<char>('0' + n.digit(k));
  const auto length = static_cast<long long>(mantissa.size());
  long long exponent = n.exponent();
  std::string text;
  if (exponent + length > settings.digits || length + exponent < -5) {
    exponent += length - 1;
    long long g = 1;
    if (settings.form == NumericForm::engineering) {
      g = ((exponent % 3) + 3) % 3;
      exponent -= g;
      g += 1;
      if (length < g) mantissa.append(static_cast<std::size_t>(g - length), '0');
    }
    if (static_cast<long long>(mantissa.size()) != g) {
      mantissa.insert(static_cast<std::size_t>(g), ".");
    }
    text = mantissa + (exponent >= 0 ? "E+" : "E-") +
           std::to_string(exponent < 0 ? -exponent : exponent);
  } else {
    long long p = length + exponent;
    if (p < 1) {
      mantissa.insert(0, static_cast<std::size_t>(1 - p), '0');
      p = 1;
    }
    if (p > static_cast<long long>(mantissa.size())) {
      mantissa.append(static_cast<std::size_t>(p - static_cast<long long>(mantissa.size())), '0');
    }
    if (p < static_cast<long long>(mantissa.size()))
      mantissa.insert(static_cast<std::size_t>(p), ".");
    text = mantissa;
  }
  return n.negative() ? "-" + text : text;
}

// Coefficients of 1 to 45 digits (through 64 and 128 bits and beyond) with exponents that
// put the point before, among and after the digits, at DIGITS 1 to 40 and in both forms.
TEST(Format, WritesEachDigitWherePostOpPutsIt) {
  std::mt19937_64 random(20260108);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> count_of(1, 45);
  std::uniform_int_distribution<int> digits_of(1, 40);
  std::uniform_int_distribution<int> exponent_of(-50, 50);
  std::uniform_int_distribution<int> choice(0, 9);
  for (int i = 0; i < 20000; ++i) {
    const int count = i % 3 == 0 ? 17 + i / 3 % 5 : count_of(random);
    std::string text = choice(random) < 3 ? "-" : "";
    for (int k = 0; k < count; ++k) {
      // Nines and zeros at the ends of chunks of 8 and 19 digits find carries and fills.
      const int d = choice(random) < 2 ? 9 * (choice(random) % 2) : digit(random);
      text += static_cast<char>('0' + (k == 0 ? 1 + d % 9 : d));
    }
    const int exponent = i % 5 == 0 ? exponent_of(random) % 4 : exponent_of(random);
    text += "E" + std::to_string(exponent);
    const NumericSettings settings{
        digits_of(random), 0,
        choice(random) < 5 ? NumericForm::scientific : NumericForm::engineering};
    const Number n = number(text);
    ASSERT_EQ(ombrix::rexx::format(n, settings), laid_out(n, settings))
        << text << " digits " << settings.digits;
    std::string appended = "x";
    ombrix::rexx::format_to(appended, n, settings);
    ASSERT_EQ(appended, "x" + laid_out(n, settings)) << text;
  }
  // Plain notation at high DIGITS writes all the zeros after a short coefficient.
  EXPECT_EQ(ombrix::rexx::format(number("-12E60"), NumericSettings{70}),
            "-12" + std::string(60, '0'));
}

TEST(WholeNumbers, AtTheGivenDigits) {
  struct WholeRow {
    std::string text;
    int digits;
    bool whole;
    long long value;
  };
  const std::vector<WholeRow> rows = {
      {"5", 9, true, 5},
      {"5.000", 9, true, 5},
      {"-3", 9, true, -3},
      {"0.000", 9, true, 0},
      {"123456789", 9, true, 123456789},
      {"999999999.0", 9, true, 999999999},
      {"1E8", 9, true, 100000000},
      {"1.5E1", 9, true, 15},
      {"5.01", 9, false, 0},
      {"12E-1", 9, false, 0},
      {"1E-7", 9, false, 0},
      {"1234567890", 9, false, 0},
      {"1E9", 9, false, 0},
      {"1E9", 10, true, 1000000000},
      {"9223372036854775807", 19, true, LLONG_MAX},
      {"-9223372036854775808", 19, true, LLONG_MIN},
      {"1.00000000000000000000000000000000000000001", 9, false, 0},
      {"7.0000000000000000000000000000000000000000000", 9, true, 7},
  };
  for (const WholeRow &row : rows) {
    EXPECT_EQ(ombrix::rexx::is_whole(number(row.text), row.digits), row.whole) << row.text;
    const auto value = ombrix::rexx::whole_value(number(row.text), row.digits);
    EXPECT_EQ(value.has_value(), row.whole) << row.text;
    if (value) {
      EXPECT_EQ(*value, row.value) << row.text;
    }
  }
  // Whole, but not a long long.
  EXPECT_TRUE(ombrix::rexx::is_whole(number("9223372036854775808"), 19));
  EXPECT_FALSE(ombrix::rexx::whole_value(number("9223372036854775808"), 19));
  EXPECT_EQ(ombrix::rexx::whole_value(number("42")), 42);
}

TEST(PlainInteger, IsDigitsWithASign) {
  struct PlainRow {
    std::string text;
    bool plain;
    long long value;
  };
  const std::vector<PlainRow> rows = {
      {"12", true, 12},
      {" -12 ", true, -12},
      {"- 12", true, -12},
      {"+7", true, 7},
      {"0", true, 0},
      {"123456789012345678", true, 123456789012345678},
      {"000000000000000000001", true, 1},
      {"1234567890123456789", false, 0},
      {"1.0", false, 0},
      {"1E2", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1 2", false, 0},
  };
  for (const PlainRow &row : rows) {
    long long value = -1;
    EXPECT_EQ(ombrix::rexx::plain_integer(row.text, value), row.plain) << row.text;
    if (row.plain) {
      EXPECT_EQ(value, row.value) << row.text;
    }
  }
}

// Short random texts of digits, signs, blanks and others: a plain integer exactly where
// they are blanks, a sign with blanks after it, digits and blanks, the digits at most 18
// once their leading zeros are gone.
TEST(PlainInteger, TakesRandomTextsAsTheGrammarDoes) {
  std::mt19937_64 random(20260111);
  const std::string alphabet = "01234567890000000-+ \t.x";
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length_of(0, 24);
  const std::regex grammar("[ \t]*([+-]?)[ \t]*([0-9]+)[ \t]*");
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    for (int n = length_of(random); n > 0; --n) text += alphabet[letter(random)];
    std::smatch parts;
    bool plain = std::regex_match(text, parts, grammar);
    std::string digits;
    if (plain) {
      digits = parts[2].str();
      digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
      if (digits.size() > 18) plain = false;
    }
    long long value = -1;
    ASSERT_EQ(ombrix::rexx::plain_integer(text, value), plain) << '"' << text << '"';
    if (plain) {
      const long long magnitude = std::stoll(digits);
      ASSERT_EQ(value, parts[1].str() == "-" ? -magnitude : magnitude) << '"' << text << '"';
      // The number read from it has that value too.
      Number n;
      ASSERT_EQ(ombrix::rexx::parse_number(text, n), NumberSyntax::number) << '"' << text << '"';
      ASSERT_EQ(ombrix::rexx::plain_value(n), value) << '"' << text << '"';
    }
  }
}

// A number read from a plain integer's text has its value; one with a point or an exponent
// does not, even where it is whole, as its text is not plain.
TEST(PlainValue, IsThatOfAPlainIntegersText) {
  struct ValueRow {
    std::string text;
    std::optional<long long> value;
  };
  const std::vector<ValueRow> rows = {
      {"12", 12},
      {"-45", -45},
      {"007", 7},
      {"-0", 0},
      {"123456789012345678", 123456789012345678},
      {"-123456789012345678", -123456789012345678},
      {"1234567890123456789", std::nullopt},
      {"1.0", std::nullopt},
      {"1E2", std::nullopt},
      {"0.5", std::nullopt},
      {"12E0", 12},  // the same number as 12
  };
  for (const ValueRow &row : rows) {
    EXPECT_EQ(ombrix::rexx::plain_value(number(row.text)), row.value) << row.text;
    long long value = 0;
    if (row.text.find('E') == std::string::npos) {
      EXPECT_EQ(ombrix::rexx::plain_integer(row.text, value), row.value.has_value()) << row.text;
    }
  }
  // Results: 2 + 3 is plain; 1.5 * 2 is 3.0, which is not.
  const auto context = context_at(9);
  EXPECT_EQ(
      ombrix::rexx::plain_value(ombrix::rexx::compute(add, number("2"), number("3"), context)), 5);
  EXPECT_EQ(ombrix::rexx::plain_value(
                ombrix::rexx::compute(multiply, number("1.5"), number("2"), context)),
            std::nullopt);
}

TEST(Normalised, IsTheNumberPlusZero) {
  const auto context = context_at(9);
  EXPECT_EQ(ombrix::rexx::normalised(number("1.50"), context), "1.50");
  EXPECT_EQ(ombrix::rexx::normalised(number(" 12 "), context), "12");
  EXPECT_EQ(ombrix::rexx::normalised(number("1E9"), context), "1E+9");
  EXPECT_EQ(ombrix::rexx::normalised(number("1234567891"), context), "1.23456789E+9");
  EXPECT_EQ(ombrix::rexx::normalised(number("-0"), context), "0");
  try {
    (void)ombrix::rexx::normalised(number("9.999999999E999999999"), context);
    ADD_FAILURE() << "no overflow";
  } catch (const RexxError &error) {
    EXPECT_EQ(error.message(),
              "Arithmetic overflow detected at \"9.999999999E+999999999 + 0\"; exponent of result "
              "requires more than 9 digits");
  }
}

TEST(Work, IsCountedForTheDigitsHandled) {
  const auto work_of = [](Operation op, const std::string &left, const std::string &right,
                          int digits) {
    std::uint64_t work = 0;
    auto context = context_at(digits);
    context.work = &work;
    (void)ombrix::rexx::compute(op, number(left), number(right), context);
    return work;
  };
  EXPECT_GT(work_of(add, "1", "2", 9), 0u);
  EXPECT_LT(work_of(add, "1", "2", 9), 100u);
  EXPECT_LT(work_of(power, "1.1", "999999999", 9), 20000u);
  // About (1000 / 9)^2 limb products for a thousand-digit product or quotient.
  const std::string long_operand(1000, '7');
  EXPECT_GT(work_of(multiply, long_operand, long_operand, 1000), 12000u);
  EXPECT_GT(work_of(divide, "1", "7", 1000), 100u);
  EXPECT_GT(work_of(divide, "1", long_operand, 1000), 12000u);
  EXPECT_GT(work_of(divide, "1", long_operand, 1000), work_of(divide, "1", "7", 1000));
}

TEST(Work, LimitStopsALongComputation) {
  std::uint64_t work = 0;
  ombrix::rexx::Limits limits;
  limits.work = 1'000'000;
  auto context = context_at(99999);
  context.work = &work;
  context.limits = &limits;
  try {
    (void)ombrix::rexx::compute(power, number("1.0000000000000000001"), number("999999999"),
                                context);
    ADD_FAILURE() << "no limit";
  } catch (const RexxError &error) {
    EXPECT_EQ(error.number(), "5.1");
    EXPECT_EQ(error.message(),
              "System resources exhausted: more than 1000000 units of work (--max-work)");
  }
}

// A random operand: up to max_length digits, a point somewhere or none, an exponent
// sometimes, a sign sometimes.
std::string random_operand(std::mt19937_64 &random, int max_length) {
  std::uniform_int_distribution<int> length_of(1, max_length);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> choice(0, 9);
  std::string text;
  if (choice(random) < 3) text += '-';
  const int length = length_of(random);
  std::string digits;
  // Runs of nines and zeros find the carries.
  const int flavour = choice(random);
  for (int i = 0; i < length; ++i) {
    if (flavour == 0) {
      digits += '9';
    } else if (flavour == 1) {
      digits += i == 0 ? '1' : '0';
    } else if (flavour == 2 && i > 0) {
      digits += choice(random) < 8 ? '0' : static_cast<char>('0' + digit(random));
    } else {
      digits += static_cast<char>('0' + digit(random));
    }
  }
  if (choice(random) < 5) {
    std::uniform_int_distribution<int> point(0, length);
    digits.insert(static_cast<std::size_t>(point(random)), ".");
    if (digits == ".") digits = "0";
  }
  text += digits;
  if (choice(random) < 3) {
    std::uniform_int_distribution<int> exponent(-40, 40);
    text += "E" + std::to_string(exponent(random));
  }
  return text;
}

std::string described(Operation op, const Number &left, const Number &right,
                      const ArithmeticContext &context, bool general) {
  try {
    const Number result = general ? ombrix::rexx::compute_general(op, left, right, context)
                                  : ombrix::rexx::compute(op, left, right, context);
    return ombrix::rexx::format(result, context.settings) + " " +
           std::to_string(result.digit_count()) + " " + std::to_string(result.exponent());
  } catch (const RexxError &error) {
    return "Error " + error.number() + ": " + error.message();
  }
}

TEST(FastPath, GivesTheGeneralPathsResults) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> operation(0, 6);
  std::uniform_int_distribution<int> form(0, 1);
  // Operands about as long as DIGITS, and short ones at high DIGITS.
  const std::vector<std::pair<int, int>> settings = {
      {1, 4},   {2, 5},   {3, 6},   {5, 8},   {9, 12},  {12, 15}, {17, 20}, {18, 21},  {19, 22},
      {20, 23}, {25, 28}, {36, 39}, {37, 40}, {38, 41}, {40, 43}, {50, 20}, {100, 30}, {1000, 25}};
  for (const auto &[digits, longest] : settings) {
    for (int i = 0; i < 3000; ++i) {
      const auto context = context_at(
          digits, form(random) == 0 ? NumericForm::scientific : NumericForm::engineering);
      const Number left = number(random_operand(random, longest));
      Number right = number(random_operand(random, longest));
      const auto op = static_cast<Operation>(operation(random));
      if (op == Operation::power) {
        std::uniform_int_distribution<int> exponent(-30, 60);
        right = Number::from_integer(exponent(random));
      }
      const std::string fast = described(op, left, right, context, false);
      const std::string general = described(op, left, right, context, true);
      ASSERT_EQ(fast, general) << ombrix::rexx::format(left, NumericSettings{60}) << " op"
                               << static_cast<int>(op) << " "
                               << ombrix::rexx::format(right, NumericSettings{60}) << " digits "
                               << digits;
      std::uniform_int_distribution<int> fuzz(0, digits - 1);
      auto fuzzy = context;
      fuzzy.settings.fuzz = fuzz(random);
      ASSERT_EQ(ombrix::rexx::compare(left, right, fuzzy),
                ombrix::rexx::compare_general(left, right, fuzzy))
          << ombrix::rexx::format(left, NumericSettings{60}) << " vs "
          << ombrix::rexx::format(right, NumericSettings{60}) << " digits " << digits << " fuzz "
          << fuzzy.settings.fuzz;
    }
  }
}

// The interpreter keeps its last decimal result with its text and takes it for the text
// when it comes back as an operand: every result but zero must read back as itself.
TEST(Format, OfAnyResultButZeroReadsBackAsTheSameNumber) {
  std::mt19937_64 random(20261220);
  std::uniform_int_distribution<int> operation(0, 6);
  std::uniform_int_distribution<int> form(0, 1);
  for (const int digits : {1, 3, 9, 18, 19, 40, 60}) {
    for (int i = 0; i < 3000; ++i) {
      const NumericForm shown =
          form(random) == 0 ? NumericForm::scientific : NumericForm::engineering;
      const auto context = context_at(digits, shown);
      const auto op = static_cast<Operation>(operation(random));
      const Number left = number(random_operand(random, digits + 3));
      const Number right =
          op == Operation::power
              ? Number::from_integer(std::uniform_int_distribution<int>(-9, 9)(random))
              : number(random_operand(random, digits + 3));
      Number result;
      try {
        result = ombrix::rexx::compute(op, left, right, context);
      } catch (const RexxError &) {
        continue;
      }
      if (result.is_zero()) continue;
      const std::string text = ombrix::rexx::format(result, context.settings);
      const Number read = number(text, shown);
      ASSERT_EQ(read.negative(), result.negative()) << text;
      ASSERT_EQ(read.exponent(), result.exponent()) << text;
      ASSERT_EQ(read.digit_count(), result.digit_count()) << text;
      for (std::size_t d = 0; d < result.digit_count(); ++d) {
        ASSERT_EQ(read.digit(d), result.digit(d)) << text;
      }
    }
  }
}

// A decimal of exactly count significant digits (runs of nines and zeros sometimes, for the
// carries), its point among them or zeros around them, an exponent sometimes.
std::string random_decimal(std::mt19937_64 &random, int count) {
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> choice(0, 9);
  std::string digits;
  const int flavour = choice(random);
  for (int k = 0; k < count; ++k) {
    int d = digit(random);
    if (flavour == 0) d = 9;
    if (flavour == 1) d = 0;
    if (flavour == 2 && choice(random) < 7) d = 0;
    digits += static_cast<char>('0' + (k == 0 ? (d == 0 ? 1 + digit(random) % 9 : d) : d));
  }
  std::string text = choice(random) < 4 ? "-" : "";
  std::uniform_int_distribution<int> place(-4, count + 4);
  const int point = place(random);  // digits before the point
  if (point <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    text += digits + std::string(static_cast<std::size_t>(point - count), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  }
  if (choice(random) < 3) {
    std::uniform_int_distribution<int> exponent(-45, 45);
    text += "E" + std::to_string(exponent(random));
  }
  return text;
}

// A whole number as a power's right operand may be written: with zeros after a point, with
// an exponent, negative; now and then one of up to 21 digits (past the 19 that the path
// through machine integers reads), for a base whose powers stay in range.
std::string random_power(std::mt19937_64 &random, bool long_ones) {
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_int_distribution<int> small(0, 40);
  std::uniform_int_distribution<int> length(1, 21);
  std::string n = std::to_string(small(random));
  if (long_ones) {
    n = "1";
    for (int k = length(random); k > 1; --k) n += static_cast<char>('0' + choice(random));
  }
  const std::string sign = choice(random) < 3 ? "-" : "";
  switch (choice(random)) {
    case 0:
      return sign + n + ".000";
    case 1:
      return sign + n + "E0";
    case 2:
      return sign + n + "0E-1";
    default:
      return sign + n;
  }
}

// The path through machine integers takes coefficients of up to 19 digits in 64 bits and
// up to 38 in 128: operands of those lengths and just past them, the point anywhere, every
// operator at DIGITS 1 to 30, must give what the general path gives, errors included.
TEST(FastPath, DecimalsAroundTheLimitsOfMachineIntegersGiveTheGeneralResults) {
  std::mt19937_64 random(20260109);
  const std::vector<int> counts = {1,  2,  3,  5,  8,  9,  10, 11, 17,
                                   18, 19, 20, 21, 36, 37, 38, 39, 40};
  std::uniform_int_distribution<std::size_t> count(0, counts.size() - 1);
  std::uniform_int_distribution<int> operation(0, 6);
  std::uniform_int_distribution<int> choice(0, 9);
  for (int digits = 1; digits <= 30; ++digits) {
    for (int i = 0; i < 1200; ++i) {
      const auto context = context_at(
          digits, choice(random) < 5 ? NumericForm::scientific : NumericForm::engineering);
      const auto op = static_cast<Operation>(operation(random));
      std::string left_text = random_decimal(random, counts[count(random)]);
      std::string right_text = random_decimal(random, counts[count(random)]);
      if (op == Operation::power) {
        // Long whole powers of 1, 0 and -1 stay in range; of others, they overflow.
        const bool long_ones = choice(random) < 2;
        if (long_ones) left_text = choice(random) < 5 ? "1" : choice(random) < 5 ? "-1.000" : "0";
        right_text = random_power(random, long_ones);
      }
      const Number left = number(left_text);
      const Number right = number(right_text);
      ASSERT_EQ(described(op, left, right, context, false),
                described(op, left, right, context, true))
          << left_text << " op" << static_cast<int>(op) << " " << right_text << " digits "
          << digits;
      std::uniform_int_distribution<int> fuzz(0, digits - 1);
      auto fuzzy = context;
      fuzzy.settings.fuzz = fuzz(random);
      ASSERT_EQ(ombrix::rexx::compare(left, right, fuzzy),
                ombrix::rexx::compare_general(left, right, fuzzy))
          << left_text << " vs " << right_text << " digits " << digits << " fuzz "
          << fuzzy.settings.fuzz;
    }
  }
}

// A whole number of up to longest digits, negative sometimes.
std::string random_whole(std::mt19937_64 &random, int longest, bool signed_) {
  std::uniform_int_distribution<int> length_of(1, longest);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> choice(0, 9);
  std::string text = signed_ && choice(random) < 3 ? "-" : "";
  const int length = length_of(random);
  for (int i = 0; i < length; ++i) text += static_cast<char>('0' + digit(random));
  return text;
}

// The interpreter takes whole numbers in literals and variables, and operations on them,
// without reading their texts: each result must be the general arithmetic's, whatever the
// operands' lengths against DIGITS, nested or not.
TEST(FastPath, WholeNumbersInProgramsGiveTheGeneralResults) {
  struct Spelled {
    const char *spelling;
    std::optional<Operation> operation;  // none for a comparison
    int (*holds)(int order);
  };
  const std::vector<Spelled> operators = {
      {"+", Operation::add, nullptr},
      {"-", Operation::subtract, nullptr},
      {"*", Operation::multiply, nullptr},
      {"/", Operation::divide, nullptr},
      {"%", Operation::integer_divide, nullptr},
      {"//", Operation::remainder, nullptr},
      {"**", Operation::power, nullptr},
      {"=", std::nullopt, [](int order) { return order == 0 ? 1 : 0; }},
      {"\\=", std::nullopt, [](int order) { return order != 0 ? 1 : 0; }},
      {"<", std::nullopt, [](int order) { return order < 0 ? 1 : 0; }},
      {">=", std::nullopt, [](int order) { return order >= 0 ? 1 : 0; }},
  };
  std::mt19937_64 random(20261220);
  std::uniform_int_distribution<std::size_t> which(0, operators.size() - 1);
  std::uniform_int_distribution<int> form(0, 2);
  for (const int digits : {3, 5, 9, 12, 18, 20}) {
    const ArithmeticContext context = context_at(digits);
    // What op gives on the texts left and right, or "" for an error the program must not meet.
    const auto expected = [&](const Spelled &op, const std::string &left,
                              const std::string &right) -> std::string {
      const Number x = number(left);
      const Number y = number(right);
      if (!op.operation) {
        return std::to_string(op.holds(ombrix::rexx::compare_general(x, y, context)));
      }
      if (*op.operation != Operation::add && *op.operation != Operation::subtract &&
          *op.operation != Operation::multiply && *op.operation != Operation::power &&
          y.is_zero()) {
        return "";
      }
      try {
        return ombrix::rexx::format(ombrix::rexx::compute_general(*op.operation, x, y, context),
                                    context.settings);
      } catch (const RexxError &) {
        return "";  // % and // whose quotient passes DIGITS
      }
    };
    std::string program = "numeric digits " + std::to_string(digits) + "\n";
    std::vector<std::string> lines;
    std::vector<std::string> wanted;
    for (int i = 0; i < 2000; ++i) {
      const Spelled &op = operators[which(random)];
      const Spelled &inner = operators[which(random)];
      std::string a = random_whole(random, digits + 2, false);
      std::string b = random_whole(random, digits + 2, true);
      std::string c = random_whole(random, digits + 2, true);
      // Powers with small exponents only, so that none is Error 26 or takes long.
      if (op.operation == Operation::power) b = std::to_string(i % 7);
      if (inner.operation == Operation::power) c = std::to_string(i % 5);
      // The line's words, joined with blanks.
      const auto words = [](std::initializer_list<std::string_view> parts) {
        std::string joined;
        for (const std::string_view part : parts) {
          if (!joined.empty()) joined += ' ';
          joined += part;
        }
        joined += '\n';
        return joined;
      };
      const auto assigned = [](const char *name, const std::string &value) {
        std::string clause = name;
        clause += " = '";
        clause += value;
        clause += "';";
        return clause;
      };
      std::string line;
      std::string result;
      switch (form(random)) {
        case 0:  // literals
          if (b.front() == '-') b.erase(0, 1);
          line = words({"say", a, op.spelling, b});
          result = expected(op, a, b);
          break;
        case 1:  // variables
          // Quoted, so that a negative one is not -B rounded to DIGITS.
          line = words({assigned("x", a), assigned("y", b), "say x", op.spelling, "y"});
          result = expected(op, a, b);
          break;
        default: {  // an operation as an operand
          const std::string first = expected(inner, a, c);
          if (first.empty() || first.find_first_of(".E") != std::string::npos) continue;
          line = words({assigned("y", c), assigned("x", b), "say (", a, inner.spelling, "y)",
                        op.spelling, "x"});
          result = expected(op, first, b);
        }
      }
      if (result.empty()) continue;
      program += line;
      lines.push_back(line);
      wanted.push_back(result);
    }
    std::vector<std::string> out;
    std::string err;
    ombrix::RunSettings settings;
    settings.io.say = [&](std::string_view text) {
      out.emplace_back(text);
      return true;
    };
    settings.io.trace = [&](std::string_view text) {
      err.append(text).push_back('\n');
      return true;
    };
    const ombrix::RunOutcome outcome = ombrix::run_program(program, settings);
    ASSERT_EQ(outcome.error, 0) << err;
    ASSERT_EQ(out.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      ASSERT_EQ(out[i], wanted[i]) << "digits " << digits << ": " << lines[i];
    }
  }
}

}  // namespace
}  // namespace qalpik_test
