// DATE, TIME and RANDOM called as the interpreter calls them, at fixed clause times: every
// option and conversion, the relations between the forms, every error with its message, the
// elapsed-time clock, and the repeatable sequences of a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rexx/builtins.hpp"
#include "rexx/datetime.hpp"
#include "rexx/error.hpp"
#include "support/fake_context.hpp"

namespace {

using ombrix::rexx::ArgumentView;
using ombrix::rexx::BuiltinCall;
using ombrix::rexx::RexxError;
using ombrix::rexx::TimeStamp;
using qalpik_test::FakeContext;

// A TimeStamp counts microseconds from 0001-01-01 00:00, the origin that stamp() builds on, so a
// second is 1'000'000 of them and a day 86'400'000'000. Every clause time in these tests is
// written in this unit.
constexpr TimeStamp second = 1'000'000;
constexpr TimeStamp day = 86'400 * second;

// Days since 1970-01-01 of a Gregorian date, by Howard Hinnant's days_from_civil: another
// way to the days than the standard's, so that the tests do not share the code's mistakes.
long long days_from_civil(long long year, long long month, long long day_of_month) {
  // January and February count as the last months of the year before, so that a leap day is the
  // last day of its counting year and shifts no later month. 29 Feb 2024 is handled in year 2023.
  year -= month <= 2 ? 1 : 0;
  // C++ division truncates towards zero. Taking 399 off a negative year first makes the era round
  // down instead, so year -1 gives -400 / 400 = -1 and year_of_era stays within 0 to 399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31
  // for April, 61 for May, 337 for February. 29 February is then day 337 + 29 - 1 = 365, counted
  // from 0.
  const long long day_of_year =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day_of_month - 1;
  // No term for the 400th year is needed: its leap day is the last day of the era, after which the
  // next era begins, and year_of_era never reaches 400.
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
  // For 0001-01-01 the era is 0 and the day 306, which gives 306 - 719468 = -719162, the value
  // base_days cancels to 0.
  return era * 146097 + day_of_era - 719468;
}

// 0001-01-01 is 719162 days before 1970-01-01 (Python's date(1970, 1, 1).toordinal() - 1).
constexpr long long days_to_1970 = 719162;

// Counts from 0, with 0001-01-01 as day 0. This is the numbering the tests expect of DATE('B'), so
// results can be compared with it directly.
long long base_days(long long year, long long month, long long day_of_month) {
  return days_from_civil(year, month, day_of_month) + days_to_1970;
}

// Nothing is range checked: the fields are only scaled and added, so the caller must give a real
// date and time. Omitted time fields mean midnight.
TimeStamp stamp(long long year, long long month, long long day_of_month, long long hour = 0,
                long long minute = 0, long long seconds = 0, long long microsecond = 0) {
  return base_days(year, month, day_of_month) * day +
         ((hour * 60 + minute) * 60 + seconds) * second + microsecond;
}

// Finds the function in the built-in table and runs it through call_builtin instead of its handler
// directly, so that the argument errors the tests expect (40.4, 40.12, 40.21, 40.28) can arise
// too. The name must be spelled exactly as in the table.
std::string call(FakeContext &context, std::string_view name,
                 std::initializer_list<ArgumentView> arguments) {
  const auto rows = ombrix::rexx::datetime_builtins();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [name](const auto &candidate) { return candidate.name == name; });
  // A logic_error is not the RexxError that error_of catches, so a misspelt function name ends the
  // test instead of being compared with an expected message.
  if (row == rows.end()) throw std::logic_error("no such function");
  const std::vector<ArgumentView> list(arguments);
  BuiltinCall built_in(row->name, list, context);
  return ombrix::rexx::call_builtin(*row, built_in);
}

// The error a call raises: its number and message, or "none" and the result.
std::string error_of(FakeContext &context, std::string_view name,
                     std::initializer_list<ArgumentView> arguments) {
  // The "none: " prefix keeps a call that unexpectedly succeeds from matching an expected error,
  // and shows the result it returned in the failure output.
  try {
    return "none: " + call(context, name, arguments);
  } catch (const RexxError &error) {
    return error.number() + " " + error.message();
  }
}

std::string text(long long value) {
  return std::to_string(value);
}

// DATE in every form, at dates that matter: year 1, the century years, leap days, the
// last day of a leap year and of year 9999. Worked out with Python's datetime.
struct DateRow {
  TimeStamp now;
  // The texts stand in the order of the option letters B, D, E, M, N, O, S, U, W. The base day
  // counts from 0 but the day of the year from 1, so 1 Jan 0001 is "0" in one and "1" in the
  // other.
  const char *base, *days, *european, *month, *normal, *ordered, *standard, *usa, *weekday;
};

// The neighbouring rows for 1900 show a century year without a leap day: 28 February is day 693653
// and 1 March is 693654. In 2000 the last day is 366. Rows at 23:59:59 check that a late time
// never rounds up to the next day.
const DateRow date_rows[] = {
    {stamp(1, 1, 1), "0", "1", "01/01/01", "January", "1 Jan 0001", "01/01/01", "00010101",
     "01/01/01", "Monday"},
    {stamp(1900, 2, 28, 23, 59, 59), "693653", "59", "28/02/00", "February", "28 Feb 1900",
     "00/02/28", "19000228", "02/28/00", "Wednesday"},
    {stamp(1900, 3, 1), "693654", "60", "01/03/00", "March", "1 Mar 1900", "00/03/01", "19000301",
     "03/01/00", "Thursday"},
    {stamp(1970, 1, 1, 12), "719162", "1", "01/01/70", "January", "1 Jan 1970", "70/01/01",
     "19700101", "01/01/70", "Thursday"},
    {stamp(2000, 12, 31, 23, 59, 59, 999999), "730484", "366", "31/12/00", "December",
     "31 Dec 2000", "00/12/31", "20001231", "12/31/00", "Sunday"},
    {stamp(2023, 3, 1), "738579", "60", "01/03/23", "March", "1 Mar 2023", "23/03/01", "20230301",
     "03/01/23", "Wednesday"},
    {stamp(2024, 2, 29, 12), "738944", "60", "29/02/24", "February", "29 Feb 2024", "24/02/29",
     "20240229", "02/29/24", "Thursday"},
    {stamp(2026, 12, 20, 8, 30), "739969", "354", "20/12/26", "December", "20 Dec 2026", "26/12/20",
     "20261220", "12/20/26", "Sunday"},
    {stamp(9999, 12, 31, 23, 59, 59, 999999), "3652058", "365", "31/12/99", "December",
     "31 Dec 9999", "99/12/31", "99991231", "12/31/99", "Friday"},
};

