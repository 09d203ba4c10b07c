// The built-in functions' one shape: a row (name, the standard's checklist of its arguments,
// handler) in a table of the file that defines the handler, and a handler that receives the
// call: its arguments, checked by the checklist before it runs, and the interpreter's
// services through Context. A new built-in function is one handler and one row.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "limits.hpp"
#include "numbers.hpp"

namespace ombrix::rexx {

class Streams;

// Microseconds since 0001-01-01 00:00:00, local time, as the standard's Config_Time gives it
// with its adjustment applied.
using TimeStamp = std::int64_t;

// The state RANDOM keeps from call to call of one program.
struct RandomState {
  std::uint64_t state = 0;
  bool seeded = false;
};

// What the interpreter running a program offers its built-in functions.
class Context {
 public:
  virtual ~Context() = default;

  virtual const Limits &limits() const = 0;
  // The caller's numeric settings, with LOSTDIGITS raised as the program has it.
  virtual ArithmeticContext arithmetic() = 0;
  // Counts units of work against the work limit; throws once it is passed.
  virtual void charge(std::uint64_t units) = 0;

  // The date and time of the clause being executed: read from the clock at the first use in
  // the clause, the same for every use after it in that clause.
  virtual TimeStamp clause_time() = 0;
  // The origin of TIME('E') and TIME('R') for the routine being executed: none until set;
  // a routine starts with its caller's.
  virtual std::optional<TimeStamp> &elapsed_origin() = 0;
  virtual RandomState &random() = 0;

  virtual Streams &streams() = 0;
  // Raises NOTREADY for a stream operation that could not be done; returns unless a SIGNAL
  // ON NOTREADY takes it (which throws).
  virtual void raise_notready(std::string_view stream, std::string_view description) = 0;
};

// One argument as the program gave it: its value, or omitted.
using ArgumentView = std::optional<std::string_view>;

// A call of a built-in function.
class BuiltinCall {
 public:
  BuiltinCall(std::string_view name, std::span<const ArgumentView> arguments, Context &services)
      : context(services), name_(name), arguments_(arguments) {}

  std::string_view name() const { return name_; }
  // The position of the last argument present; 0 when none is.
  std::size_t count() const { return arguments_.size(); }
  // Arguments are numbered from 1, as in REXX.
  bool exists(std::size_t n) const { return n >= 1 && n <= count() && arguments_[n - 1]; }
  std::string_view text(std::size_t n) const { return exists(n) ? *arguments_[n - 1] : ""; }
  // A present argument that the checklist took as WHOLE, WHOLE>=0 or WHOLE>0.
  long long whole(std::size_t n) const;
  // A present argument that the checklist took as NUM, WHOLENUM or WHOLENUM>=0: its value
  // after adding zero at the caller's settings.
  Number number(std::size_t n) const;
  // A required NUM argument checked as check() checks it, and its value after adding zero at
  // the caller's settings: for a function of any number of numbers, each read once.
  Number checked_number(std::size_t n) const;
  // A checked option argument's letter in capitals, or absent when it is omitted.
  char option(std::size_t n, char absent) const;

  // The standard's CheckArgs: checklist is a list of items, one per argument position, each
  // 'r' (required) or 'o' (optional) then a type: ANY, NUM, WHOLE, WHOLE>=0, WHOLE>0,
  // WHOLENUM, WHOLENUM>=0, 0_90, PAD, HEX, BIN, SYM, STREAM, ACEFILNOR, or the letters an
  // option may start with. Raises the 40.x error of the first argument that does not fit.
  void check(std::string_view checklist);

  // Error 40.subcode, with this function's name as its first insert.
  [[noreturn]] void raise(int subcode, std::initializer_list<std::string_view> inserts) const;
  // Error 5.1 for a result longer than the string limit, before it is made.
  void check_length(std::uint64_t length) const;

  Context &context;

 private:
  std::string_view name_;
  std::span<const ArgumentView> arguments_;
};

using BuiltinHandler = std::string (*)(BuiltinCall &call);

struct BuiltinRow {
  std::string_view name;  // in capitals
  // The checklist, checked before the handler runs; "*" where the handler checks its
  // arguments itself, because its checklist depends on them (ARG, MAX, VALUE...).
  std::string_view checklist;
  BuiltinHandler handler;
};

// Each file's table of the functions it defines.
std::span<const BuiltinRow> string_builtins();    // string_functions.cpp
std::span<const BuiltinRow> number_builtins();    // number_functions.cpp
std::span<const BuiltinRow> datetime_builtins();  // datetime.cpp
std::span<const BuiltinRow> stream_builtins();    // streams.cpp
std::span<const BuiltinRow> state_builtins();     // state_functions.cpp

// The built-in function of that name (in capitals), or none.
const BuiltinRow *find_builtin(std::string_view name);

// Calls a built-in as the interpreter does: the checklist first, then the handler.
std::string call_builtin(const BuiltinRow &row, BuiltinCall &call);

}  // namespace ombrix::rexx
