// DATE, TIME and RANDOM, as the standard's sections 9.8.1, 9.8.5 and 9.8.3 define them with
// the date arithmetic of its section 9.2.2 (Time2Date, Leap), and the clock they read: the
// standard's Config_Time, Config_Random_Seed and Config_Random_Next.
#include "datetime.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "error.hpp"
#include "numbers.hpp"

namespace ombrix::rexx {

namespace {

constexpr TimeStamp microseconds_per_second = 1'000'000;
constexpr TimeStamp microseconds_per_day = 86'400 * microseconds_per_second;
// Days from 0001-01-01 to 10000-01-01: the standard's Time2Date takes only time stamps
// before it, and says Error 40.18 for any other.
constexpr long long days_before_10000 = 3'652'059;

constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
// Day 0, 0001-01-01, is a Monday of the Gregorian calendar taken backwards.
constexpr std::array<std::string_view, 7> weekday_names = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<long long, 12> days_before_month = {0,   31,  59,  90,  120, 151,
                                                         181, 212, 243, 273, 304, 334};
constexpr std::array<long long, 12> month_lengths = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};

bool is_leap(long long year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

long long leap_days(long long year) {
  return is_leap(year) ? 1 : 0;
}

// Days from 0001-01-01 to the first of January of year. The standard's % truncates towards
// zero as C++'s / does, so that this is its formula for any year, 0 and below included.
long long days_before_year(long long year) {
  const long long before = year - 1;
  return before * 365 + before / 4 - before / 100 + before / 400;
}

// A time stamp taken apart, as Time2Date returns it.
struct DateTime {
  long long year = 0;
  long long month = 0;  // 1 to 12
  long long day = 0;    // of the month, from 1
  long long hour = 0;
  long long minute = 0;
  long long second = 0;
  long long microsecond = 0;
  long long base_days = 0;  // since 0001-01-01
  long long year_days = 0;  // the day of the year, from 1
};

// The standard's Time2Date. Its draft subtracts the days from 0001 to 1900 where DATE builds
// a time stamp and adds them back here: the two cancel, and its own range check here and
// Config_Time count from 0001, so every time stamp here counts from 0001 alone.
DateTime to_date(const BuiltinCall &call, TimeStamp stamp) {
  if (stamp < 0 || stamp >= days_before_10000 * microseconds_per_day) call.raise(18, {});
  DateTime date;
  date.microsecond = stamp % microseconds_per_second;
  const long long seconds = stamp / microseconds_per_second;
  date.second = seconds % 60;
  const long long minutes = seconds / 60;
  date.minute = minutes % 60;
  const long long hours = minutes / 60;
  date.hour = hours % 24;
  date.base_days = hours / 24;
  // A year at or before the right one, then forward to it.
  long long day = date.base_days + 1;
  long long year = day / 366;
  day -= days_before_year(year + 1);
  ++year;
  while (day > 365 + leap_days(year)) {
    day -= 365 + leap_days(year);
    ++year;
  }
  date.year = year;
  date.year_days = day;
  std::size_t month = 0;
  while (month < 11) {
    const long long length = month_lengths[month] + (month == 1 ? leap_days(year) : 0);
    if (day <= length) break;
    day -= length;
    ++month;
  }
  date.month = static_cast<long long>(month) + 1;
  date.day = day;
  return date;
}

TimeStamp stamp_of_day(const BuiltinCall &call, long long base_days) {
  if (base_days < 0 || base_days >= days_before_10000) call.raise(18, {});
  return base_days * microseconds_per_day;
}

// REXX's right(value, width, '0'): the last width digits, with zeros before them if short.
std::string right_digits(long long value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() >= width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), '0') + digits;
}

std::string_view month_name(const DateTime &date) {
  return month_names[static_cast<std::size_t>(date.month - 1)];
}