TEST(Date, EveryFormOfTheClauseDate) {
  for (const DateRow &row : date_rows) {
    // A fresh context for each row keeps state left by one call, such as an origin or a random
    // seed, out of the next row.
    FakeContext context;
    context.now = row.now;
    SCOPED_TRACE(row.standard);
    EXPECT_EQ(call(context, "DATE", {"B"}), row.base);
    EXPECT_EQ(call(context, "DATE", {"D"}), row.days);
    EXPECT_EQ(call(context, "DATE", {"E"}), row.european);
    EXPECT_EQ(call(context, "DATE", {"M"}), row.month);
    EXPECT_EQ(call(context, "DATE", {"N"}), row.normal);
    EXPECT_EQ(call(context, "DATE", {"O"}), row.ordered);
    EXPECT_EQ(call(context, "DATE", {"S"}), row.standard);
    EXPECT_EQ(call(context, "DATE", {"U"}), row.usa);
    EXPECT_EQ(call(context, "DATE", {"W"}), row.weekday);
    // Without an option DATE gives the normal form, the same text as DATE('N').
    EXPECT_EQ(call(context, "DATE", {}), row.normal);
  }
}

TEST(Date, OptionsAreTheirFirstLetterInEitherCase) {
  FakeContext context;
  context.now = stamp(2026, 12, 20);
  EXPECT_EQ(call(context, "DATE", {"Weekday"}), "Sunday");
  EXPECT_EQ(call(context, "DATE", {"sorted"}), "20261220");
  EXPECT_EQ(call(context, "DATE", {"base"}), "739969");
  // An omitted option converts to the normal form, while the format word is cut to its first
  // letter just as the option is, so "standard" reads the value as S.
  EXPECT_EQ(call(context, "DATE", {std::nullopt, "20261220", "standard"}), "20 Dec 2026");
}

// For days spread over the whole range: DATE('B') is the day's number, DATE('S') its date
// by another computation, DATE('D') its distance from the first of January, DATE('W') its
// place in the week; and each form that can be converted converts back to the same day.
TEST(Date, FormsAgreeAcrossTheRange) {
  // The hand-picked days surround the edges of the first two years and the end of the range: 58 is
  // 28 Feb 0001, 59 is 1 March, 364 is 31 December and 365 is 1 Jan 0002. 3652058 is 31 Dec 9999.
  std::vector<long long> days = {0, 58, 59, 60, 364, 365, 3652058, 3652057};
  // The step leaves remainder 5 when divided by 7, so consecutive samples fall on different
  // weekdays and all seven come up. It gives 367 samples over the range.
  for (long long d = 0; d < 3652059; d += 9973) days.push_back(d);
  const std::string_view weekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday"};
  for (long long d : days) {
    FakeContext context;
    // One o'clock in the afternoon, so that a form which failed to drop the time of day would give
    // a wrong day.
    context.now = d * day + 13LL * 3600 * second;
    SCOPED_TRACE(d);
    // This assertion ends the whole test at the first wrong day number, because the checks after
    // it all take d as the day the context stands on.
    ASSERT_EQ(call(context, "DATE", {"B"}), text(d));
    const std::string sorted = call(context, "DATE", {"S"});
    // The sorted form has a four-digit year with leading zeros, so the parts stand at fixed
    // places. std::stoll reads base 10 by default, and "0008" is 8 rather than a bad octal number.
    const long long year = std::stoll(sorted.substr(0, 4));
    const long long month = std::stoll(sorted.substr(4, 2));
    const long long day_of_month = std::stoll(sorted.substr(6, 2));
    EXPECT_EQ(base_days(year, month, day_of_month), d);
    // The difference from 1 January starts at 0 and DATE('D') starts at 1, hence the added day.
    EXPECT_EQ(call(context, "DATE", {"D"}), text(d - base_days(year, 1, 1) + 1));
    // Day 0 was a Monday, so the remainder by 7 indexes the names directly: 3652058 leaves 4,
    // which is Friday.
    EXPECT_EQ(call(context, "DATE", {"W"}), weekdays[d % 7]);
    // M and W are left out because a month or weekday name does not identify a day. D, E, O and U
    // leave out the year or its century. They convert back only because the clause date, which
    // fills the gap, is the day itself.
    for (const char *format : {"B", "D", "E", "N", "O", "S", "U"}) {
      const std::string written = call(context, "DATE", {format});
      EXPECT_EQ(call(context, "DATE", {"B", written, format}), text(d)) << format << " " << written;
    }
  }
}

struct ConversionRow {
  // An omitted option here means the result is written in the normal form, as it is for a call
  // without arguments.
  ArgumentView option;
  const char *value;
  // An omitted format means that the value is read as N, for both DATE and TIME.
  ArgumentView format;
  const char *expected;
};

// With the clause in 2026, which decides the year of a D date and the century of E, O and U
// dates: from fifty years before it, 1976 to 2075.
const ConversionRow date_conversions[] = {
    {"S", "20 Dec 2026", std::nullopt, "20261220"},
    {"B", "20 Dec 2026", std::nullopt, "739969"},
    {"B", "20 Dec 2026", "N", "739969"},
    {"N", "20261220", "S", "20 Dec 2026"},
    {std::nullopt, "20261220", "S", "20 Dec 2026"},
    {"W", "20261220", "S", "Sunday"},
    {"M", "20261220", "S", "December"},
    {"D", "20261220", "S", "354"},
    {"S", "20261220", "S", "20261220"},
    {"E", "739969", "B", "20/12/26"},
    {"O", "739969", "B", "26/12/20"},
    {"U", "739969", "B", "12/20/26"},
    {"S", "20/12/26", "E", "20261220"},
    {"S", "26/12/20", "O", "20261220"},
    {"S", "12/20/26", "U", "20261220"},
    {"S", "354", "D", "20261220"},
    {"S", "1", "D", "20260101"},
    {"S", "365", "D", "20261231"},
    {"N", "0", "B", "1 Jan 0001"},
    {"W", "0", "B", "Monday"},
    {"N", "3652058", "B", "31 Dec 9999"},
    {"B", "1 Jan 0001", std::nullopt, "0"},
    {"B", "31 Dec 9999", std::nullopt, "3652058"},
    {"S", "29 Feb 2024", "N", "20240229"},
    {"N", "20000229", "S", "29 Feb 2000"},
    {"D", "20001231", "S", "366"},
    {"D", "19000301", "S", "60"},
    {"S", "01/01/76", "U", "19760101"},
    {"S", "01/01/75", "U", "20750101"},
    {"S", "01/01/00", "U", "20000101"},
    {"S", "31/12/99", "E", "19991231"},
    {"S", "50/06/15", "O", "20500615"},
    {"standard", "20 Dec 2026", "normal", "20261220"},
    {"weekday", "739969", "base", "Sunday"},
};

