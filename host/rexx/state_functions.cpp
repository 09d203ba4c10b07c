// The built-in functions that read or change the state of the program running: ADDRESS,
// ARG, CONDITION, DIGITS, ERRORTEXT, FORM, FUZZ, SOURCELINE, TRACE (section 9.5), QUEUED,
// SYMBOL and VALUE (section 9.8), and the SAA registration functions RXFUNCADD, RXFUNCDROP
// and RXFUNCQUERY. Their context is the interpreter itself.
#include <cstdlib>

#include "internals.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Answers the built-in functions that ask about or change the running program: its arguments,
// conditions, numeric settings, source, trace, variables and registered functions. Each function
// gets a BuiltinCall whose context is cast, unchecked, to the Interpreter, so these functions work
// with no other kind of context. A table pairs each name with a checklist and a function, and the
// functions rely on that checklist for the form of their arguments. The Interpreter members at the
// end supply the state, much of it from the current level, and keep account of what function
// registrations cost.
Interpreter &interpreter_of(BuiltinCall &call) {
  return static_cast<Interpreter &>(call.context);
}

std::string address_function(BuiltinCall &call) {
  const Interpreter &interpreter = interpreter_of(call);
  const Interpreter::Environment &environment = interpreter.address_environment();
  const char option = call.option(1, 'N');
  if (option == 'N') return environment.name;
  const Redirection &redirection = option == 'I'   ? environment.input
                                   : option == 'O' ? environment.output
                                                   : environment.error;
  const std::string &resource = option == 'I'   ? environment.input_name
                                : option == 'O' ? environment.output_name
                                                : environment.error_name;
  // Indexed by the redirection's kind, so the order must follow that enumeration. An appending
  // output to a stream named log reads APPEND STREAM log.
  static constexpr std::string_view types[] = {"NORMAL", "STREAM", "STEM"};
  std::string answer = option == 'I' ? "INPUT" : redirection.append ? "APPEND" : "REPLACE";
  answer += ' ';
  answer += types[static_cast<std::size_t>(redirection.kind)];
  answer += ' ';
  answer += resource;
  return answer;
}

// ARG's and VALUE's checklists depend on whether an argument is given: both read once.
constexpr Checklist arg_with_option("rWHOLE>0 rENO");
constexpr Checklist arg_without_option("oWHOLE>0 oENO");
constexpr Checklist value_in_pool("rANY oANY oANY");
constexpr Checklist value_of_variable("rSYM oANY oANY");

std::string arg_function(BuiltinCall &call) {
  call.check(call.exists(2) ? arg_with_option : arg_without_option);
  const std::vector<Argument> &arguments = interpreter_of(call).routine_arguments();
  if (!call.exists(1)) {
    // The position of the last argument present.
    std::size_t count = arguments.size();
    while (count > 0 && !arguments[count - 1]) --count;
    // Omitted arguments at the end do not count, but those in between do: a, omitted, c, omitted
    // gives 3.
    return std::to_string(count);
  }
  // The checklist has refused 0, so n - 1 below cannot wrap.
  const auto n = static_cast<std::size_t>(call.whole(1));
  // A position past the end of the list counts as omitted; the size is tested first so that the
  // list is not read beyond its end.
  const bool exists = n <= arguments.size() && arguments[n - 1].has_value();
  if (!call.exists(2)) return exists ? *arguments[n - 1] : std::string();
  const bool omitted_asked = call.option(2, 'E') == 'O';
  // With E, a present argument gives 1; with O the sense turns round, and an omitted one gives 1.
  return exists != omitted_asked ? "1" : "0";
}

std::string condition_function(BuiltinCall &call) {
  const Interpreter &interpreter = interpreter_of(call);
  const Interpreter::ConditionInfo &condition = interpreter.condition_info();
  switch (call.option(1, 'S')) {
    case 'C':
      return condition.name;
    case 'D':
      return condition.description;
    case 'E':
      return condition.extra;
    case 'I':
      return condition.instruction;
    default:
      break;
  }
  if (condition.name.empty()) return {};
  // The position in condition_names serves as the Condition value, so both must keep the same
  // order. The state reported is the trap's present one, not the one it had when the condition was
  // raised.
  for (std::size_t i = 0; i < condition_count; ++i) {
    if (condition_names[i] != condition.name) continue;
    switch (interpreter.trap_state(static_cast<Condition>(i))) {
      case Interpreter::Trap::State::on:
        return "ON";
      case Interpreter::Trap::State::off:
        return "OFF";
      case Interpreter::Trap::State::delayed:
        return "DELAYED";
    }
  }
  return {};
}

std::string digits_function(BuiltinCall &call) {
  return std::to_string(interpreter_of(call).numeric().digits);
}

std::string form_function(BuiltinCall &call) {
  return interpreter_of(call).numeric().form == NumericForm::engineering ? "ENGINEERING"
                                                                         : "SCIENTIFIC";
}

std::string fuzz_function(BuiltinCall &call) {
  return std::to_string(interpreter_of(call).numeric().fuzz);
}

