// The built-in functions' one shape: a row (name, the standard's checklist of its arguments,
// handler) in a table of the file that defines the handler, and a handler that receives the
// call: its arguments, checked by the checklist before it runs, and the interpreter's
// services through Context. A new built-in function is one handler and one row.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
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

// What a checklist item asks of its argument: the standard's names, then the letters an
// option may start with.
enum class ArgumentType : std::uint8_t {
  any,                        // ANY
  number,                     // NUM
  whole,                      // WHOLE
  whole_not_negative,         // WHOLE>=0
  whole_positive,             // WHOLE>0
  whole_number,               // WHOLENUM
  whole_number_not_negative,  // WHOLENUM>=0
  error_number,               // 0_90
  pad,                        // PAD
  hex,                        // HEX
  binary,                     // BIN
  symbol,                     // SYM
  stream,                     // STREAM
  trace_setting,              // ACEFILNOR
  option,                     // any other capitals: the letters
};

struct ArgumentTypeName {
  std::string_view name;
  ArgumentType type;
};

inline constexpr ArgumentTypeName argument_type_names[] = {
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

struct ChecklistItem {
  ArgumentType type = ArgumentType::any;
  // The item as spelt after its r or o: an option's letters, for its error's insert.
  std::string_view text;
};

// The standard's checklist of a function's arguments, read once: a list of items separated
// by single blanks, one per argument position, each 'r' (required) or 'o' (optional) then a
// type. The required come first. "*" is the checklist of a handler that checks its
// arguments itself. Read in a constexpr row, a checklist not of that form does not compile;
// read while running, it throws std::invalid_argument.
class Checklist {
 public:
  static constexpr std::size_t most_items = 6;  // the most any built-in has is five

  constexpr explicit Checklist(std::string_view text) {
    if (text == "*") {
      by_handler = true;
      return;
    }
    while (!text.empty()) {
      const std::size_t blank = text.find(' ');
      const std::string_view item = text.substr(0, blank);
      add(item);
      if (blank == std::string_view::npos) break;
      text.remove_prefix(blank + 1);
      if (text.empty()) throw std::invalid_argument("a checklist ends in a blank");
    }
  }

  bool by_handler = false;
  std::size_t required = 0;
  std::size_t positions = 0;
  std::array<ChecklistItem, most_items> items{};

 private:
  constexpr void add(std::string_view item) {
    if (item.size() < 2) throw std::invalid_argument("a checklist item has no type");
    if (positions == most_items) throw std::invalid_argument("a checklist has too many items");
    if (item.front() == 'r') {
      if (required < positions) throw std::invalid_argument("a required item follows an optional");
      ++required;
    } else if (item.front() != 'o') {
      throw std::invalid_argument("a checklist item starts with neither r nor o");
    }
    const std::string_view name = item.substr(1);
    ChecklistItem &parsed = items[positions++];
    parsed.text = name;
    for (const ArgumentTypeName &known : argument_type_names) {
      if (known.name == name) {
        parsed.type = known.type;
        return;
      }
    }
    for (const char c : name) {
      if (c < 'A' || c > 'Z') throw std::invalid_argument("a checklist item's type is unknown");
    }
    parsed.type = ArgumentType::option;
  }
};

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
  // A present argument that the checklist took as WHOLE, WHOLE>=0 or WHOLE>0: the value the
  // check read.
  long long whole(std::size_t n) const;
  // A present argument that the checklist took as NUM, WHOLENUM or WHOLENUM>=0: its value
  // after adding zero at the caller's settings.
  Number number(std::size_t n) const;
  // A required NUM argument checked as check() checks it, and its value after adding zero at
  // the caller's settings: for a function of any number of numbers, each read once.
  Number checked_number(std::size_t n) const;
  // A checked option argument's letter in capitals, or absent when it is omitted.
  char option(std::size_t n, char absent) const;

  // The standard's CheckArgs: raises the 40.x error of the first argument that does not fit
  // the checklist.
  void check(const Checklist &checklist);
  // The same for a checklist read now, where it depends on the arguments.
  void check(std::string_view checklist) { check(Checklist(checklist)); }

  // Error 40.subcode, with this function's name as its first insert.
  [[noreturn]] void raise(int subcode, std::initializer_list<std::string_view> inserts) const;
  // Error 5.1 for a result longer than the string limit, before it is made.
  void check_length(std::uint64_t length) const {
    if (length > context.limits().string_length) too_long();
  }

  Context &context;

 private:
  [[noreturn]] void too_long() const;
  void check_number(std::size_t n, ArgumentType type, std::string_view value);
  void check_error_number(std::size_t n, std::string_view value) const;
  // Error 40.subcode with argument n's position, and its value.
  [[noreturn]] void raise_at(int subcode, std::size_t n) const;
  [[noreturn]] void raise_at(int subcode, std::size_t n, std::string_view value) const;
  // Error 40.28: argument n is not one of the option's letters.
  [[noreturn]] void raise_option(std::size_t n, std::string_view letters,
                                 std::string_view value) const;

  std::string_view name_;
  std::span<const ArgumentView> arguments_;
  // The whole numbers the check read, for the first positions: bit n-1 of wholes_read_ marks
  // argument n's.
  std::array<long long, Checklist::most_items> wholes_;
  unsigned wholes_read_ = 0;
};

using BuiltinHandler = std::string (*)(BuiltinCall &call);

struct BuiltinRow {
  constexpr BuiltinRow(std::string_view row_name, std::string_view row_checklist,
                       BuiltinHandler row_handler)
      : name(row_name), checklist(row_checklist), handler(row_handler), items(row_checklist) {}

  std::string_view name;  // in capitals
  // The checklist, checked before the handler runs; "*" where the handler checks its
  // arguments itself, because its checklist depends on them (ARG, MAX, VALUE...).
  std::string_view checklist;
  BuiltinHandler handler;
  Checklist items;  // the checklist read when the row is made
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
inline std::string call_builtin(const BuiltinRow &row, BuiltinCall &call) {
  if (!row.items.by_handler) call.check(row.items);
  return row.handler(call);
}

}  // namespace ombrix::rexx