TEST(Date, Conversions) {
  for (const ConversionRow &row : date_conversions) {
    FakeContext context;
    // The expected results for D, E, O and U values depend on this year. Moving the clause to
    // another year changes them: the value "354" is 20 December only in a year without a leap day.
    context.now = stamp(2026, 6, 1, 12);
    SCOPED_TRACE(row.value);
    // A row without a format is called with two arguments instead of three with the last omitted,
    // so the table also exercises the shorter argument list.
    if (row.format) {
      EXPECT_EQ(call(context, "DATE", {row.option, row.value, row.format}), row.expected);
    } else {
      EXPECT_EQ(call(context, "DATE", {row.option, row.value}), row.expected);
    }
  }
}

// January and February have 31 + 29 = 60 days in 2024, so day 60 is 29 February. In 2023 they have
// 59, and day 60 is 1 March. Day 366 exists only in the leap year.
TEST(Date, DayOfYearConvertsInTheClauseYear) {
  FakeContext context;
  context.now = stamp(2024, 7, 4);
  EXPECT_EQ(call(context, "DATE", {"S", "60", "D"}), "20240229");
  EXPECT_EQ(call(context, "DATE", {"S", "366", "D"}), "20241231");
  context.now = stamp(2023, 7, 4);
  EXPECT_EQ(call(context, "DATE", {"S", "60", "D"}), "20230301");
}

TEST(Date, CenturyWindowInYear9999) {
  FakeContext context;
  // The window begins fifty years earlier, at 9949, and would end at 10048. So 49 is the first
  // year in it, 99 is the clause year itself, and only 00 to 48 fall past 9999.
  context.now = stamp(9999, 6, 1);
  EXPECT_EQ(call(context, "DATE", {"S", "01/01/99", "U"}), "99990101");
  EXPECT_EQ(call(context, "DATE", {"S", "01/01/49", "U"}), "99490101");
  // 48 is 10048, past the last year.
  EXPECT_EQ(error_of(context, "DATE", {"S", "01/01/48", "U"}),
            "40.18 DATE conversion must have a year in the range 0001 to 9999");
}

struct ErrorRow {
  // For all three arguments std::nullopt is an omitted argument and "" is one that is present but
  // empty. The two give different errors: an omitted option is allowed, an empty one is 40.21.
  ArgumentView option;
  ArgumentView value;
  ArgumentView format;
  const char *expected;
};

// Omitted arguments at the end are dropped from the call, while an omitted value before a format
// keeps its place. The row {"S", nullopt, "S"} is therefore called with three arguments, and {"X",
// nullopt, nullopt} with one.
std::string error_of_row(FakeContext &context, std::string_view name, const ErrorRow &row) {
  if (row.format) return error_of(context, name, {row.option, row.value, row.format});
  if (row.value) return error_of(context, name, {row.option, row.value});
  return error_of(context, name, {row.option});
}