// The standard's DateFormat.
std::string date_format(const DateTime &date, char format) {
  const std::string day = right_digits(date.day, 2);
  const std::string month = right_digits(date.month, 2);
  const std::string year = right_digits(date.year, 2);
  switch (format) {
    case 'B':
      return std::to_string(date.base_days);
    case 'D':
      return std::to_string(date.year_days);
    case 'E':
      return day + '/' + month + '/' + year;
    case 'M':
      return std::string(month_name(date));
    case 'N':
      return std::to_string(date.day) + ' ' + std::string(month_name(date).substr(0, 3)) + ' ' +
             right_digits(date.year, 4);
    case 'O':
      return year + '/' + month + '/' + day;
    case 'S':
      return right_digits(date.year, 4) + month + day;
    case 'U':
      return month + '/' + day + '/' + year;
    default:  // 'W'
      return std::string(weekday_names[static_cast<std::size_t>(date.base_days % 7)]);
  }
}

// The standard's TimeFormat, but for the elapsed time and the offset, which need more than the
// time stamp.
std::string time_format(const DateTime &time, char format) {
  const std::string minute = right_digits(time.minute, 2);
  std::string hms = right_digits(time.hour, 2) + ':' + minute + ':' + right_digits(time.second, 2);
  switch (format) {
    case 'C': {
      // Civil time: midnight is 12:00am and noon 12:00pm. The standard's code writes them
      // 0:00am and 12:00am, which no clock shows.
      const auto hour = time.hour % 12 == 0 ? 12 : time.hour % 12;
      return std::to_string(hour) + ':' + minute + (time.hour < 12 ? "am" : "pm");
    }
    case 'H':
      return std::to_string(time.hour);
    case 'L':
      return hms + '.' + right_digits(time.microsecond, 6);
    case 'M':
      return std::to_string(60 * time.hour + time.minute);
    case 'N':
      return hms;
    default:  // 'S'
      return std::to_string(3600 * time.hour + 60 * time.minute + time.second);
  }
}

// A number of microseconds as the standard's Output * 1E-6 writes it: six places after the
// point, or 0. The standard lets a configuration give a built-in more digits than nine
// (#Bif_Digits); TIME has enough for every place, so an elapsed time of days still shows its
// microseconds.
std::string seconds_text(TimeStamp microseconds) {
  if (microseconds == 0) return "0";
  std::string text = microseconds < 0 ? "-" : "";
  const std::uint64_t magnitude = microseconds < 0 ? 0 - static_cast<std::uint64_t>(microseconds)
                                                   : static_cast<std::uint64_t>(microseconds);
  const auto per_second = static_cast<std::uint64_t>(microseconds_per_second);
  text += std::to_string(magnitude / per_second);
  text += '.';
  text += right_digits(static_cast<long long>(magnitude % per_second), 6);
  return text;
}

[[noreturn]] void not_in_format(const BuiltinCall &call, std::string_view value, char format) {
  call.raise(19, {value, std::string(1, format)});
}

// DATATYPE(text, 'W') at the built-ins' nine digits, with the value.
std::optional<long long> whole_number(std::string_view text) {
  Number number;
  if (parse_number(text, number) != NumberSyntax::number) return std::nullopt;
  return whole_value(number, default_digits);
}

// A part of the date or time being converted, which must be a whole number.
long long whole_part(const BuiltinCall &call, std::string_view part, std::string_view value,
                     char format) {
  const std::optional<long long> number = whole_number(part);
  if (!number) not_in_format(call, value, format);
  return *number;
}