std::string errortext_function(BuiltinCall &call) {
  // The checklist made it a number from 0 to 90.9: its whole part and one digit after.
  const std::string_view text = without_blanks(call.text(1));
  Number number;
  parse_number(text, number);
  ArithmeticContext context = call.context.arithmetic();
  // The program's own NUMERIC DIGITS must not round the number: with a setting of 2, 40.1 would
  // lose its subcode.
  context.settings.digits = default_digits;
  const std::string shown = normalised(number, context);
  const auto point = shown.find('.');
  const int code = std::stoi(shown.substr(0, point));
  // The digit after the point is read as a number of its own: 40.1 gives code 40 and subcode 1,
  // and 40 gives subcode 0.
  const int subcode = point == std::string::npos ? 0 : std::stoi(shown.substr(point + 1));
  std::string message(error_text(code, subcode));
  if (const auto limit = message.find("<limit>"); limit != std::string::npos) {
    // The 7 is the length of the marker being replaced.
    message.replace(limit, 7, std::to_string(call.context.limits().string_length));
  }
  return message;
}

std::string sourceline_function(BuiltinCall &call) {
  const Interpreter &interpreter = interpreter_of(call);
  const std::size_t lines = interpreter.source_lines();
  if (!call.exists(1)) return std::to_string(lines);
  const auto n = static_cast<std::size_t>(call.whole(1));
  // The last line itself is allowed: with 3 lines, 3 is read and 4 raises the error. source_line
  // does not check its argument, so this test has to come first.
  if (n > lines) call.raise(34, {std::to_string(n), std::to_string(lines)});
  return interpreter.source_line(n);
}

std::string trace_function(BuiltinCall &call) {
  Interpreter &interpreter = interpreter_of(call);
  // Taken as a copy before set_trace, since the function returns the setting that was in force
  // until now.
  std::string old = interpreter.trace_setting();
  if (call.exists(1)) interpreter.set_trace(call.text(1));
  return old;
}

std::string queued_function(BuiltinCall &call) {
  return std::to_string(interpreter_of(call).queued());
}

std::string symbol_function(BuiltinCall &call) {
  const std::string name = upper_cased(call.text(1));
  // Must come before the looks at name.front(), which need a name that is not empty.
  if (!is_symbol(name)) return "BAD";
  if (is_digit(name.front()) || name.front() == '.') return "LIT";
  // Passing no new value makes this a plain look-up; value_function uses the same call to assign.
  return interpreter_of(call).symbol_value(name, std::nullopt) ? "VAR" : "LIT";
}

// The external pools VALUE reaches: the process environment, by either name.
bool is_environment_pool(std::string_view pool) {
  const std::string name = upper_cased(without_blanks(pool));
  return name == "ENVIRONMENT" || name == "SYSTEM";
}

std::string value_function(BuiltinCall &call) {
  call.check(call.exists(3) ? value_in_pool : value_of_variable);
  if (call.exists(3)) {
    if (!is_environment_pool(call.text(3))) call.raise(37, {call.text(3)});
    const std::string name(call.text(1));
    // The C functions take null-terminated names, so an embedded null would cut the name short and
    // reach another variable; setenv refuses an empty name or one with an equals sign. Unlike a
    // variable's name, this one keeps its case.
    if (name.empty() || name.find('=') != std::string::npos ||
        name.find('\0') != std::string::npos) {
      call.raise(36, {name});
    }
    const char *old = std::getenv(name.c_str());
    // Copied before setenv, which may invalidate the pointer from getenv. An unset variable and an
    // empty one both give the null string.
    std::string previous = old != nullptr ? old : "";
    if (call.exists(2)) {
      const std::string replacement(call.text(2));
      if (replacement.find('\0') != std::string::npos) call.raise(36, {name});
      // This changes the environment of the whole process, so the new value outlasts the run.
      if (setenv(name.c_str(), replacement.c_str(), 1) != 0) call.raise(36, {name});
    }
    return previous;
  }
  std::string name = upper_cased(call.text(1));
  Interpreter &interpreter = interpreter_of(call);
  if (is_digit(name.front()) || name.front() == '.') {
    // A constant symbol stands for itself and names no variable to set.
    if (call.exists(2)) call.raise(26, {call.text(1)});
    // The constant comes back in capitals: 1e2 gives 1E2.
    return name;
  }
  // One call fetches the old value and, when a second argument is given, passes on the new one.
  std::optional<std::string> old =
      interpreter.symbol_value(name, call.exists(2) ? std::optional(call.text(2)) : std::nullopt);
  if (old) return std::move(*old);
  // An uninitialised variable's value is its name; a compound's, its derived name.
  const std::optional<PoolName> derived = interpreter.pool_name(name, true);
  // With i set to 3 and a.3 never assigned, VALUE('a.i') gives A.3.
  return derived ? derived->whole() : name;
}

std::string rxfuncadd_function(BuiltinCall &call) {
  Interpreter &interpreter = interpreter_of(call);
  return std::to_string(interpreter.register_function(call.text(1), call.text(2), call.text(3)));
}

std::string rxfuncdrop_function(BuiltinCall &call) {
  return std::to_string(interpreter_of(call).deregister_function(call.text(1)));
}