// Error 40.19 names the format by its capital letter, with "N" when it was omitted and "B" for
// "base", while 40.28 quotes the whole word given, as with "Weekday". The range check wins over
// the format check: 99991232 lies past the last day and is 40.18, but 20260230 is within the range
// and is 40.19.
const ErrorRow date_errors[] = {
    // A format without a value.
    {"S", std::nullopt, "S",
     "40.19 DATE argument 2, \"\", is not in the format described by argument 3, \"S\""},
    {std::nullopt, std::nullopt, "base",
     "40.19 DATE argument 2, \"\", is not in the format described by argument 3, \"B\""},
    // Values not written as DATE writes them in their format.
    {"S", "31 Feb 2026", std::nullopt,
     "40.19 DATE argument 2, \"31 Feb 2026\", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "20 Dec 26", "N",
     "40.19 DATE argument 2, \"20 Dec 26\", is not in the format described by argument 3, \"N\""},
    {"S", "01 Jan 2026", "N",
     "40.19 DATE argument 2, \"01 Jan 2026\", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "20 dec 2026", "N",
     "40.19 DATE argument 2, \"20 dec 2026\", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "20 December 2026", "N",
     "40.19 DATE argument 2, \"20 December 2026\", is not in the format described by argument "
     "3, \"N\""},
    {"S", " 20 Dec 2026", "N",
     "40.19 DATE argument 2, \" 20 Dec 2026\", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "20  Dec 2026", "N",
     "40.19 DATE argument 2, \"20  Dec 2026\", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "20 Dec 2026 ", "N",
     "40.19 DATE argument 2, \"20 Dec 2026 \", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "20 Dec", "N",
     "40.19 DATE argument 2, \"20 Dec\", is not in the format described by argument 3, \"N\""},
    {"S", "29 Feb 2023", "N",
     "40.19 DATE argument 2, \"29 Feb 2023\", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "29 Feb 1900", "N",
     "40.19 DATE argument 2, \"29 Feb 1900\", is not in the format described by argument 3, "
     "\"N\""},
    {"S", "20261320", "S",
     "40.19 DATE argument 2, \"20261320\", is not in the format described by argument 3, \"S\""},
    {"S", "20260020", "S",
     "40.19 DATE argument 2, \"20260020\", is not in the format described by argument 3, \"S\""},
    {"S", "20260230", "S",
     "40.19 DATE argument 2, \"20260230\", is not in the format described by argument 3, \"S\""},
    {"S", "20261200", "S",
     "40.19 DATE argument 2, \"20261200\", is not in the format described by argument 3, \"S\""},
    {"S", "2026122", "S",
     "40.19 DATE argument 2, \"2026122\", is not in the format described by argument 3, \"S\""},
    {"S", "2026-12-20", "S",
     "40.19 DATE argument 2, \"2026-12-20\", is not in the format described by argument 3, "
     "\"S\""},
    {"S", "", "S",
     "40.19 DATE argument 2, \"\", is not in the format described by argument 3, \"S\""},
    {"S", "x", "B",
     "40.19 DATE argument 2, \"x\", is not in the format described by argument 3, \"B\""},
    {"S", "1.5", "B",
     "40.19 DATE argument 2, \"1.5\", is not in the format described by argument 3, \"B\""},
    {"S", "1.0", "B",
     "40.19 DATE argument 2, \"1.0\", is not in the format described by argument 3, \"B\""},
    {"S", "+5", "B",
     "40.19 DATE argument 2, \"+5\", is not in the format described by argument 3, \"B\""},
    {"S", "1E3", "B",
     "40.19 DATE argument 2, \"1E3\", is not in the format described by argument 3, \"B\""},
    {"S", "32/01/26", "E",
     "40.19 DATE argument 2, \"32/01/26\", is not in the format described by argument 3, \"E\""},
    {"S", "1/01/26", "E",
     "40.19 DATE argument 2, \"1/01/26\", is not in the format described by argument 3, \"E\""},
    {"S", "01/01/2026", "E",
     "40.19 DATE argument 2, \"01/01/2026\", is not in the format described by argument 3, "
     "\"E\""},
    {"S", "01/01", "E",
     "40.19 DATE argument 2, \"01/01\", is not in the format described by argument 3, \"E\""},
    {"S", "01/13/26", "O",
     "40.19 DATE argument 2, \"01/13/26\", is not in the format described by argument 3, \"O\""},
    {"S", "13/01/26", "U",
     "40.19 DATE argument 2, \"13/01/26\", is not in the format described by argument 3, \"U\""},
    {"S", "366", "D",
     "40.19 DATE argument 2, \"366\", is not in the format described by argument 3, \"D\""},
    {"S", "0", "D",
     "40.19 DATE argument 2, \"0\", is not in the format described by argument 3, \"D\""},
    // Days before 0001-01-01 or after 9999-12-31, found before the value is written back.
    {"S", "-1", "B", "40.18 DATE conversion must have a year in the range 0001 to 9999"},
    {"S", "3652059", "B", "40.18 DATE conversion must have a year in the range 0001 to 9999"},
    {"S", "00000101", "S", "40.18 DATE conversion must have a year in the range 0001 to 9999"},
    {"S", "99991232", "S", "40.18 DATE conversion must have a year in the range 0001 to 9999"},
    {"S", "1 Jan 0000", "N", "40.18 DATE conversion must have a year in the range 0001 to 9999"},
    {"S", "1 Jan 10000", "N", "40.18 DATE conversion must have a year in the range 0001 to 9999"},
    // The checklist's.
    {"X", std::nullopt, std::nullopt,
     "40.28 DATE argument 1, option must start with one of \"BDEMNOSUW\"; found \"X\""},
    {"", std::nullopt, std::nullopt, "40.21 DATE argument 1 must not be null"},
    {"S", "x", "M",
     "40.28 DATE argument 3, option must start with one of \"BDENOSU\"; found \"M\""},
    {"S", "x", "Weekday",
     "40.28 DATE argument 3, option must start with one of \"BDENOSU\"; found \"Weekday\""},
    {"S", "x", "", "40.21 DATE argument 3 must not be null"},
};

TEST(Date, Errors) {
  for (const ErrorRow &row : date_errors) {
    FakeContext context;
    // 2026 is not a leap year, and the row that rejects day 366 relies on that.
    context.now = stamp(2026, 6, 1, 12);
    EXPECT_EQ(error_of_row(context, "DATE", row), row.expected);
  }
  FakeContext context;
  // The call is written out because an ErrorRow holds at most three arguments.
  EXPECT_EQ(error_of(context, "DATE", {"S", "1", "B", "x"}),
            "40.4 Too many arguments in invocation of DATE; maximum expected is 3");
}

TEST(Date, ClauseTimeOutOfRange) {
  // One context serves the whole test. After the loop it still holds the later of the two times,
  // and the last two checks rely on the clause being out of range.
  FakeContext context;
  // These are the nearest times outside the range on each side: one microsecond before 0001-01-01
  // and the first moment of 10000-01-01.
  for (TimeStamp now : {TimeStamp{-1}, 3652059 * day}) {
    context.now = now;
    EXPECT_EQ(error_of(context, "DATE", {}),
              "40.18 DATE conversion must have a year in the range 0001 to 9999");
    // TIME is refused too, although the time of day alone could be worked out from such a stamp;
    // its message differs only in the function's name.
    EXPECT_EQ(error_of(context, "TIME", {"S"}),
              "40.18 TIME conversion must have a year in the range 0001 to 9999");
  }
  // A D or two-digit-year value needs the clause's year.
  EXPECT_EQ(error_of(context, "DATE", {"S", "1", "D"}),
            "40.18 DATE conversion must have a year in the range 0001 to 9999");
  // A conversion that needs no clause date does not look at it.
  EXPECT_EQ(call(context, "DATE", {"S", "0", "B"}), "00010101");
}

// TIME in every form at times of the day that matter; the civil form writes midnight as
// 12:00am and noon as 12:00pm, as a clock does.
struct TimeRow {
  TimeStamp now;
  // The texts stand in the order of the option letters C, H, L, M, N, S. Minutes and seconds count
  // from midnight, not within the hour: 13:05:09 is 13 * 60 + 5 = 785 minutes and 785 * 60 + 9 =
  // 47109 seconds.
  const char *civil, *hours, *long_form, *minutes, *normal, *seconds;
};