// PARSE with a literal pattern: what stands before the first separator, and what follows
// it; all of text and nothing when text has none.
std::pair<std::string_view, std::string_view> split_at(std::string_view text, char separator) {
  const auto at = text.find(separator);
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

// PARSE of a word: the first blank-delimited word, and what follows the blank that ends it.
std::pair<std::string_view, std::string_view> next_word(std::string_view text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  const auto end = text.find(' ');
  if (end == std::string_view::npos) return {text, {}};
  return {text.substr(0, end), text.substr(end + 1)};
}

std::string_view part_of(std::string_view text, std::size_t start, std::size_t length) {
  return text.substr(std::min(start, text.size()), length);
}

// The month whose name begins with abbreviation, as DATE('N') writes it; 0 for none.
long long month_number(std::string_view abbreviation) {
  for (std::size_t i = 0; i < month_names.size(); ++i) {
    if (month_names[i].substr(0, 3) == abbreviation) return static_cast<long long>(i) + 1;
  }
  return 0;
}

// The year of a date given without its century: the first year from fifty years before the
// current one whose last two digits are those given.
long long with_century(const BuiltinCall &call, long long year) {
  const long long earliest = to_date(call, call.context.clause_time()).year - 50;
  if (year < earliest) year += (earliest - year + 99) / 100 * 100;
  return year;
}

// Where E, O and U dates have their day, month and year among the parts that / separates.
struct SlashedFormat {
  char format;
  std::size_t day;
  std::size_t month;
  std::size_t year;
};
constexpr std::array<SlashedFormat, 3> slashed_formats = {{
    {'E', 0, 1, 2},  // dd/mm/yy
    {'O', 2, 1, 0},  // yy/mm/dd
    {'U', 1, 0, 2},  // mm/dd/yy
}};

// The days since 0001-01-01 of the date value in format, which the caller checks by writing
// it back in that format. Error 40.19 for a value that cannot be read.
long long base_days_of(const BuiltinCall &call, std::string_view value, char format) {
  if (format == 'B' || format == 'D') {
    const long long number = whole_part(call, value, value, format);
    if (format == 'B') return number;
    // The day of the current year.
    const long long year = to_date(call, call.context.clause_time()).year;
    return days_before_year(year) + number - 1;
  }
  long long year = 0;
  long long month = 0;
  long long day = 0;
  if (format == 'N') {
    const auto [day_text, rest] = next_word(value);
    const auto [month_text, year_text] = next_word(rest);
    day = whole_part(call, day_text, value, format);
    month = month_number(month_text);
    year = whole_part(call, year_text, value, format);
  } else if (format == 'S') {
    year = whole_part(call, part_of(value, 0, 4), value, format);
    month = whole_part(call, part_of(value, 4, 2), value, format);
    day = whole_part(call, part_of(value, 6, std::string_view::npos), value, format);
  } else {
    const auto slashed =
        std::find_if(slashed_formats.begin(), slashed_formats.end(),
                     [format](const SlashedFormat &row) { return row.format == format; });
    const auto [first, rest] = split_at(value, '/');
    const auto [second, third] = split_at(rest, '/');
    const std::array<std::string_view, 3> parts = {first, second, third};
    year = with_century(call, whole_part(call, parts[slashed->year], value, format));
    month = whole_part(call, parts[slashed->month], value, format);
    day = whole_part(call, parts[slashed->day], value, format);
  }
  // The standard's code looks the month up in a list of twelve and fails beyond them; the
  // value is not a date in the format, so it is that error.
  if (month < 1 || month > 12) not_in_format(call, value, format);
  const long long days = days_before_month[static_cast<std::size_t>(month - 1)] +
                         (month > 2 ? leap_days(year) : 0) + day - 1;
  return days_before_year(year) + days;
}

// The standard's DATE.
std::string date_function(BuiltinCall &call) {
  if (call.exists(3) && !call.exists(2)) not_in_format(call, "", call.option(3, 'N'));
  const char option = call.option(1, 'N');
  if (!call.exists(2)) return date_format(to_date(call, call.context.clause_time()), option);
  const std::string_view value = call.text(2);
  const char format = call.option(3, 'N');
  const DateTime date = to_date(call, stamp_of_day(call, base_days_of(call, value, format)));
  // Written back, it must be what was given: that refuses a month 99, a 30 February...
  if (date_format(date, format) != value) not_in_format(call, value, format);
  return date_format(date, option);
}

// The hours, minutes and seconds of a time being converted, as the standard's TIME takes it
// apart; what a format does not give is 0.
struct TimeParts {
  std::string_view hours = "0";
  std::string_view minutes = "0";
  std::string_view seconds = "0";
  bool civil = false;  // the civil format: hours 1 to 12, and pm after noon
  bool after_noon = false;
};

TimeParts time_parts(std::string_view value, char format) {
  TimeParts parts;
  switch (format) {
    case 'C': {
      // The hours before the colon, two digits of minutes straight after it, then am or pm.
      const auto [hours, rest] = split_at(value, ':');
      parts.hours = hours;
      parts.minutes = rest.substr(0, 2);
      parts.civil = true;
      parts.after_noon = rest.substr(std::min<std::size_t>(2, rest.size())) == "pm";
      break;
    }
    case 'H':
      parts.hours = value;
      break;
    case 'L':
    case 'N': {
      const auto [hours, rest] = split_at(value, ':');
      const auto [minutes, seconds] = split_at(rest, ':');
      parts.hours = hours;
      parts.minutes = minutes;
      parts.seconds = seconds;
      break;
    }
    case 'M':
      parts.minutes = value;
      break;
    default:  // 'S'
      parts.seconds = value;
      break;
  }
  return parts;
}

// trunc(whole + seconds * 1000000), computed exactly. The standard computes it at the
// built-in's digits, which would round away the microseconds of 'L'; a sum no time stamp can
// be is Error 40.18, as its Time2Date says of it.
TimeStamp add_seconds(const BuiltinCall &call, TimeStamp whole, const Number &seconds) {
  if (seconds.is_zero()) return whole;
  // The power of ten of the leading digit, in microseconds. At 19 or more the seconds are at
  // least 1e19 microseconds, beyond any time stamp whatever whole is (under 4e18 in
  // magnitude, from hours and minutes of nine digits).
  const long long leading =
      static_cast<long long>(seconds.digit_count()) - 1 + seconds.exponent() + 6;
  if (leading >= 19) call.raise(18, {});
  std::uint64_t integral = 0;
  bool fraction = false;
  for (std::size_t i = 0; i < seconds.digit_count(); ++i) {
    const long long power = leading - static_cast<long long>(i);
    const auto digit = static_cast<std::uint64_t>(seconds.digit(i));
    if (power < 0) {
      if (digit == 0) continue;
      fraction = true;
      break;
    }
    std::uint64_t scale = 1;
    for (long long p = 0; p < power; ++p) scale *= 10;
    integral += digit * scale;
  }
  // Beyond this the sum is out of range whatever whole is, and past it a TimeStamp could wrap.
  constexpr std::uint64_t largest = 5'000'000'000'000'000'000ULL;
  if (integral > largest) call.raise(18, {});
  const auto magnitude = static_cast<TimeStamp>(integral);
  TimeStamp sum = seconds.negative() ? whole - magnitude : whole + magnitude;
  // The fraction's part in truncating towards zero.
  if (fraction && !seconds.negative() && sum < 0) ++sum;
  if (fraction && seconds.negative() && sum > 0) --sum;
  return sum;
}

TimeStamp time_stamp_of(const BuiltinCall &call, std::string_view value, char format) {
  const TimeParts parts = time_parts(value, format);
  long long hours = whole_part(call, parts.hours, value, format);
  // 12am is the hour after midnight, 12pm the hour after noon; the text is checked against
  // the time written back, which refuses hours past 12.
  if (parts.civil) hours = hours % 12 + (parts.after_noon ? 12 : 0);
  const long long minutes = whole_part(call, parts.minutes, value, format);
  Number seconds;
  if (parse_number(parts.seconds, seconds) != NumberSyntax::number) {
    not_in_format(call, value, format);
  }
  // Nine digits of hours and of minutes keep this far within a TimeStamp.
  const TimeStamp whole = (hours * 60 + minutes) * 60 * microseconds_per_second;
  return add_seconds(call, whole, seconds);
}

// TIME of the clause being executed.
std::string current_time(BuiltinCall &call, char option) {
  const TimeStamp now = call.context.clause_time();
  // Taken apart first, as the standard's TimeFormat does, for its range check.
  const DateTime time = to_date(call, now);
  if (option == 'O') return std::to_string(clock_adjustment());
  if (option != 'E' && option != 'R') return time_format(time, option);
  std::optional<TimeStamp> &origin = call.context.elapsed_origin();
  if (!origin) {
    origin = now;
    return "0";
  }
  const TimeStamp elapsed = now - *origin;
  if (option == 'R') origin = now;
  return seconds_text(elapsed);
}

// The standard's TIME.
std::string time_function(BuiltinCall &call) {
  if (call.exists(3) && !call.exists(2)) not_in_format(call, "", call.option(3, 'N'));
  const char option = call.option(1, 'N');
  if (!call.exists(2)) return current_time(call, option);
  if (option == 'E' || option == 'R' || option == 'O') call.raise(29, {std::string(1, option)});
  const std::string_view value = call.text(2);
  const char format = call.option(3, 'N');
  const DateTime time = to_date(call, time_stamp_of(call, value, format));
  // Written back, it must be what was given: that refuses an hour 99, seconds past 59...
  if (time_format(time, format) != value) not_in_format(call, value, format);
  return time_format(time, option);
}

// RANDOM's generator: SplitMix64 (Steele, Lea and Flood), 64 bits of state stepped by a
// constant and hashed on the way out. Its sequence from a seed is fixed by these few lines,
// the same on every machine and in every run.
std::uint64_t next_random(RandomState &random) {
  random.state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = random.state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A number from 0 to range - 1, each as likely: the values of the last incomplete run of
// range values below 2^64 are drawn again.
std::uint64_t random_below(RandomState &random, std::uint64_t range) {
  const std::uint64_t incomplete = (std::uint64_t{0} - range) % range;  // 2^64 mod range
  for (;;) {
    const std::uint64_t value = next_random(random);
    if (value >= incomplete) return value % range;
  }
}

// A program that gives no seed starts from the clock, its process and a count of the
// programs started in the process, so that two running at the same microsecond differ.
void seed_from_clock(Context &context, RandomState &random) {
  static std::atomic<std::uint64_t> programs{0};
  const auto process = static_cast<std::uint64_t>(::getpid());
  random.state = static_cast<std::uint64_t>(context.clause_time()) ^ (process << 40) ^
                 (programs.fetch_add(1) * 0xD1B54A32D192ED03ULL);
  random.seeded = true;
}

// The standard's RANDOM.
std::string random_function(BuiltinCall &call) {
  constexpr long long widest = 100'000;
  long long minimum = 0;
  long long maximum = 999;
  if (call.count() == 1) {
    maximum = call.whole(1);
    if (maximum > widest) call.raise(31, {std::to_string(maximum)});
  } else {
    if (call.exists(1)) minimum = call.whole(1);
    if (call.exists(2)) maximum = call.whole(2);
  }
  if (maximum - minimum > widest) {
    call.raise(32, {std::to_string(minimum), std::to_string(maximum)});
  }
  if (maximum < minimum) call.raise(33, {std::to_string(minimum), std::to_string(maximum)});
  RandomState &random = call.context.random();
  if (call.exists(3)) {
    random = RandomState{static_cast<std::uint64_t>(call.whole(3)), true};
  } else if (!random.seeded) {
    seed_from_clock(call.context, random);
  }
  const auto range = static_cast<std::uint64_t>(maximum - minimum) + 1;
  return std::to_string(minimum + static_cast<long long>(random_below(random, range)));
}

constexpr BuiltinRow rows[] = {
    {"DATE", "oBDEMNOSUW oANY oBDENOSU", date_function},
    {"RANDOM", "oWHOLE>=0 oWHOLE>=0 oWHOLE>=0", random_function},
    {"TIME", "oCEHLMNORS oANY oCHLMNS", time_function},
};

// The system clock now, and the local time it is.
struct LocalNow {
  timespec clock{};
  std::tm local{};
};

LocalNow local_now() {
  LocalNow now;
  if (::clock_gettime(CLOCK_REALTIME, &now.clock) != 0 ||
      ::localtime_r(&now.clock.tv_sec, &now.local) == nullptr) {
    throw RexxError(48, 1, {"the system clock cannot be read"});
  }
  return now;
}

}  // namespace

std::span<const BuiltinRow> datetime_builtins() {
  return rows;
}

TimeStamp read_clock() {
  const LocalNow now = local_now();
  const std::tm &local = now.local;
  const long long days = days_before_year(local.tm_year + 1900LL) + local.tm_yday;
  const long long seconds = ((days * 24 + local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec;
  const TimeStamp stamp = seconds * microseconds_per_second + now.clock.tv_nsec / 1000;
  // The standard wants no time before one already given: a clock set back, or local time
  // moved back at the end of summer time, holds at the latest value until it passes it.
  static std::atomic<TimeStamp> latest{0};
  TimeStamp seen = latest.load(std::memory_order_relaxed);
  while (seen < stamp && !latest.compare_exchange_weak(seen, stamp, std::memory_order_relaxed)) {
  }
  return std::max(seen, stamp);
}

std::int64_t clock_adjustment() {
  return static_cast<std::int64_t>(local_now().local.tm_gmtoff) * microseconds_per_second;
}

}  // namespace ombrix::rexx
