// REXX arithmetic at NUMERIC DIGITS 9 and the numeric built-in functions, case by case from the
// language's rules; where a result is not obvious, the comment works it out.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rexx/error.hpp"
#include "rexx/functions.hpp"
#include "rexx/numbers.hpp"
#include "support/case_names.hpp"

namespace qalpik_test {
namespace {

using ombrix::rexx::Arithmetic;
using ombrix::rexx::RexxError;
using qalpik_test::PrintTo;

constexpr int line = 7;

struct Outcome {
  std::string value;  // the result, when there is no error
  int error = 0;
  std::string detail{};
};

template <typename Call>
Outcome outcome_of(Call call) {
  try {
    return {call()};
  } catch (const RexxError &error) {
    EXPECT_EQ(error.line(), line);
    return {"", error.number(), error.detail()};
  }
}

Outcome result(std::string value) {
  return {std::move(value)};
}

Outcome error(int number, std::string detail) {
  return {"", number, std::move(detail)};
}

void expect_outcome(const Outcome &actual, const Outcome &expected) {
  EXPECT_EQ(actual.error, expected.error) << actual.detail;
  EXPECT_EQ(actual.detail, expected.detail);
  EXPECT_EQ(actual.value, expected.value);
}

struct ArithmeticCase {
  const char *label;
  std::string left;
  Arithmetic op;
  std::string right;
  Outcome expected;
};

class Operator : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(Operator, GivesTheStandardResult) {
  const ArithmeticCase &row = GetParam();
  expect_outcome(
      outcome_of([&] { return ombrix::rexx::arithmetic(row.op, row.left, row.right, line); }),
      row.expected);
}

constexpr auto add = Arithmetic::add;
constexpr auto subtract = Arithmetic::subtract;
constexpr auto multiply = Arithmetic::multiply;
constexpr auto divide = Arithmetic::divide;
constexpr auto integer_divide = Arithmetic::integer_divide;
constexpr auto remainder = Arithmetic::remainder;
constexpr auto power = Arithmetic::power;

INSTANTIATE_TEST_SUITE_P(
    Addition, Operator,
    ::testing::Values(
        ArithmeticCase{"12 plus 7.00", "12", add, "7.00", result("19.00")},
        ArithmeticCase{"1.3 minus 1.07", "1.3", subtract, "1.07", result("0.23")},
        ArithmeticCase{"1.3 minus 2.07", "1.3", subtract, "2.07", result("-0.77")},
        ArithmeticCase{"1.10 plus 1 keeps the trailing zero", "1.10", add, "1", result("2.10")},
        ArithmeticCase{"0.5 plus 0.5", "0.5", add, "0.5", result("1.0")},
        ArithmeticCase{"a zero result is 0", "1.0", subtract, "1.0", result("0")},
        ArithmeticCase{"minus 1.50 plus 1.50", "-1.50", add, "1.50", result("0")},
        ArithmeticCase{"whole numbers with blanks and signs", " -5 ", add, "+ 3", result("-2")},
        ArithmeticCase{"999999999 plus 1 needs ten digits", "999999999", add, "1",
                       result("1.00000000E+9")},
        // 999999999.5 rounds up at the units into a tenth digit.
        ArithmeticCase{"999999999 plus 0.5 carries", "999999999", add, "0.5",
                       result("1.00000000E+9")},
        ArithmeticCase{"999999999 plus 0.4 rounds down", "999999999", add, "0.4",
                       result("999999999")},
        ArithmeticCase{"123456789 plus 0.5 rounds half up", "123456789", add, "0.5",
                       result("123456790")},
        ArithmeticCase{"1E-5 plus 1E-5", "1E-5", add, "1E-5", result("0.00002")},
        // A zero operand leaves the other as it is: no digits from the zero's exponent.
        ArithmeticCase{"0.00 plus 1", "0.00", add, "1", result("1")},
        ArithmeticCase{"1.50 plus 0", "1.50", add, "0", result("1.50")},
        ArithmeticCase{"0 minus 1.50", "0", subtract, "1.50", result("-1.50")},
        ArithmeticCase{"1E9 plus 0 is 1E9 as it stands", "1E9", add, "0", result("1E+9")},
        // Operands are rounded to nine digits first: 0.123456789 + 0.123456789, where the
        // exact sum 0.2469135788 would round to 0.246913579.
        ArithmeticCase{"operands are rounded before they are added", "0.1234567894", add,
                       "0.1234567894", result("0.246913578")},
        ArithmeticCase{"a ten-digit operand is rounded half up", "1234567895", add, "0",
                       result("1.23456790E+9")},
        // The terms are aligned in 10 places from the larger one's leading digit, so 0.51 is
        // cut to 0.5: 100000000.0 - 0.5 = 99999999.5, which rounds up to nine digits (the
        // exact difference 99999999.49 would round down).
        // Aligned on ten places from 10^8, 0.51 keeps 0.5: 99999999.5, nine digits.
        ArithmeticCase{"the smaller term loses digits beyond the tenth place", "100000000",
                       subtract, "0.51", result("99999999.5")},
        // 100000000.0 - 99999999.9 = 0.1: the result is rounded to nine digits of its own.
        ArithmeticCase{"a difference keeps nine digits of its own", "100000000", subtract,
                       "99999999.9", result("0.1")},
        ArithmeticCase{"a much smaller term is lost", "1E20", add, "1", result("1.00000000E+20")}),
    LabelName{});

INSTANTIATE_TEST_SUITE_P(
    Multiplication, Operator,
    ::testing::Values(
        ArithmeticCase{"1.20 times 3", "1.20", multiply, "3", result("3.60")},
        ArithmeticCase{"7 times 0.1", "7", multiply, "0.1", result("0.7")},
        ArithmeticCase{"0.9 times 0.8", "0.9", multiply, "0.8", result("0.72")},
        ArithmeticCase{"2.50 times 2 keeps the zeros", "2.50", multiply, "2", result("5.00")},
        ArithmeticCase{"minus 2 times 3", "-2", multiply, "3", result("-6")},
        ArithmeticCase{"a zero product is 0", "0.00", multiply, "5", result("0")},
        // 10 * 10**9 with the coefficient 10: two digits shown.
        ArithmeticCase{"1E9 times 10", "1E9", multiply, "10", result("1.0E+10")},
        // 1111111101 rounded to nine digits.
        ArithmeticCase{"123456789 times 9", "123456789", multiply, "9", result("1.11111110E+9")},
        // 152415787.50190521 rounded to nine digits.
        ArithmeticCase{"12345.6789 times 12345.6789", "12345.6789", multiply, "12345.6789",
                       result("152415788")},
        ArithmeticCase{"0.0001 times 0.0001", "0.0001", multiply, "0.0001", result("0.00000001")}),
    LabelName{});

INSTANTIATE_TEST_SUITE_P(
    Division, Operator,
    ::testing::Values(
        ArithmeticCase{"1 over 3", "1", divide, "3", result("0.333333333")},
        ArithmeticCase{"2 over 3", "2", divide, "3", result("0.666666667")},
        ArithmeticCase{"5 over 2", "5", divide, "2", result("2.5")},
        ArithmeticCase{"1 over 10", "1", divide, "10", result("0.1")},
        ArithmeticCase{"12 over 12", "12", divide, "12", result("1")},
        ArithmeticCase{"8.0 over 2 loses the trailing zero", "8.0", divide, "2", result("4")},
        ArithmeticCase{"1 over 4", "1", divide, "4", result("0.25")},
        ArithmeticCase{"6 over 3", "6", divide, "3", result("2")},
        ArithmeticCase{"minus 7 over 2", "-7", divide, "2", result("-3.5")},
        ArithmeticCase{"1000 over 1", "1000", divide, "1", result("1000")},
        ArithmeticCase{"1 over 7", "1", divide, "7", result("0.142857143")},
        ArithmeticCase{"100000000 over 7", "100000000", divide, "7", result("14285714.3")},
        // 1.000000001000000001E-9 rounds to 1.00000000E-9 and loses its zeros.
        ArithmeticCase{"1 over 999999999", "1", divide, "999999999", result("0.000000001")},
        ArithmeticCase{"1.20E+10 over 1 loses the zero before the exponent", "1.20E+10", divide,
                       "1", result("1.2E+10")},
        ArithmeticCase{"0 over 5", "0", divide, "5", result("0")}),
    LabelName{});

INSTANTIATE_TEST_SUITE_P(
    IntegerDivision, Operator,
    ::testing::Values(ArithmeticCase{"2 div 3", "2", integer_divide, "3", result("0")},
                      ArithmeticCase{"10 div 3", "10", integer_divide, "3", result("3")},
                      ArithmeticCase{"minus 10 div 3", "-10", integer_divide, "3", result("-3")},
                      ArithmeticCase{"10 div 0.3", "10", integer_divide, "0.3", result("33")},
                      ArithmeticCase{"7.9 div 1", "7.9", integer_divide, "1", result("7")},
                      ArithmeticCase{"1E8 div 3", "1E8", integer_divide, "3", result("33333333")},
                      ArithmeticCase{"2.1 rem 3", "2.1", remainder, "3", result("2.1")},
                      ArithmeticCase{"minus 10 rem 3", "-10", remainder, "3", result("-1")},
                      ArithmeticCase{"10 rem minus 3 has the dividend's sign", "10", remainder,
                                     "-3", result("1")},
                      ArithmeticCase{"10.2 rem 1", "10.2", remainder, "1", result("0.2")},
                      // 10 - 33 * 0.3
                      ArithmeticCase{"10 rem 0.3", "10", remainder, "0.3", result("0.1")},
                      // 3.6 - 2 * 1.3, with the digits of both
                      ArithmeticCase{"3.6 rem 1.3", "3.6", remainder, "1.3", result("1.0")},
                      ArithmeticCase{"5 rem 3.0", "5", remainder, "3.0", result("2.0")},
                      ArithmeticCase{"6 rem 3.0 is 0", "6", remainder, "3.0", result("0")},
                      ArithmeticCase{"1E-9 rem 1", "1E-9", remainder, "1", result("0.000000001")}),
    LabelName{});

INSTANTIATE_TEST_SUITE_P(
    Power, Operator,
    ::testing::Values(
        ArithmeticCase{"2 pow 3", "2", power, "3", result("8")},
        ArithmeticCase{"2 pow minus 3", "2", power, "-3", result("0.125")},
        ArithmeticCase{"2 pow minus 1", "2", power, "-1", result("0.5")},
        // 2.89, 8.3521, 69.75757441: rounded to nine digits at the end.
        ArithmeticCase{"1.7 pow 8", "1.7", power, "8", result("69.7575744")},
        ArithmeticCase{"2.50 pow 2 keeps the product's zeros", "2.50", power, "2",
                       result("6.2500")},
        ArithmeticCase{"minus 2 pow 3", "-2", power, "3", result("-8")},
        ArithmeticCase{"0 pow 0", "0", power, "0", result("1")},
        ArithmeticCase{"0.5 pow 0", "0.5", power, "0", result("1")},
        ArithmeticCase{"4 pow 1.0 has a whole exponent", "4", power, "1.0", result("4")},
        ArithmeticCase{"10 pow 9", "10", power, "9", result("1.00000000E+9")},
        // 1073741824 and 4294967296 rounded to nine digits.
        ArithmeticCase{"2 pow 30", "2", power, "30", result("1.07374182E+9")},
        ArithmeticCase{"2 pow 32", "2", power, "32", result("4.29496730E+9")},
        ArithmeticCase{"3 pow minus 1", "3", power, "-1", result("0.333333333")},
        // Twenty-one digits of 1.0**20, rounded to twelve digits on the way and nine at the end.
        ArithmeticCase{"1.0 pow 20", "1.0", power, "20", result("1.00000000")},
        ArithmeticCase{"0.1 pow 20", "0.1", power, "20", result("1E-20")},
        ArithmeticCase{"10 pow minus 20", "10", power, "-20", result("1E-20")},
        ArithmeticCase{"minus 1 pow 999999999", "-1", power, "999999999", result("-1")},
        ArithmeticCase{"10 pow 999999999", "10", power, "999999999",
                       result("1.00000000E+999999999")},
        ArithmeticCase{"0.1 pow minus 999999999", "0.1", power, "-999999999",
                       result("1E+999999999")}),
    LabelName{});

// Results shown with multiplication by 1, which keeps every digit.
INSTANTIATE_TEST_SUITE_P(
    Notation, Operator,
    ::testing::Values(
        // Plain notation holds up to twice DIGITS places after the point.
        ArithmeticCase{"seven places after the point", "0.0000001", multiply, "1",
                       result("0.0000001")},
        ArithmeticCase{"eighteen places after the point", "1E-18", multiply, "1",
                       result("0.000000000000000001")},
        ArithmeticCase{"nineteen places after the point", "1E-19", multiply, "1", result("1E-19")},
        ArithmeticCase{"3.33333333E-10 in eighteen places", "1", divide, "3E9",
                       result("0.000000000333333333")},
        ArithmeticCase{"3.33333333E-11 needs nineteen", "1", divide, "3E10",
                       result("3.33333333E-11")},
        ArithmeticCase{"nine places before the point", "1E8", multiply, "1", result("100000000")},
        ArithmeticCase{"ten places before the point", "1E9", multiply, "1", result("1E+9")},
        ArithmeticCase{"a ten-digit product", "123456789", multiply, "10", result("1.23456789E+9")},
        // 123456789.0 has ten digits; rounded to nine the point goes.
        ArithmeticCase{"a product that loses its fraction", "12345678.9", multiply, "10",
                       result("123456789")},
        ArithmeticCase{"negative and small", "-1.5E-20", multiply, "1", result("-1.5E-20")},
        ArithmeticCase{"a leading zero before the point", ".5", add, "0", result("0.5")},
        ArithmeticCase{"a point with nothing after it", "5.", multiply, "1", result("5")},
        ArithmeticCase{"an exponent in plain notation", "1E+2", add, "0", result("100")},
        ArithmeticCase{"leading zeros go", "007.50", multiply, "1", result("7.50")}),
    LabelName{});

INSTANTIATE_TEST_SUITE_P(
    Errors, Operator,
    ::testing::Values(
        ArithmeticCase{
            "non-numeric left", "a", add, "1",
            error(41, "Non-numeric value (\"a\") to left of arithmetic operation \"+\"")},
        ArithmeticCase{
            "non-numeric right", "1", subtract, "b",
            error(41, "Non-numeric value (\"b\") to right of arithmetic operation \"-\"")},
        ArithmeticCase{
            "the left is reported first", "x", multiply, "y",
            error(41, "Non-numeric value (\"x\") to left of arithmetic operation \"*\"")},
        ArithmeticCase{"an empty operand", "", divide, "1",
                       error(41, "Non-numeric value (\"\") to left of arithmetic operation \"/\"")},
        ArithmeticCase{
            "a blank inside a number", "1 2", integer_divide, "1",
            error(41, "Non-numeric value (\"1 2\") to left of arithmetic operation \"%\"")},
        ArithmeticCase{
            "an exponent without digits", "1", remainder, "1E",
            error(41, "Non-numeric value (\"1E\") to right of arithmetic operation \"//\"")},
        ArithmeticCase{
            "a power of a word", "2", power, "x",
            error(41, "Non-numeric value (\"x\") to right of arithmetic operation \"**\"")},
        ArithmeticCase{"divide by zero", "1", divide, "0",
                       error(42, "Arithmetic overflow; divisor must not be zero")},
        ArithmeticCase{"integer divide by zero", "1", integer_divide, "0.0",
                       error(42, "Arithmetic overflow; divisor must not be zero")},
        ArithmeticCase{"remainder by zero", "1.5", remainder, "0",
                       error(42, "Arithmetic overflow; divisor must not be zero")},
        ArithmeticCase{"zero to a negative power", "0", power, "-1",
                       error(42, "Arithmetic overflow; divisor must not be zero")},
        ArithmeticCase{"an integer quotient of ten digits", "1E9", integer_divide, "1",
                       error(26,
                             "Result of 1E9 % 1 operation would need exponential notation at "
                             "current NUMERIC DIGITS 9")},
        ArithmeticCase{"a remainder after a quotient of ten digits", "1E10", remainder, "3",
                       error(26,
                             "Result of % operation used for 1E10 // 3 operation would need "
                             "exponential notation at current NUMERIC DIGITS 9")},
        ArithmeticCase{"a far larger dividend", "1E900", integer_divide, "7",
                       error(26,
                             "Result of 1E900 % 7 operation would need exponential notation at "
                             "current NUMERIC DIGITS 9")},
        ArithmeticCase{"a power that is not whole", "2", power, "1.5",
                       error(26,
                             "Operand to right of the power operator (\"**\") must be a whole "
                             "number; found \"1.5\"")},
        ArithmeticCase{"a power beyond nine digits", "10", power, "1000000000",
                       error(26,
                             "Operand to right of the power operator (\"**\") must be a whole "
                             "number; found \"1000000000\"")},
        ArithmeticCase{"an exponent of ten digits", "1E999999999", multiply, "10",
                       error(42,
                             "Arithmetic overflow detected at: \"1E999999999 * 10\"; exponent "
                             "of result requires more than 9 digits")},
        ArithmeticCase{"a negative exponent of ten digits", "1E-999999999", divide, "10",
                       error(42,
                             "Arithmetic underflow detected at: \"1E-999999999 / 10\"; exponent "
                             "of result requires more than 9 digits")},
        ArithmeticCase{"a sum too large", "9E999999999", add, "9E999999999",
                       error(42,
                             "Arithmetic overflow detected at: \"9E999999999 + 9E999999999\"; "
                             "exponent of result requires more than 9 digits")},
        ArithmeticCase{"a power too large", "100", power, "999999999",
                       error(42,
                             "Arithmetic overflow detected at: \"100 ** 999999999\"; exponent "
                             "of result requires more than 9 digits")},
        ArithmeticCase{"a power too small", "0.01", power, "999999999",
                       error(42,
                             "Arithmetic underflow detected at: \"0.01 ** 999999999\"; "
                             "exponent of result requires more than 9 digits")},
        // 1 / 0.01**999999999: the small power overflows once divided into 1.
        ArithmeticCase{"a negative power too large", "0.01", power, "-999999999",
                       error(42,
                             "Arithmetic overflow detected at: \"0.01 ** -999999999\"; "
                             "exponent of result requires more than 9 digits")}),
    LabelName{});

struct PrefixCase {
  const char *label;
  bool minus;
  std::string operand;
  Outcome expected;
};

class Prefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(Prefix, IsZeroPlusOrMinusTheOperand) {
  const PrefixCase &row = GetParam();
  expect_outcome(
      outcome_of([&] { return ombrix::rexx::prefix_arithmetic(row.minus, row.operand, line); }),
      row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operators, Prefix,
    ::testing::Values(
        PrefixCase{"minus keeps the digits", true, "1.50", result("-1.50")},
        PrefixCase{"plus drops leading zeros", false, "007", result("7")},
        PrefixCase{"minus of a negative", true, "-5", result("5")},
        PrefixCase{"minus of zero", true, "0.00", result("0")},
        PrefixCase{"plus of an exponent", false, " 1E3 ", result("1000")},
        PrefixCase{"plus of a point alone", false, ".5", result("0.5")},
        PrefixCase{"minus rounds to nine digits", true, "1234567891", result("-1.23456789E+9")},
        PrefixCase{"a word", true, "b",
                   error(41, "Non-numeric value (\"b\") used with prefix operator \"-\"")},
        PrefixCase{"nothing after plus", false, "",
                   error(41, "Non-numeric value (\"\") used with prefix operator \"+\"")}),
    LabelName{});

struct WholeCase {
  const char *label;
  std::string text;
  std::optional<long long> number;
};

class WholeNumber : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumber, IsTheValueOnceRoundedToNineDigits) {
  EXPECT_EQ(ombrix::rexx::whole_number(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WholeNumber,
    ::testing::Values(
        WholeCase{"an exponent", "1E3", 1000}, WholeCase{"a zero fraction", "5.0", 5},
        WholeCase{"blanks", " 7 ", 7}, WholeCase{"a fraction", "1.5", std::nullopt},
        WholeCase{"negative", "- 12", -12}, WholeCase{"nine digits", "999999999", 999999999},
        // 1000000000 rounded to nine digits is 1.00000000E+9.
        WholeCase{"ten digits", "1000000000", std::nullopt},
        WholeCase{"a fraction rounded away", "999999999.4", 999999999},
        WholeCase{"a fraction rounded up beyond nine digits", "999999999.5", std::nullopt},
        WholeCase{"a fraction rounded up", "123456789.5", 123456790},
        WholeCase{"zero with places", "0.000", 0}, WholeCase{"minus zero", "-0", 0},
        WholeCase{"1E9", "1E9", std::nullopt}, WholeCase{"a whole fraction", "120E-1", 12},
        WholeCase{"a fraction in exponent form", "12E-1", std::nullopt},
        WholeCase{"a tiny number", "1E-10", std::nullopt}, WholeCase{"a word", "abc", std::nullopt},
        WholeCase{"nothing", "", std::nullopt}),
    LabelName{});

// whole_value takes only what is written as a whole number, as the current instructions do.
TEST(WholeValue, TakesOnlyDigitsWithBlanksAndSign) {
  EXPECT_EQ(ombrix::rexx::whole_value(" - 42 "), -42);
  EXPECT_EQ(ombrix::rexx::whole_value("999999999"), 999999999);
  EXPECT_EQ(ombrix::rexx::whole_value("1000000000"), std::nullopt);
  EXPECT_EQ(ombrix::rexx::whole_value("1E3"), std::nullopt);
  EXPECT_EQ(ombrix::rexx::whole_value("5.0"), std::nullopt);
}

struct ComparisonCase {
  const char *label;
  std::string a;
  std::string b;
  int order;
};

class Comparison : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(Comparison, IsTheSignOfTheDifference) {
  EXPECT_EQ(ombrix::rexx::compare_numbers(GetParam().a, GetParam().b), GetParam().order);
  EXPECT_EQ(ombrix::rexx::compare_numbers(GetParam().b, GetParam().a), -GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Comparison,
    ::testing::Values(ComparisonCase{"trailing zeros", "1", "1.0", 0},
                      ComparisonCase{"leading zero", "0.5", ".50", 0},
                      ComparisonCase{"exponent", "1e1", "10", 0},
                      ComparisonCase{"not as strings", "2", "10", -1},
                      ComparisonCase{"negatives", "-1", "-2", 1},
                      ComparisonCase{"equal once rounded", "1234567891", "1234567890", 0},
                      ComparisonCase{"rounded up", "1234567895", "1234567890", 1},
                      // The difference 0.1 is lost, as in 100000000 - 99999999.9 above.
                      ComparisonCase{"apart in the tenth digit", "100000000", "99999999.9", 1},
                      ComparisonCase{"tiny but not zero", "0.0000000001", "0", 1},
                      ComparisonCase{"far apart exponents", "1E-999999999", "-1E-999999999", 1},
                      ComparisonCase{"minus zero", "-0", "0", 0}),
    LabelName{});

// Operands written with E0 are the same numbers but leave the whole-number path, so the two
// paths must agree on every result and every error.
TEST(FastPath, AgreesWithTheGeneralArithmetic) {
  std::mt19937 generator(14);
  std::uniform_int_distribution<int> length(1, 9);
  std::uniform_int_distribution<int> digit(0, 9);
  std::bernoulli_distribution negative(0.3);
  const auto random_whole = [&] {
    std::string text = negative(generator) ? "-" : "";
    const int count = length(generator);
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + digit(generator));
    return text;
  };
  std::vector<std::string> samples = {"0", "1", "-1", "2", "999999999", "-999999999", "10"};
  for (int i = 0; i < 400; ++i) samples.push_back(random_whole());
  for (int i = 0; i <= 12; ++i) samples.push_back(std::to_string(i));
  const Arithmetic ops[] = {add, subtract, multiply, divide, integer_divide, remainder, power};
  int compared = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    for (std::size_t k = 0; k < 30; ++k) {
      const std::string &x = samples[i];
      const std::string &y = samples[(i * 31 + k * 17) % samples.size()];
      for (const Arithmetic op : ops) {
        const Outcome fast = outcome_of([&] { return ombrix::rexx::arithmetic(op, x, y, line); });
        const Outcome general =
            outcome_of([&] { return ombrix::rexx::arithmetic(op, x + "E0", y + "E0", line); });
        ASSERT_EQ(fast.value, general.value) << x << " op " << static_cast<int>(op) << " " << y;
        ASSERT_EQ(fast.error, general.error) << x << " op " << static_cast<int>(op) << " " << y;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// What the fast path computes itself must be what whole-number arithmetic gives.
TEST(FastPath, IsExactForWholeResults) {
  EXPECT_EQ(ombrix::rexx::arithmetic(add, "999999998", "1", line), "999999999");
  EXPECT_EQ(ombrix::rexx::arithmetic(multiply, "-31623", "31622", line), "-999982506");
  EXPECT_EQ(ombrix::rexx::arithmetic(integer_divide, "-7", "2", line), "-3");
  EXPECT_EQ(ombrix::rexx::arithmetic(remainder, "-7", "2", line), "-1");
  EXPECT_EQ(ombrix::rexx::arithmetic(power, "3", "18", line), "387420489");
  EXPECT_EQ(ombrix::rexx::arithmetic(power, "-3", "3", line), "-27");
  EXPECT_EQ(ombrix::rexx::arithmetic(divide, "100000000", "7", line), "14285714.3");
}

struct FunctionCase {
  const char *label;
  std::string_view name;
  std::vector<std::optional<std::string>> arguments;
  Outcome expected;
};

class NumberFunction : public ::testing::TestWithParam<FunctionCase> {};

Outcome call_function(std::string_view name,
                      const std::vector<std::optional<std::string>> &arguments) {
  for (const auto &row : ombrix::rexx::number_functions()) {
    if (row.name != name) continue;
    EXPECT_GE(arguments.size(), row.min_arguments);
    EXPECT_LE(arguments.size(), row.max_arguments);
    return outcome_of([&] { return row.handler(arguments, line); });
  }
  ADD_FAILURE() << "no function " << name;
  return {};
}

TEST_P(NumberFunction, GivesTheStandardResult) {
  expect_outcome(call_function(GetParam().name, GetParam().arguments), GetParam().expected);
}

const std::optional<std::string> omitted;

INSTANTIATE_TEST_SUITE_P(
    Values, NumberFunction,
    ::testing::Values(
        FunctionCase{"ABS of a negative keeps its digits", "ABS", {"-1.50"}, result("1.50")},
        FunctionCase{"ABS of a positive", "ABS", {"7"}, result("7")},
        FunctionCase{"ABS of minus zero", "ABS", {" -0.0 "}, result("0")},
        FunctionCase{"ABS with an exponent", "ABS", {"12.3E2"}, result("1230")},
        FunctionCase{"ABS rounds", "ABS", {"-1234567891"}, result("1.23456789E+9")},
        FunctionCase{"SIGN negative", "SIGN", {"-0.1"}, result("-1")},
        FunctionCase{"SIGN zero", "SIGN", {"0.000"}, result("0")},
        FunctionCase{"SIGN positive", "SIGN", {"12"}, result("1")},
        FunctionCase{"SIGN tiny", "SIGN", {"1E-20"}, result("1")},
        FunctionCase{"MAX", "MAX", {"1", "3", "2"}, result("3")},
        FunctionCase{"MAX of negatives", "MAX", {"-1.50", "-2"}, result("-1.50")},
        FunctionCase{"MAX keeps the first of equals", "MAX", {"1", "1.0"}, result("1")},
        FunctionCase{
            "MAX keeps the first of equals the other way", "MAX", {"1.0", "1"}, result("1.0")},
        FunctionCase{"MAX of one", "MAX", {" 007 "}, result("7")},
        FunctionCase{
            "MAX shows the number as arithmetic does", "MAX", {"1E3", "999"}, result("1000")},
        FunctionCase{"MIN", "MIN", {"1", "3", "2"}, result("1")},
        FunctionCase{"MIN of equals", "MIN", {"0.5", ".50"}, result("0.5")},
        FunctionCase{"C2D of a byte", "C2D", {"\x09"}, result("9")},
        FunctionCase{"C2D of a high byte", "C2D", {"\x81"}, result("129")},
        FunctionCase{"C2D of two bytes", "C2D", {"\xFF\x81"}, result("65409")},
        FunctionCase{"C2D of nothing", "C2D", {""}, result("0")},
        FunctionCase{"C2D of a letter", "C2D", {"a"}, result("97")},
        FunctionCase{"C2D signed in one byte", "C2D", {"\x81", "1"}, result("-127")},
        FunctionCase{"C2D padded to two bytes", "C2D", {"\x81", "2"}, result("129")},
        FunctionCase{"C2D signed in two bytes", "C2D", {"\xFF\x81", "2"}, result("-127")},
        FunctionCase{"C2D of the rightmost byte", "C2D", {"\xFF\x81", "1"}, result("-127")},
        FunctionCase{"C2D positive in one byte", "C2D", {"\xFF\x7F", "1"}, result("127")},
        FunctionCase{"C2D of F081 in two bytes", "C2D", {"\xF0\x81", "2"}, result("-3967")},
        FunctionCase{"C2D of length 0", "C2D", {std::string("\x00\x31", 2), "0"}, result("0")},
        FunctionCase{"C2D of minus one", "C2D", {"\xFF\xFF\xFF\xFF", "4"}, result("-1")},
        FunctionCase{"C2D of the largest", "C2D", {"\x3B\x9A\xC9\xFF"}, result("999999999")},
        FunctionCase{"C2D with leading zero bytes",
                     "C2D",
                     {std::string("\x00\x00\x00\x00\x3B\x9A\xC9\xFF", 8)},
                     result("999999999")},
        // X2C, X2B and B2X from the standard's definitions: blanks only between whole
        // groups, a leading zero or zeros supplied where digits are short.
        FunctionCase{
            "X2C of Hello with a blank between bytes", "X2C", {"48 65 6c6c6f"}, result("Hello")},
        FunctionCase{"X2C of an odd count of digits",
                     "X2C",
                     {"141"},
                     result("\x01"
                            "A")},
        FunctionCase{"X2C of nothing", "X2C", {""}, result("")},
        FunctionCase{"X2C refuses a blank inside a byte",
                     "X2C",
                     {"4 865"},
                     error(40, "X2C argument 1 must be a hexadecimal string; found \"4 865\"")},
        FunctionCase{"X2B", "X2B", {"C3"}, result("11000011")},
        FunctionCase{"X2B keeps leading zeros", "X2B", {"1"}, result("0001")},
        FunctionCase{"B2X", "B2X", {"11000011"}, result("C3")},
        FunctionCase{"B2X with blanks between nibbles and a short first group",
                     "B2X",
                     {"1 1000 0011"},
                     result("183")},
        FunctionCase{"B2X of nothing", "B2X", {""}, result("")},
        FunctionCase{"B2X refuses a digit that is not binary",
                     "B2X",
                     {"102"},
                     error(40, "B2X argument 1 must be a binary string; found \"102\"")},
        FunctionCase{"X2D", "X2D", {"0E"}, result("14")},
        FunctionCase{"X2D of 81", "X2D", {"81"}, result("129")},
        FunctionCase{"X2D of F81", "X2D", {"F81"}, result("3969")},
        FunctionCase{"X2D of FF81", "X2D", {"FF81"}, result("65409")},
        FunctionCase{"X2D with a blank and lower case", "X2D", {"c6 f0"}, result("50928")},
        FunctionCase{"X2D with an odd first group", "X2D", {"F 81"}, result("3969")},
        FunctionCase{"X2D of nothing", "X2D", {""}, result("0")},
        FunctionCase{"X2D signed in two digits", "X2D", {"81", "2"}, result("-127")},
        FunctionCase{"X2D padded to four digits", "X2D", {"81", "4"}, result("129")},
        FunctionCase{"X2D signed in four digits", "X2D", {"F081", "4"}, result("-3967")},
        FunctionCase{"X2D of the rightmost three", "X2D", {"F081", "3"}, result("129")},
        FunctionCase{"X2D of the rightmost two", "X2D", {"F081", "2"}, result("-127")},
        FunctionCase{"X2D of the rightmost one", "X2D", {"F081", "1"}, result("1")},
        FunctionCase{"X2D of length 0", "X2D", {"0031", "0"}, result("0")},
        FunctionCase{"X2D of the largest", "X2D", {"3B9AC9FF"}, result("999999999")},
        FunctionCase{"D2X", "D2X", {"9"}, result("9")},
        FunctionCase{"D2X of 129", "D2X", {"129"}, result("81")},
        FunctionCase{"D2X cut to one digit", "D2X", {"129", "1"}, result("1")},
        FunctionCase{"D2X in two digits", "D2X", {"129", "2"}, result("81")},
        FunctionCase{"D2X filled to four digits", "D2X", {"129", "4"}, result("0081")},
        FunctionCase{"D2X of 257 in two digits", "D2X", {"257", "2"}, result("01")},
        FunctionCase{"D2X negative in two digits", "D2X", {"-127", "2"}, result("81")},
        FunctionCase{"D2X negative in four digits", "D2X", {"-127", "4"}, result("FF81")},
        FunctionCase{"D2X of length 0", "D2X", {"12", "0"}, result("")},
        FunctionCase{"D2X of zero", "D2X", {"0"}, result("0")},
        FunctionCase{"D2X of an exponent", "D2X", {"1E3"}, result("3E8")},
        FunctionCase{"D2X of the largest", "D2X", {"999999999"}, result("3B9AC9FF")},
        FunctionCase{"D2X of minus one in twenty digits",
                     "D2X",
                     {"-1", "20"},
                     result("FFFFFFFFFFFFFFFFFFFF")},
        FunctionCase{"D2C", "D2C", {"9"}, result("\x09")},
        FunctionCase{"D2C of 129", "D2C", {"129"}, result("\x81")},
        FunctionCase{"D2C in one byte", "D2C", {"129", "1"}, result("\x81")},
        FunctionCase{
            "D2C filled to two bytes", "D2C", {"129", "2"}, result(std::string("\x00\x81", 2))},
        FunctionCase{"D2C of 257 cut to one byte", "D2C", {"257", "1"}, result("\x01")},
        FunctionCase{"D2C negative in one byte", "D2C", {"-127", "1"}, result("\x81")},
        FunctionCase{"D2C negative in two bytes", "D2C", {"-127", "2"}, result("\xFF\x81")},
        FunctionCase{
            "D2C of minus one in four bytes", "D2C", {"-1", "4"}, result("\xFF\xFF\xFF\xFF")},
        FunctionCase{"D2C of length 0", "D2C", {"12", "0"}, result("")},
        FunctionCase{"D2C of zero", "D2C", {"0"}, result(std::string(1, '\0'))},
        FunctionCase{"D2C of a letter", "D2C", {"65"}, result("A")}),
    LabelName{});

INSTANTIATE_TEST_SUITE_P(
    Datatype, NumberFunction,
    ::testing::Values(
        FunctionCase{"a number with blanks", "DATATYPE", {" 12 "}, result("NUM")},
        FunctionCase{"a number with an exponent", "DATATYPE", {"1.5E3"}, result("NUM")},
        FunctionCase{"a word", "DATATYPE", {"abc"}, result("CHAR")},
        FunctionCase{"nothing", "DATATYPE", {""}, result("CHAR")},
        FunctionCase{"alphanumeric", "DATATYPE", {"abc12", "A"}, result("1")},
        FunctionCase{"alphanumeric with a blank", "DATATYPE", {"abc 12", "A"}, result("0")},
        FunctionCase{"alphanumeric nothing", "DATATYPE", {"", "A"}, result("0")},
        FunctionCase{"binary", "DATATYPE", {"0101 1100", "B"}, result("1")},
        FunctionCase{"binary with a short first group", "DATATYPE", {"101 1100", "B"}, result("1")},
        FunctionCase{"binary with a short last group", "DATATYPE", {"0101 110", "B"}, result("0")},
        FunctionCase{"binary nothing", "DATATYPE", {"", "B"}, result("1")},
        FunctionCase{"binary with a 2", "DATATYPE", {"012", "B"}, result("0")},
        FunctionCase{"lower case", "DATATYPE", {"abc", "L"}, result("1")},
        FunctionCase{"not lower case", "DATATYPE", {"aBc", "L"}, result("0")},
        FunctionCase{"mixed case", "DATATYPE", {"aBc", "M"}, result("1")},
        FunctionCase{"mixed case with a digit", "DATATYPE", {"aB1", "M"}, result("0")},
        FunctionCase{"upper case", "DATATYPE", {"ABC", "U"}, result("1")},
        FunctionCase{"not upper case", "DATATYPE", {"ABc", "U"}, result("0")},
        FunctionCase{"number", "DATATYPE", {"1.5", "N"}, result("1")},
        FunctionCase{"number with blanks around the sign", "DATATYPE", {" - 1 ", "N"}, result("1")},
        FunctionCase{"two points", "DATATYPE", {"1.5.", "N"}, result("0")},
        FunctionCase{"symbol", "DATATYPE", {"x.y!?_1", "S"}, result("1")},
        FunctionCase{"constant symbol with an exponent", "DATATYPE", {"1E+3", "S"}, result("1")},
        FunctionCase{"not a symbol", "DATATYPE", {"a-b", "S"}, result("0")},
        FunctionCase{"symbol nothing", "DATATYPE", {"", "S"}, result("0")},
        FunctionCase{"whole", "DATATYPE", {"5.0", "W"}, result("1")},
        FunctionCase{"not whole", "DATATYPE", {"1.5", "W"}, result("0")},
        FunctionCase{"whole beyond nine digits", "DATATYPE", {"1E9", "W"}, result("0")},
        FunctionCase{"type in lower case", "DATATYPE", {"1E3", "w"}, result("1")},
        FunctionCase{
            "only the type's first letter counts", "DATATYPE", {"12", "Number"}, result("1")},
        FunctionCase{"hexadecimal", "DATATYPE", {"0A ff", "X"}, result("1")},
        FunctionCase{"hexadecimal with half a byte last", "DATATYPE", {"0A f", "X"}, result("0")},
        FunctionCase{"hexadecimal nothing", "DATATYPE", {"", "X"}, result("1")},
        FunctionCase{"hexadecimal with a leading blank", "DATATYPE", {" 0A", "X"}, result("0")},
        FunctionCase{"hexadecimal with a G", "DATATYPE", {"0g", "X"}, result("0")}),
    LabelName{});

INSTANTIATE_TEST_SUITE_P(
    Errors, NumberFunction,
    ::testing::Values(
        FunctionCase{"ABS of a word",
                     "ABS",
                     {"x"},
                     error(40, "ABS argument 1 must be a number; found \"x\"")},
        FunctionCase{"SIGN of nothing",
                     "SIGN",
                     {""},
                     error(40, "SIGN argument 1 must be a number; found \"\"")},
        FunctionCase{"MAX of a word",
                     "MAX",
                     {"1", "x"},
                     error(40, "MAX argument 2 must be a number; found \"x\"")},
        FunctionCase{"MIN with an argument left out",
                     "MIN",
                     {"1", omitted, "2"},
                     error(40, "Missing argument in invocation of MIN; argument 2 is required")},
        FunctionCase{"D2X of a negative without a length",
                     "D2X",
                     {"-1"},
                     error(40, "D2X argument 1 must be zero or positive; found \"-1\"")},
        FunctionCase{"D2X of a fraction",
                     "D2X",
                     {"1.5"},
                     error(40, "D2X argument 1 must be a whole number; found \"1.5\"")},
        FunctionCase{"D2X of a negative length",
                     "D2X",
                     {"1", "-1"},
                     error(40, "D2X argument 2 must be zero or positive; found \"-1\"")},
        FunctionCase{"D2X of ten digits",
                     "D2X",
                     {"1000000000"},
                     error(40, "D2X argument 1 must be a whole number; found \"1000000000\"")},
        FunctionCase{"D2C of a word",
                     "D2C",
                     {"x"},
                     error(40, "D2C argument 1 must be a whole number; found \"x\"")},
        FunctionCase{"D2C of a negative without a length",
                     "D2C",
                     {"-5"},
                     error(40, "D2C argument 1 must be zero or positive; found \"-5\"")},
        FunctionCase{"D2X longer than a string may be",
                     "D2X",
                     {"1", "16777217"},
                     error(5,
                           "A string of 16777217 characters is longer than the limit of "
                           "16777216")},
        FunctionCase{"X2D of a G",
                     "X2D",
                     {"0G"},
                     error(40, "X2D argument 1 must be a hexadecimal string; found \"0G\"")},
        FunctionCase{"X2D with half a byte after a blank",
                     "X2D",
                     {"0A B"},
                     error(40, "X2D argument 1 must be a hexadecimal string; found \"0A B\"")},
        FunctionCase{"X2D with a leading blank",
                     "X2D",
                     {" 0A"},
                     error(40, "X2D argument 1 must be a hexadecimal string; found \" 0A\"")},
        FunctionCase{"X2D of ten digits",
                     "X2D",
                     {"3B9ACA00"},
                     error(40,
                           "X2D argument 1 cannot be expressed as a whole number; found "
                           "\"3B9ACA00\"")},
        FunctionCase{"X2D with a length that is not whole",
                     "X2D",
                     {"81", "x"},
                     error(40, "X2D argument 2 must be a whole number; found \"x\"")},
        FunctionCase{"C2D of ten digits",
                     "C2D",
                     {std::string("\x3B\x9A\xCA\x00", 4)},
                     error(40, "C2D argument 1 cannot be expressed as a whole number; found \"" +
                                   std::string("\x3B\x9A\xCA\x00", 4) + "\"")},
        FunctionCase{"C2D of five bytes",
                     "C2D",
                     {std::string("\x01\x00\x00\x00\x00", 5)},
                     error(40, "C2D argument 1 cannot be expressed as a whole number; found \"" +
                                   std::string("\x01\x00\x00\x00\x00", 5) + "\"")},
        FunctionCase{"C2D of the most negative",
                     "C2D",
                     {std::string("\x80\x00\x00\x00", 4), "4"},
                     error(40, "C2D argument 1 cannot be expressed as a whole number; found \"" +
                                   std::string("\x80\x00\x00\x00", 4) + "\"")},
        FunctionCase{"C2D with a fractional length",
                     "C2D",
                     {"a", "1.5"},
                     error(40, "C2D argument 2 must be a whole number; found \"1.5\"")},
        FunctionCase{"DATATYPE of an unknown type",
                     "DATATYPE",
                     {"a", "Q"},
                     error(40,
                           "DATATYPE argument 2, option must start with one of \"ABLMNSUWX\"; "
                           "found \"Q\"")},
        FunctionCase{"DATATYPE of an empty type",
                     "DATATYPE",
                     {"a", ""},
                     error(40,
                           "DATATYPE argument 2, option must start with one of \"ABLMNSUWX\"; "
                           "found \"\"")}),
    LabelName{});

}  // namespace
}  // namespace qalpik_test