// Smaller units are cut off, never rounded: one microsecond before noon is still 11:59am, hour 11,
// minute 719 and second 43199. The civil form has no leading zero on the hour, and the normal and
// long forms do.
const TimeRow time_rows[] = {
    {stamp(1, 1, 1), "12:00am", "0", "00:00:00.000000", "0", "00:00:00", "0"},
    {stamp(2026, 12, 20, 0, 5, 9, 1), "12:05am", "0", "00:05:09.000001", "5", "00:05:09", "309"},
    {stamp(2024, 2, 29, 9, 7, 3, 500000), "9:07am", "9", "09:07:03.500000", "547", "09:07:03",
     "32823"},
    {stamp(2026, 12, 20, 11, 59, 59, 999999), "11:59am", "11", "11:59:59.999999", "719", "11:59:59",
     "43199"},
    {stamp(2026, 12, 20, 12), "12:00pm", "12", "12:00:00.000000", "720", "12:00:00", "43200"},
    {stamp(2026, 12, 20, 12, 59), "12:59pm", "12", "12:59:00.000000", "779", "12:59:00", "46740"},
    {stamp(2026, 12, 20, 13, 5, 9, 42), "1:05pm", "13", "13:05:09.000042", "785", "13:05:09",
     "47109"},
    {stamp(9999, 12, 31, 23, 59, 59, 999999), "11:59pm", "23", "23:59:59.999999", "1439",
     "23:59:59", "86399"},
};

TEST(Time, EveryFormOfTheClauseTime) {
  for (const TimeRow &row : time_rows) {
    FakeContext context;
    context.now = row.now;
    SCOPED_TRACE(row.long_form);
    EXPECT_EQ(call(context, "TIME", {"C"}), row.civil);
    EXPECT_EQ(call(context, "TIME", {"H"}), row.hours);
    EXPECT_EQ(call(context, "TIME", {"L"}), row.long_form);
    EXPECT_EQ(call(context, "TIME", {"M"}), row.minutes);
    EXPECT_EQ(call(context, "TIME", {"N"}), row.normal);
    EXPECT_EQ(call(context, "TIME", {"S"}), row.seconds);
    EXPECT_EQ(call(context, "TIME", {}), row.normal);
    EXPECT_EQ(call(context, "TIME", {"long"}), row.long_form);
  }
}

// Over the day, TIME('S'), ('M') and ('H') are what TIME('L') says, and each form converts
// back to the time it keeps.
TEST(Time, FormsAgreeOverTheDay) {
  // The step of 997 seconds gives 87 times, spread so that hours, minutes and seconds all vary.
  for (long long s = 0; s < 86400; s += 997) {
    FakeContext context;
    // Derives a different fraction for each sample without a random source, so a failure can be
    // repeated: s = 997 gives 7895243, and the remainder is 895243 microseconds.
    const long long microsecond = (s * 7919) % 1'000'000;
    context.now = stamp(2026, 12, 20) + s * second + microsecond;
    SCOPED_TRACE(s);
    const std::string long_form = call(context, "TIME", {"L"});
    const long long hour = std::stoll(long_form.substr(0, 2));
    const long long minute = std::stoll(long_form.substr(3, 2));
    const long long seconds = std::stoll(long_form.substr(6, 2));
    EXPECT_EQ(3600 * hour + 60 * minute + seconds, s);
    // The long form is hh:mm:ss.uuuuuu, so the six digits of the fraction start at position 9.
    EXPECT_EQ(std::stoll(long_form.substr(9)), microsecond);
    EXPECT_EQ(call(context, "TIME", {"S"}), text(s));
    EXPECT_EQ(call(context, "TIME", {"M"}), text(60 * hour + minute));
    EXPECT_EQ(call(context, "TIME", {"H"}), text(hour));
    EXPECT_EQ(call(context, "TIME", {"N"}), long_form.substr(0, 8));
    EXPECT_EQ(call(context, "TIME", {"L", long_form, "L"}), long_form);
    // The inner call returns a temporary string, which lives until the end of the whole
    // expression, so it is still there when the outer call reads it as its value.
    EXPECT_EQ(call(context, "TIME", {"S", call(context, "TIME", {"N"}), "N"}), text(s));
    EXPECT_EQ(call(context, "TIME", {"S", call(context, "TIME", {"S"}), "S"}), text(s));
    // Minutes and civil times keep no seconds and hours keep no minutes, so the way back gives the
    // start of that minute or hour. At 13:05:09 the M form returns 46 * 1000 + 1100 = 47100
    // seconds, not 47109.
    EXPECT_EQ(call(context, "TIME", {"S", call(context, "TIME", {"M"}), "M"}),
              text(3600 * hour + 60 * minute));
    EXPECT_EQ(call(context, "TIME", {"S", call(context, "TIME", {"C"}), "C"}),
              text(3600 * hour + 60 * minute));
    EXPECT_EQ(call(context, "TIME", {"S", call(context, "TIME", {"H"}), "H"}), text(3600 * hour));
  }
}

// Parts that the source format lacks become zero and parts that the target lacks are cut: 1 hour
// is 01:00:00.000000, and 86399 seconds is hour 23. In the civil form 12 is the first hour of its
// half day, so 12:59pm is 12:59 while 1:00pm is 13:00.
const ConversionRow time_conversions[] = {
    {"N", "3:15pm", "C", "15:15:00"},
    {"C", "15:15:00", std::nullopt, "3:15pm"},
    {"N", "12:00pm", "C", "12:00:00"},
    {"N", "12:59pm", "C", "12:59:00"},
    {"N", "12:00am", "C", "00:00:00"},
    {"N", "1:00pm", "C", "13:00:00"},
    {"N", "11:59pm", "C", "23:59:00"},
    {"C", "12:30:00", "N", "12:30pm"},
    {"C", "00:30:00", "N", "12:30am"},
    {"S", "12:00:00", std::nullopt, "43200"},
    {"L", "1", "H", "01:00:00.000000"},
    {"M", "01:30:00", std::nullopt, "90"},
    {"N", "90", "M", "01:30:00"},
    {"N", "86399", "S", "23:59:59"},
    {"H", "86399", "S", "23"},
    {"L", "12:34:56.789012", "L", "12:34:56.789012"},
    {"N", "12:34:56.789012", "L", "12:34:56"},
    {"S", "12:34:56.789012", "L", "45296"},
    {"L", "00:00:00.000001", "L", "00:00:00.000001"},
    {"L", "45296", "S", "12:34:56.000000"},
    {"C", "1439", "M", "11:59pm"},
    {"H", "0", "H", "0"},
    {std::nullopt, "23:59:59", std::nullopt, "23:59:59"},
    {"hours", "720", "minutes", "12"},
};