std::string rxfuncquery_function(BuiltinCall &call) {
  // The answer follows the return codes, not Rexx truth values: 0 says that the function is
  // registered.
  return interpreter_of(call).host().is_registered(call.text(1)) ? "0" : "1";
}

// The functions do not repeat what a checklist settles, such as a whole number above 0 or the
// option letters, so loosening an entry means adding the test to its function. ARG and VALUE have
// an asterisk because they choose and apply their checklists themselves.
constexpr BuiltinRow rows[] = {
    {"ADDRESS", "oEINO", address_function},
    {"ARG", "*", arg_function},
    {"CONDITION", "oCDEIS", condition_function},
    {"DIGITS", "", digits_function},
    {"ERRORTEXT", "r0_90 oSN", errortext_function},
    {"FORM", "", form_function},
    {"FUZZ", "", fuzz_function},
    {"QUEUED", "", queued_function},
    {"RXFUNCADD", "rANY rANY rANY", rxfuncadd_function},
    {"RXFUNCDROP", "rANY", rxfuncdrop_function},
    {"RXFUNCQUERY", "rANY", rxfuncquery_function},
    {"SOURCELINE", "oWHOLE>0", sourceline_function},
    {"SYMBOL", "rANY", symbol_function},
    {"TRACE", "oACEFILNOR", trace_function},
    {"VALUE", "*", value_function},
};

}  // namespace

std::span<const BuiltinRow> state_builtins() {
  return rows;
}

// ---- the interpreter's state, for them ----------------------------------------------------

const std::vector<Argument> &Interpreter::routine_arguments() const {
  return current_->arguments;
}

const Interpreter::ConditionInfo &Interpreter::condition_info() const {
  return current_->condition;
}

Interpreter::Trap::State Interpreter::trap_state(Condition condition) const {
  return (*current_->traps)[static_cast<std::size_t>(condition)].state;
}

const NumericSettings &Interpreter::numeric() const {
  return current_->numeric;
}

const std::string &Interpreter::address_name() const {
  return current_->active->name;
}

const Interpreter::Environment &Interpreter::address_environment() const {
  return *current_->active;
}

std::size_t Interpreter::source_lines() const {
  const std::string &source = program_->main.source;
  // There is an entry for the position after a final line feed too: two lines that both end in one
  // have three starts, which the next step brings back to 2.
  std::size_t lines = program_->main.line_starts.size();
  // A last line end starts no line of its own.
  if (!source.empty() && source.back() == '\n') --lines;
  return source.empty() ? 0 : lines;
}

std::string Interpreter::source_line(std::size_t n) const {
  const Chunk &main = program_->main;
  // n must be from 1 to source_lines(). For the second line of a source that ends without a line
  // feed, the search below finds none and the line runs to the end of the text.
  const std::uint32_t begin = main.line_starts[n - 1];
  std::size_t end = main.source.find('\n', begin);
  if (end == std::string::npos) end = main.source.size();
  return main.source.substr(begin, end - begin);
}

std::uint32_t Interpreter::register_function(std::string_view name, std::string_view module,
                                             std::string_view entry) {
  const std::uint64_t files_before = Host::files_tried();
  // Paid before any work is done: texts of 11 characters in all cost 1035.
  charge(name.size() + module.size() + entry.size() + 1024);
  // Held against the variable bytes while it lasts, as the host counts it against its own
  // limit: its texts and 64 more.
  const std::uint64_t bytes = name.size() + module.size() + entry.size() + entry_overhead;
  // Asked before registering, as afterwards a new name could not be told from one that was there
  // already and must not be counted again.
  const bool existed = host_.is_registered(name);
  // Refused while the host is still unchanged, so there is nothing to undo.
  if (!existed && !variables_.room_for(bytes)) return RXFUNC_NOMEM;
  const std::uint32_t code = host_.register_function(name, module, entry);
  // How many module files are tried is known only after the attempt, so their cost follows it, and
  // it is charged for a failed registration too.
  charge((Host::files_tried() - files_before) * module_file_cost);
  if (code == RXFUNC_OK && !existed && host_.is_registered(name)) {
    variables_.hold(static_cast<std::int64_t>(bytes));
    // Keyed in capitals so that a drop in another case finds it, and kept with the exact amount so
    // that the drop gives back just what was held.
    registrations_held_[upper_cased(name)] = bytes;
  }
  return code;
}

std::uint32_t Interpreter::deregister_function(std::string_view name) {
  charge(name.size() + 64);
  const std::uint32_t code = host_.deregister_function(name);
  // The bytes are released only once the name is really gone from the host.
  if (code == RXFUNC_OK && !host_.is_registered(name)) {
    const auto held = registrations_held_.find(upper_cased(name));
    // A function this interpreter did not add, such as one the embedding program registered, has
    // no entry, and nothing is given back for it.
    if (held != registrations_held_.end()) {
      variables_.hold(-static_cast<std::int64_t>(held->second));
      registrations_held_.erase(held);
    }
  }
  return code;
}

}  // namespace ombrix::rexx