TEST(Time, Conversions) {
  for (const ConversionRow &row : time_conversions) {
    FakeContext context;
    // No expected value contains this eight o'clock: a time conversion depends on its value alone.
    context.now = stamp(2026, 6, 1, 8);
    SCOPED_TRACE(row.value);
    if (row.format) {
      EXPECT_EQ(call(context, "TIME", {row.option, row.value, row.format}), row.expected);
    } else {
      EXPECT_EQ(call(context, "TIME", {row.option, row.value}), row.expected);
    }
  }
}

// Values count from 0001-01-01 whatever the clause date, so "-1" seconds is before the range and
// gives 40.18. "86400" is the next midnight, within the range, but would not be written back as
// 86400 and gives 40.19. "1E20" is a number too far away, while "1E999999999999" is not accepted
// as a value of the format at all.
const ErrorRow time_errors[] = {
    {"N", std::nullopt, "S",
     "40.19 TIME argument 2, \"\", is not in the format described by argument 3, \"S\""},
    // That check comes before the one of the format converted to.
    {"E", std::nullopt, "S",
     "40.19 TIME argument 2, \"\", is not in the format described by argument 3, \"S\""},
    // Civil hours run from 1 to 12: the hour after midnight is 12am.
    {"N", "0:00am", "C",
     "40.19 TIME argument 2, \"0:00am\", is not in the format described by argument 3, \"C\""},
    {"N", "13:00pm", "C",
     "40.19 TIME argument 2, \"13:00pm\", is not in the format described by argument 3, \"C\""},
    {"N", "3:15PM", "C",
     "40.19 TIME argument 2, \"3:15PM\", is not in the format described by argument 3, \"C\""},
    {"N", "3:5pm", "C",
     "40.19 TIME argument 2, \"3:5pm\", is not in the format described by argument 3, \"C\""},
    {"N", "03:15pm", "C",
     "40.19 TIME argument 2, \"03:15pm\", is not in the format described by argument 3, \"C\""},
    {"N", "3:15", "C",
     "40.19 TIME argument 2, \"3:15\", is not in the format described by argument 3, \"C\""},
    {"N", "3.15pm", "C",
     "40.19 TIME argument 2, \"3.15pm\", is not in the format described by argument 3, \"C\""},
    {"N", "24:00:00", std::nullopt,
     "40.19 TIME argument 2, \"24:00:00\", is not in the format described by argument 3, \"N\""},
    {"N", "1:02:03", "N",
     "40.19 TIME argument 2, \"1:02:03\", is not in the format described by argument 3, \"N\""},
    {"N", "12:60:00", "N",
     "40.19 TIME argument 2, \"12:60:00\", is not in the format described by argument 3, \"N\""},
    {"N", "12:00:60", "N",
     "40.19 TIME argument 2, \"12:00:60\", is not in the format described by argument 3, \"N\""},
    {"N", "12:00", "N",
     "40.19 TIME argument 2, \"12:00\", is not in the format described by argument 3, \"N\""},
    {"N", "12:00:00", "L",
     "40.19 TIME argument 2, \"12:00:00\", is not in the format described by argument 3, \"L\""},
    {"N", "12:00:00.5", "L",
     "40.19 TIME argument 2, \"12:00:00.5\", is not in the format described by argument 3, "
     "\"L\""},
    {"N", "86400", "S",
     "40.19 TIME argument 2, \"86400\", is not in the format described by argument 3, \"S\""},
    {"N", "1440", "M",
     "40.19 TIME argument 2, \"1440\", is not in the format described by argument 3, \"M\""},
    {"N", "24", "H",
     "40.19 TIME argument 2, \"24\", is not in the format described by argument 3, \"H\""},
    {"N", "1.5", "S",
     "40.19 TIME argument 2, \"1.5\", is not in the format described by argument 3, \"S\""},
    {"N", "1.5", "H",
     "40.19 TIME argument 2, \"1.5\", is not in the format described by argument 3, \"H\""},
    {"N", "x", "H",
     "40.19 TIME argument 2, \"x\", is not in the format described by argument 3, \"H\""},
    {"N", "1E999999999999", "S",
     "40.19 TIME argument 2, \"1E999999999999\", is not in the format described by argument 3, "
     "\"S\""},
    // Truncated towards zero, half a microsecond before midnight is midnight, and not its
    // text.
    {"N", "-0.0000005", "S",
     "40.19 TIME argument 2, \"-0.0000005\", is not in the format described by argument 3, "
     "\"S\""},
    {"N", "-0.5", "S", "40.18 TIME conversion must have a year in the range 0001 to 9999"},
    // Minus a minute and 59.9999995 seconds is minus half a microsecond, truncated to 0.
    {"N", "00:-1:59.9999995", "N",
     "40.19 TIME argument 2, \"00:-1:59.9999995\", is not in the format described by argument "
     "3, \"N\""},
    // A time before 0001-01-01 or far past it is the standard's date error.
    {"N", "-1", "S", "40.18 TIME conversion must have a year in the range 0001 to 9999"},
    {"N", "-1", "H", "40.18 TIME conversion must have a year in the range 0001 to 9999"},
    {"N", "00:00:-1", "N", "40.18 TIME conversion must have a year in the range 0001 to 9999"},
    {"N", "999999999", "H", "40.18 TIME conversion must have a year in the range 0001 to 9999"},
    {"N", "1E20", "S", "40.18 TIME conversion must have a year in the range 0001 to 9999"},
    {"N", "-1E20", "S", "40.18 TIME conversion must have a year in the range 0001 to 9999"},
    // Elapsed time and the offset are not conversions.
    {"E", "1", "H", "40.29 TIME conversion to format \"E\" is not allowed"},
    {"R", "1", "H", "40.29 TIME conversion to format \"R\" is not allowed"},
    {"O", "1", "H", "40.29 TIME conversion to format \"O\" is not allowed"},
    {"elapsed", "x", std::nullopt, "40.29 TIME conversion to format \"E\" is not allowed"},
    // The checklist's.
    {"X", std::nullopt, std::nullopt,
     "40.28 TIME argument 1, option must start with one of \"CEHLMNORS\"; found \"X\""},
    {"", std::nullopt, std::nullopt, "40.21 TIME argument 1 must not be null"},
    {"N", "1", "E", "40.28 TIME argument 3, option must start with one of \"CHLMNS\"; found \"E\""},
    {"N", "1", "O", "40.28 TIME argument 3, option must start with one of \"CHLMNS\"; found \"O\""},
};

TEST(Time, Errors) {
  for (const ErrorRow &row : time_errors) {
    FakeContext context;
    context.now = stamp(2026, 6, 1, 8);
    EXPECT_EQ(error_of_row(context, "TIME", row), row.expected);
  }
  FakeContext context;
  EXPECT_EQ(error_of(context, "TIME", {"N", "1", "H", "x"}),
            "40.4 Too many arguments in invocation of TIME; maximum expected is 3");
}

TEST(Time, ElapsedFromTheFirstCall) {
  FakeContext context;
  // One second before midnight, so that the next steps cross into another day; elapsed time must
  // not start again with the time of day.
  const TimeStamp start = stamp(2026, 12, 20, 23, 59, 59);
  context.now = start;
  EXPECT_EQ(call(context, "TIME", {"E"}), "0");
  // Stops the test when the first call set no origin, because the next line dereferences the
  // optional.
  ASSERT_TRUE(context.origin);
  EXPECT_EQ(*context.origin, start);
  EXPECT_EQ(call(context, "TIME", {"E"}), "0");
  context.now += 1'500'000;
  // An elapsed time has six decimals, except that zero is the plain "0", both on the first call
  // and on a later one at the same moment.
  EXPECT_EQ(call(context, "TIME", {"E"}), "1.500000");
  context.now += 250;
  EXPECT_EQ(call(context, "TIME", {"elapsed"}), "1.500250");
  // Past midnight and for days, to the microsecond.
  context.now = start + 10 * day + 1;
  EXPECT_EQ(call(context, "TIME", {"E"}), "864000.000001");
  // TIME('E') sets the origin only when there is none, so repeated calls keep measuring from the
  // first one.
  EXPECT_EQ(*context.origin, start);
}

TEST(Time, ResetStartsAgain) {
  FakeContext context;
  const TimeStamp start = stamp(2024, 2, 29, 10);
  context.now = start;
  // The first call of either sets the origin.
  EXPECT_EQ(call(context, "TIME", {"R"}), "0");
  context.now += 2 * second;
  // R returns the time since the old origin and then moves the origin to the clause time. The E
  // below at the same moment is therefore 0.
  EXPECT_EQ(call(context, "TIME", {"R"}), "2.000000");
  EXPECT_EQ(*context.origin, start + 2 * second);
  EXPECT_EQ(call(context, "TIME", {"E"}), "0");
  context.now += 999'999;
  EXPECT_EQ(call(context, "TIME", {"Reset"}), "0.999999");
  context.now += 3 * second;
  // Counted from the second reset. Had that call left the origin where it was, the result would be
  // 3.999999.
  EXPECT_EQ(call(context, "TIME", {"E"}), "3.000000");
}

TEST(Time, ElapsedFromAnOriginAlreadySet) {
  // A routine starts with its caller's origin.
  FakeContext context;
  context.now = stamp(2026, 1, 1, 0, 0, 30);
  context.origin = stamp(2026, 1, 1);
  // With an origin already there, even the first E of this context measures from it and does not
  // return 0.
  EXPECT_EQ(call(context, "TIME", {"E"}), "30.000000");
}

// Fixed zones in POSIX TZ form, so that no zone data and no date decide the offset.
class TimeZone : public ::testing::Test {
 protected:
  // The value is copied into a string because the pointer from getenv may no longer be valid once
  // setenv changes the variable.
  void SetUp() override {
    const char *zone = std::getenv("TZ");
    if (zone) saved_ = zone;
  }
  // Runs after a failed assertion as well. TZ belongs to the whole process, so a zone left behind
  // would reach the tests that run later.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library keeps its own reading of TZ, and tzset makes it take up the restored value.
    tzset();
  }
  // The last argument of setenv replaces a value already present. Every change of zone in these
  // tests goes through here, so that tzset is never forgotten.
  static void use(const char *zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  // Empty means that TZ was not set at all, which is not the same as set to an empty text, so
  // TearDown removes the variable in that case.
  std::optional<std::string> saved_;
};

TEST_F(TimeZone, OffsetIsLocalMinusUtc) {
  FakeContext context;
  context.now = stamp(2026, 12, 20, 12);
  use("UTC0");
  EXPECT_EQ(call(context, "TIME", {"O"}), "0");
  // POSIX counts the offset positive to the west, so -5:30 is a zone ahead of UTC, and the text in
  // angle brackets is only its name. Five and a half hours are 19800 seconds, or 19'800'000'000
  // microseconds, the unit of TIME('O').
  use("<+0530>-5:30");
  EXPECT_EQ(call(context, "TIME", {"O"}), "19800000000");
  EXPECT_EQ(ombrix::rexx::clock_adjustment(), 19'800'000'000);
  // Three hours west of UTC: 10800 seconds, written with a minus sign because local time is
  // behind.
  use("<-03>3");
  EXPECT_EQ(call(context, "TIME", {"Offset"}), "-10800000000");
}

TEST_F(TimeZone, ClockReadsLocalTimeAndNeverGoesBack) {
  use("UTC0");
  FakeContext context;
  TimeStamp previous = ombrix::rexx::read_clock();
  for (int i = 0; i < 1000; ++i) {
    const TimeStamp now = ombrix::rexx::read_clock();
    // Equal readings are allowed, since two calls can fall within the same microsecond.
    EXPECT_GE(now, previous);
    previous = now;
  }
  context.now = previous;
  const long long year = std::stoll(call(context, "DATE", {"S"}).substr(0, 4));
  // The wide bounds check the origin of the clock rather than the date: a count from 1970 read as
  // one from 0001 would give a year in the first century. The test needs a machine whose own clock
  // is set within them.
  EXPECT_GE(year, 2020);
  EXPECT_LE(year, 2200);
}

TEST(Random, Ranges) {
  FakeContext context;
  std::set<std::string> seen;
  // Equal limits leave a single possible result, so the limits can be checked exactly without
  // knowing the generator.
  EXPECT_EQ(call(context, "RANDOM", {"5", "5"}), "5");
  EXPECT_EQ(call(context, "RANDOM", {"0", "0"}), "0");
  EXPECT_EQ(call(context, "RANDOM", {"0"}), "0");
  EXPECT_EQ(call(context, "RANDOM", {"100000", "100000"}), "100000");
  for (int i = 0; i < 2000; ++i) {
    const long long any = std::stoll(call(context, "RANDOM", {}));
    EXPECT_GE(any, 0);
    EXPECT_LE(any, 999);
    // A single argument is the largest value, and the smallest is then 0. Both ends belong to the
    // range.
    const long long up_to = std::stoll(call(context, "RANDOM", {"10"}));
    EXPECT_GE(up_to, 0);
    EXPECT_LE(up_to, 10);
    // Values above 100000 are allowed as long as the limits are no more than 100000 apart, which
    // is the widest range accepted.
    const long long from = std::stoll(call(context, "RANDOM", {"100000", "200000"}));
    EXPECT_GE(from, 100000);
    EXPECT_LE(from, 200000);
    const long long to = std::stoll(call(context, "RANDOM", {std::nullopt, "3"}));
    EXPECT_GE(to, 0);
    EXPECT_LE(to, 3);
    // Two thousand draws from seven values make it practically impossible for one of them to be
    // missed by chance, so the comparison after the loop is dependable.
    seen.insert(call(context, "RANDOM", {"3", "9"}));
  }
  // Every value of a small range comes up.
  EXPECT_EQ(seen, (std::set<std::string>{"3", "4", "5", "6", "7", "8", "9"}));
}

// Only the first draw passes the seed; the later ones continue from the state kept in the context.
// That first draw is made whatever the count, so count must be at least 1.
std::vector<std::string> draws(FakeContext &context, const char *seed, int count) {
  std::vector<std::string> drawn = {call(context, "RANDOM", {"1", "1000", seed})};
  for (int i = 1; i < count; ++i) drawn.push_back(call(context, "RANDOM", {"1", "1000"}));
  return drawn;
}

TEST(Random, SeedRepeatsTheSequence) {
  FakeContext first;
  FakeContext second_program;
  // A different clause time, to show that a seeded sequence does not depend on when the program
  // runs.
  second_program.now = stamp(2026, 12, 20);
  const std::vector<std::string> sequence = draws(first, "12345", 20);
  EXPECT_EQ(draws(second_program, "12345", 20), sequence);
  // Seeding again within a program starts the sequence again.
  EXPECT_EQ(draws(first, "12345", 20), sequence);
  // Even neighbouring seeds must lead to different sequences.
  EXPECT_NE(draws(first, "12346", 20), sequence);
}

TEST(Random, SequenceOfASeedIsFixed) {
  // SplitMix64 from state 0: its first outputs are 0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4
  // and 0x06C45D188009454F, which are 45497, 54449 and 12178 modulo 100001.
  FakeContext context;
  // Zero is a seed like any other and does not mean that none was given. The range from 0 to
  // 100000 holds 100001 values and starts at 0, so the remainder is the result with nothing added.
  // Changing the generator or the way its output is reduced breaks this test.
  EXPECT_EQ(call(context, "RANDOM", {"0", "100000", "0"}), "45497");
  EXPECT_EQ(call(context, "RANDOM", {"0", "100000"}), "54449");
  EXPECT_EQ(call(context, "RANDOM", {"0", "100000"}), "12178");
}

TEST(Random, ProgramsWithoutSeedsDiffer) {
  FakeContext first;
  FakeContext second_program;
  std::vector<std::string> a;
  std::vector<std::string> b;
  for (int i = 0; i < 20; ++i) {
    a.push_back(call(first, "RANDOM", {"0", "100000"}));
    b.push_back(call(second_program, "RANDOM", {"0", "100000"}));
  }
  // The first draw without a seed must seed the state itself and mark it, so that later draws go
  // on from there.
  EXPECT_TRUE(first.random_state.seeded);
  // Equal lists would need twenty matching draws out of 100001 values each, which chance will not
  // produce.
  EXPECT_NE(a, b);
}

// The messages quote the number and not its text, so "2E5" is reported as 200000. With a seed
// present the first argument is the lower limit even when the second is omitted: {"1000", nullopt,
// "1"} asks for 1000 to the default 999 and fails with 40.33.
const ErrorRow random_errors[] = {
    {"100001", std::nullopt, std::nullopt,
     "40.31 RANDOM argument 1 (\"100001\") must not exceed 100000"},
    {"2E5", std::nullopt, std::nullopt,
     "40.31 RANDOM argument 1 (\"200000\") must not exceed 100000"},
    {"0", "100001", std::nullopt,
     "40.32 RANDOM the difference between argument 1 (\"0\") and argument 2 (\"100001\") must "
     "not exceed 100000"},
    {std::nullopt, "100001", std::nullopt,
     "40.32 RANDOM the difference between argument 1 (\"0\") and argument 2 (\"100001\") must "
     "not exceed 100000"},
    {"5", "4", std::nullopt,
     "40.33 RANDOM argument 1 (\"5\") must be less than or equal to argument 2 (\"4\")"},
    {"1000", std::nullopt, "1",
     "40.33 RANDOM argument 1 (\"1000\") must be less than or equal to argument 2 (\"999\")"},
    {"-1", std::nullopt, std::nullopt,
     "40.13 RANDOM argument 1 must be zero or positive; found \"-1\""},
    {"x", std::nullopt, std::nullopt,
     "40.12 RANDOM argument 1 must be a whole number; found \"x\""},
    {"1", "2", "1.5", "40.12 RANDOM argument 3 must be a whole number; found \"1.5\""},
    {"1", "2", "-3", "40.13 RANDOM argument 3 must be zero or positive; found \"-3\""},
};

TEST(Random, Errors) {
  for (const ErrorRow &row : random_errors) {
    // Each row starts with a fresh random state, so no row depends on a draw or seed of the one
    // before.
    FakeContext context;
    EXPECT_EQ(error_of_row(context, "RANDOM", row), row.expected);
  }
  FakeContext context;
  EXPECT_EQ(error_of(context, "RANDOM", {"1", "2", "3", "4"}),
            "40.4 Too many arguments in invocation of RANDOM; maximum expected is 3");
}

}  // namespace
