// Executes the subset: instructions in order, expressions as REXX evaluates them (every
// operand, left to right), and calls in REXX's order: internal routines, built-in functions,
// then the host's registered ones. An internal routine runs on the C++ stack, as a call of
// call_routine, and a procedure's variables are a scope of the pool's own.
#include "interpreter.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "error.hpp"
#include "functions.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// What an operation costs against the work limit besides its operands' bytes, so that
// many operations on short strings are bounded as much as a few on long ones.
constexpr std::size_t operation_cost = 32;
// Arithmetic on decimal strings takes a hundred times what a copy of 32 bytes does; a power,
// that for each multiplication it makes, two for each bit of its exponent.
constexpr std::size_t arithmetic_cost = 128;

std::size_t arithmetic_work(Operator op, const std::string &right) {
  if (op != Operator::power) return arithmetic_cost;
  const auto exponent = whole_value(right);
  const auto magnitude = static_cast<std::uint64_t>(exponent ? std::llabs(*exponent) : 0);
  return arithmetic_cost * 2 * static_cast<std::size_t>(std::bit_width(magnitude) + 1);
}

std::string quoted(std::string_view text) {
  std::string result = "\"";
  result += text;
  result += '"';
  return result;
}

bool is_logical(const std::string &value) {
  return value == "0" || value == "1";
}

const std::string &logical(bool value) {
  static const std::string one = "1";
  static const std::string zero = "0";
  return value ? one : zero;
}

// The non-strict comparison of strings: outer blanks ignored, the shorter padded with blanks.
int compare_strings(std::string_view a, std::string_view b) {
  a = without_blanks(a);
  b = without_blanks(b);
  const std::size_t length = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool compare(Operator op, const std::string &a, const std::string &b) {
  int order = 0;
  switch (op) {
    case Operator::strictly_equal:
    case Operator::strictly_not_equal:
    case Operator::strictly_greater:
    case Operator::strictly_less:
    case Operator::strictly_greater_or_equal:
    case Operator::strictly_less_or_equal:
    case Operator::strictly_not_greater:
    case Operator::strictly_not_less:
      // Character by character, unsigned, the shorter first when it begins the longer.
      order = std::string_view(a).compare(b);
      break;
    default:
      order = is_number(a) && is_number(b) ? compare_numbers(a, b) : compare_strings(a, b);
  }
  switch (op) {
    case Operator::equal:
    case Operator::strictly_equal:
      return order == 0;
    case Operator::not_equal:
    case Operator::strictly_not_equal:
    case Operator::less_or_greater:
    case Operator::greater_or_less:
      return order != 0;
    case Operator::less:
    case Operator::strictly_less:
      return order < 0;
    case Operator::greater:
    case Operator::strictly_greater:
      return order > 0;
    case Operator::less_or_equal:
    case Operator::strictly_less_or_equal:
    case Operator::not_greater:
    case Operator::strictly_not_greater:
      return order <= 0;
    default:  // greater_or_equal, strictly_greater_or_equal, not_less, strictly_not_less
      return order >= 0;
  }
}

std::string whole_text(long long value) {
  char digits[24];  // any long long
  const auto [end, failure] = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, end);
}

bool is_whole_arithmetic(const Expression &expression) {
  if (expression.has_call) return false;
  switch (expression.op) {
    case Operator::add:
    case Operator::subtract:
    case Operator::multiply:
    case Operator::integer_divide:
    case Operator::remainder:
      return expression.kind == Expression::Kind::binary;
    case Operator::minus:
    case Operator::plus:
      return expression.kind == Expression::Kind::prefix;
    default:
      return false;
  }
}

Arithmetic arithmetic_of(Operator op) {
  switch (op) {
    case Operator::add:
      return Arithmetic::add;
    case Operator::subtract:
      return Arithmetic::subtract;
    case Operator::multiply:
      return Arithmetic::multiply;
    case Operator::divide:
      return Arithmetic::divide;
    case Operator::integer_divide:
      return Arithmetic::integer_divide;
    case Operator::remainder:
      return Arithmetic::remainder;
    default:  // power; the parser lets no other arithmetic through
      return Arithmetic::power;
  }
}

// A value the DO instruction computes with: a number.
const std::string &loop_number(const std::string &value, const char *what, int line) {
  if (!is_number(value)) {
    throw RexxError(41, line,
                    "Non-numeric value (" + quoted(value) + ") in the " + std::string(what) +
                        " of the DO instruction");
  }
  return value;
}

std::string c2x(const std::string &text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string result;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    result += hex[byte >> 4];
    result += hex[byte & 0x0F];
  }
  return result;
}

using Arguments = std::vector<Argument>;

// What a built-in function is given: its arguments, counted and checked against its row,
// and the program's surroundings.
struct BuiltinCall {
  Host &host;
  VariablePool &variables;
  const Arguments &routine_arguments;  // of the routine that calls it, or of the program
  const Arguments &arguments;
  int line;
};

std::string rxfuncadd(const BuiltinCall &call) {
  const Arguments &a = call.arguments;
  return std::to_string(call.host.register_function(*a[0], *a[1], *a[2]));
}

std::string rxfuncdrop(const BuiltinCall &call) {
  return std::to_string(call.host.deregister_function(*call.arguments[0]));
}

std::string rxfuncquery(const BuiltinCall &call) {
  return call.host.is_registered(*call.arguments[0]) ? "0" : "1";
}

bool is_symbol_name(std::string_view name) {
  const auto is_symbol_character = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '!' || c == '?' ||
           c == '_';
  };
  return !name.empty() && std::all_of(name.begin(), name.end(), is_symbol_character);
}

// A compound's name as the pool has it: each tail that is a simple symbol with a value
// stands for that value.
std::string derived_name_of(const VariablePool &pool, std::string_view name, std::size_t dot) {
  std::string derived(name.substr(0, dot + 1));
  std::string_view tails = name.substr(dot + 1);
  for (bool first = true;; first = false) {
    const auto next = tails.find('.');
    const std::string tail(tails.substr(0, next));
    if (!first) derived += '.';
    const bool constant = tail.empty() || (tail.front() >= '0' && tail.front() <= '9');
    const std::string *value = constant ? nullptr : pool.find(tail);
    derived += value != nullptr ? *value : tail;
    if (next == std::string_view::npos) break;
    tails.remove_prefix(next + 1);
  }
  return derived;
}

// A variable's symbol as the pool names it: a compound's tails substituted.
// (A compound whose tails substitute to nothing is "S.", a variable apart from the stem.)
struct NamedVariable {
  std::string name;
  std::size_t dot;  // the first, or npos
  bool is_stem;
  std::string_view stem() const { return std::string_view(name).substr(0, dot + 1); }
};

NamedVariable named_variable(const VariablePool &pool, const std::string &symbol) {
  const auto dot = symbol.find('.');
  const bool is_stem = dot != std::string::npos && dot + 1 == symbol.size();
  const bool compound = dot != std::string::npos && !is_stem;
  return {compound ? derived_name_of(pool, symbol, dot) : symbol, dot, is_stem};
}

// Its value, or none when it has none.
const std::string *value_in(const VariablePool &pool, const NamedVariable &variable) {
  if (variable.dot == std::string::npos) return pool.find(variable.name);
  if (variable.is_stem) return pool.stem_value(variable.name);
  return pool.compound_value(variable.name, variable.stem());
}

// BAD for what is no symbol, VAR for a variable that has a value, LIT for any other symbol.
std::string symbol_function(const BuiltinCall &call) {
  const std::string name = upper_cased(*call.arguments[0]);
  if (!is_symbol_name(name)) return "BAD";
  if (!is_valid_variable_name(name)) return "LIT";  // a constant symbol
  return value_in(call.variables, named_variable(call.variables, name)) != nullptr ? "VAR" : "LIT";
}

std::string length(const BuiltinCall &call) {
  return std::to_string(call.arguments[0]->size());
}

std::string c2x_function(const BuiltinCall &call) {
  return c2x(*call.arguments[0]);
}

std::string arg(const BuiltinCall &call) {
  const Arguments &arguments = call.arguments;
  const Arguments &given = call.routine_arguments;
  if (arguments.empty() || !arguments[0]) {
    if (arguments.size() > 1) {
      throw RexxError(40, call.line,
                      "Missing argument in invocation of ARG; argument 1 is required");
    }
    return std::to_string(given.size());
  }
  const auto n = whole_number(*arguments[0]);
  if (!n || *n < 1) {
    throw RexxError(
        40, call.line,
        "ARG argument 1 must be a positive whole number; found " + quoted(*arguments[0]));
  }
  const Argument *argument = static_cast<std::size_t>(*n) <= given.size()
                                 ? &given[static_cast<std::size_t>(*n) - 1]
                                 : nullptr;
  const bool exists = argument != nullptr && argument->has_value();
  if (arguments.size() == 2 && arguments[1]) {
    const std::string option = upper_cased(arguments[1]->substr(0, 1));
    if (option == "E") return exists ? "1" : "0";
    if (option == "O") return exists ? "0" : "1";
    throw RexxError(40, call.line,
                    "ARG argument 2 must be one of \"EO\"; found " + quoted(*arguments[1]));
  }
  return exists ? **argument : std::string();
}

// The variable a symbol names, compound tails substituted as in the program; with a new
// value it is also assigned, and the old value returned.
std::string value_function(const BuiltinCall &call) {
  const std::string name = upper_cased(*call.arguments[0]);
  if (!is_valid_variable_name(name)) {
    throw RexxError(40, call.line,
                    "VALUE argument 1 must be a symbol; found " + quoted(*call.arguments[0]));
  }
  if (call.arguments.size() == 3) {
    throw RexxError(49, call.line, outside_subset("VALUE with a variable pool"));
  }
  VariablePool &pool = call.variables;
  const NamedVariable variable = named_variable(pool, name);
  const std::string *value = value_in(pool, variable);
  // An uninitialised variable's value is its name, a compound's its derived name.
  std::string old = value != nullptr ? *value : variable.name;
  if (call.arguments.size() == 2 && call.arguments[1]) {
    const std::string &replacement = *call.arguments[1];
    if (variable.is_stem) {
      pool.set_stem(variable.name, replacement);
    } else if (pool.set_within_limits(variable.name, replacement) == RXSHV_MEMFL) {
      throw RexxError(5, call.line, "No room for the variable " + quoted(name));
    }
  }
  return old;
}

struct Builtin {
  std::string_view name;
  std::size_t min_arguments;  // the first this many must be present
  std::size_t max_arguments;
  std::string (*handler)(const BuiltinCall &call);
};

constexpr Builtin builtins[] = {
    {"RXFUNCADD", 3, 3, rxfuncadd},     {"RXFUNCDROP", 1, 1, rxfuncdrop},
    {"RXFUNCQUERY", 1, 1, rxfuncquery}, {"LENGTH", 1, 1, length},
    {"C2X", 1, 1, c2x_function},        {"ARG", 0, 2, arg},
    {"SYMBOL", 1, 1, symbol_function},  {"VALUE", 1, 3, value_function},
};

const Builtin *find_builtin(std::string_view name) {
  for (const Builtin &row : builtins) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The built-ins that need nothing but their arguments.
const FunctionRow *find_function(std::string_view name) {
  for (const auto &table : {string_functions(), number_functions()}) {
    for (const FunctionRow &row : table) {
      if (row.name == name) return &row;
    }
  }
  return nullptr;
}

// Checked before the arguments are evaluated: a call that is wrong costs no memory.
void check_argument_count(std::string_view function, std::size_t min_arguments,
                          std::size_t max_arguments, const std::vector<ExpressionPtr> &arguments,
                          int line) {
  const std::string name(function);
  if (arguments.size() < min_arguments) {
    throw RexxError(40, line,
                    "Not enough arguments in invocation of " + name + "; minimum expected is " +
                        std::to_string(min_arguments));
  }
  if (arguments.size() > max_arguments) {
    throw RexxError(40, line,
                    "Too many arguments in invocation of " + name + "; maximum expected is " +
                        std::to_string(max_arguments));
  }
  for (std::size_t i = 0; i < min_arguments; ++i) {
    if (!arguments[i]) {
      throw RexxError(40, line,
                      "Missing argument in invocation of " + name + "; argument " +
                          std::to_string(i + 1) + " is required");
    }
  }
}

}  // namespace

Interpreter::Interpreter(Host &host, std::optional<std::string> argument, Limits limits)
    : host_(host), argument_(std::move(argument)), limits_(limits) {
  // A package's SETs count against the same limits as the program's own assignments.
  variables_.set_limits(limits_.variables, limits_.variable_bytes);
}

int Interpreter::run(const Program &program) {
  program_ = &program;
  simple_.assign(program.simple_names.size(), nullptr);
  stems_.assign(program.stem_names.size(), nullptr);
  Frame main;
  if (argument_) main.arguments.push_back(argument_);
  frame_ = &main;
  stack_base_ = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  try {
    execute(program.instructions);
  } catch (const Exit &exit) {
    return exit.code;
  }
  return 0;
}

VariablePool::Variable *Interpreter::simple_at(std::size_t slot) {
  VariablePool::Variable *&place = simple_[slot];
  if (place == nullptr) place = &variables_.simple_place(program_->simple_names[slot]);
  return place;
}

VariablePool::Stem *Interpreter::stem_at(std::size_t slot) {
  VariablePool::Stem *&place = stems_[slot];
  if (place == nullptr) place = &variables_.stem_place(program_->stem_names[slot]);
  return place;
}

Interpreter::Flow Interpreter::execute(const Block &block, std::size_t first) {
  for (std::size_t i = first; i < block.size(); ++i) {
    const Flow flow = execute(block[i]);
    if (flow != Flow::next) return flow;
  }
  return Flow::next;
}

void Interpreter::clause_limit_passed(int line) const {
  throw RexxError(5, line,
                  "More than " + std::to_string(limits_.clauses) +
                      " clauses executed; a loop that never ends?");
}

void Interpreter::work_limit_passed() const {
  throw RexxError(5, line_,
                  "More than " + std::to_string(limits_.work) +
                      " bytes of strings copied, compared or scanned");
}

Interpreter::Flow Interpreter::execute(const Instruction &instruction) {
  if (instruction.kind == Instruction::Kind::label) return Flow::next;
  count_clause(instruction.line);
  switch (instruction.kind) {
    case Instruction::Kind::say:
      say(instruction);
      break;
    case Instruction::Kind::assign:
      if (instruction.appends_to_target && simple_at(instruction.target.slot)->exists) {
        append_to_target(instruction);
      } else if (const auto whole =
                     instruction.expression && is_whole_arithmetic(*instruction.expression)
                         ? whole_of(*instruction.expression)
                         : std::nullopt) {
        assign(instruction.target, whole_text(*whole), instruction.line, whole);
      } else {
        assign(instruction.target,
               instruction.expression ? evaluate(*instruction.expression) : std::string(),
               instruction.line);
      }
      break;
    case Instruction::Kind::call:
      call(instruction);
      break;
    case Instruction::Kind::do_block:
      return do_group(instruction);
    case Instruction::Kind::if_then:
      if (condition(*instruction.expression, "IF")) return execute(*instruction.then_branch);
      if (instruction.else_branch) return execute(*instruction.else_branch);
      break;
    case Instruction::Kind::select:
      return select(instruction);
    case Instruction::Kind::exit:
      exit_program(instruction);
    case Instruction::Kind::return_:
      return return_from_routine(instruction);
    case Instruction::Kind::procedure:
      // call_routine carries out the one a routine starts with.
      throw RexxError(17, instruction.line,
                      "PROCEDURE is valid only when it is the first instruction executed after "
                      "an internal CALL or function invocation");
    case Instruction::Kind::leave:
    case Instruction::Kind::iterate:
      return leave_or_iterate(instruction);
    case Instruction::Kind::parse:
      parse(instruction);
      break;
    case Instruction::Kind::nop:
    case Instruction::Kind::label:
      break;
    case Instruction::Kind::drop:
      drop(instruction);
      break;
  }
  return Flow::next;
}

void Interpreter::say(const Instruction &instruction) {
  std::string line = instruction.expression ? evaluate(*instruction.expression) : std::string();
  line += '\n';
  charge(line.size());
  // The same stream the packages print to, so their lines and ours keep their order.
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
    throw std::system_error(errno, std::generic_category(), "cannot write to standard output");
  }
}

void Interpreter::assign(const SymbolRef &target, std::string value, int line,
                         std::optional<long long> whole) {
  if (target.kind == SymbolRef::Kind::stem) {
    // Assigning to a stem gives every compound of it this value.
    variables_.assign_stem(*stem_at(target.slot), std::move(value));
  } else {
    VariablePool::Variable *variable = target.kind == SymbolRef::Kind::compound
                                           ? compound_place(target, name_, true)
                                           : simple_at(target.slot);
    assign_place(*variable, std::move(value), line, whole);
    return;
  }
  check_variable_bytes(line);
}

void Interpreter::variable_count_passed(int line) const {
  throw RexxError(5, line, "More than " + std::to_string(limits_.variables) + " variables");
}

void Interpreter::variable_bytes_passed(int line) const {
  throw RexxError(
      5, line, "Variables holding more than " + std::to_string(limits_.variable_bytes) + " bytes");
}

// "v = v || a || b" appends a and b to v where it is, instead of copying v for each clause.
void Interpreter::append_to_target(const Instruction &instruction) {
  std::vector<const Expression *> chain;
  for (const Expression *link = instruction.expression.get();
       link->kind == Expression::Kind::binary; link = link->operands[0].get()) {
    chain.push_back(link);
  }
  VariablePool::Variable &target = *simple_at(instruction.target.slot);
  std::string text;
  for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
    std::string scratch;
    const std::string &right = operand(*(*link)->operands[1], scratch);
    const bool blank = (*link)->op == Operator::blank;
    // Each concatenation's result is checked, as when it is made on its own.
    check_length(target.value.size() + text.size() + (blank ? 1 : 0) + right.size(), (*link)->line);
    charge(right.size());
    if (blank) text += ' ';
    text += right;
  }
  variables_.append(target, text);
  if (variables_.bytes() > limits_.variable_bytes) {
    throw RexxError(
        5, instruction.line,
        "Variables holding more than " + std::to_string(limits_.variable_bytes) + " bytes");
  }
}

void Interpreter::derived_name(const SymbolRef &symbol, std::string &name) {
  name = symbol.name;
  for (std::size_t i = 0; i < symbol.tails.size(); ++i) {
    if (i > 0) name += '.';
    const SymbolRef::Tail &tail = symbol.tails[i];
    const VariablePool::Variable *variable = tail.is_constant ? nullptr : simple_at(tail.slot);
    name += variable != nullptr && variable->exists ? variable->value : tail.text;
  }
  // The name is copied here and hashed where it is looked up.
  charge(2 * name.size());
}

std::optional<long long> Interpreter::whole_of(const SymbolRef &symbol) {
  VariablePool::Variable *variable = nullptr;
  switch (symbol.kind) {
    case SymbolRef::Kind::simple:
      variable = simple_at(symbol.slot);
      break;
    case SymbolRef::Kind::compound: {
      const VariablePool::Stem &stem = *stem_at(symbol.slot);
      variable = compound_place(symbol, name_, false);
      if ((variable == nullptr || (!variable->exists && !variable->dropped)) && stem.value) {
        return whole_value(*stem.value);
      }
      break;
    }
    default:
      return std::nullopt;
  }
  if (variable == nullptr || !variable->exists) return std::nullopt;
  if (!variable->whole) variable->whole = whole_value(variable->value);
  return variable->whole;
}

std::optional<long long> Interpreter::whole_of(const Expression &expression) {
  switch (expression.kind) {
    case Expression::Kind::literal:
      return expression.whole;
    case Expression::Kind::symbol:
      if (expression.symbol.kind == SymbolRef::Kind::constant) return expression.whole;
      return whole_of(expression.symbol);
    case Expression::Kind::call:
      return std::nullopt;
    case Expression::Kind::prefix: {
      if (!is_whole_arithmetic(expression)) return std::nullopt;
      const auto value = whole_of(*expression.operands[0]);
      if (!value) return std::nullopt;
      return expression.op == Operator::minus ? -*value : *value;
    }
    case Expression::Kind::binary:
      break;
  }
  if (!is_whole_arithmetic(expression)) return std::nullopt;
  charge(operation_cost);
  const auto left = whole_of(*expression.operands[0]);
  if (!left) return std::nullopt;
  const auto right = whole_of(*expression.operands[1]);
  if (!right) return std::nullopt;
  long long result = 0;
  switch (expression.op) {
    case Operator::add:
      result = *left + *right;
      break;
    case Operator::subtract:
      result = *left - *right;
      break;
    case Operator::multiply:
      result = *left * *right;
      break;
    case Operator::integer_divide:
      if (*right == 0) return std::nullopt;
      result = *left / *right;
      break;
    default:  // remainder
      if (*right == 0) return std::nullopt;
      result = *left % *right;
  }
  if (result > largest_whole || result < -largest_whole) return std::nullopt;
  return result;
}

const std::string &Interpreter::value_of(const SymbolRef &symbol, std::string &scratch) {
  switch (symbol.kind) {
    case SymbolRef::Kind::constant:
      return symbol.name;
    case SymbolRef::Kind::simple: {
      const VariablePool::Variable &variable = *simple_at(symbol.slot);
      return variable.exists ? variable.value : symbol.name;
    }
    case SymbolRef::Kind::stem: {
      const VariablePool::Stem &stem = *stem_at(symbol.slot);
      return stem.value ? *stem.value : symbol.name;
    }
    case SymbolRef::Kind::compound:
      break;
  }
  const VariablePool::Stem &stem = *stem_at(symbol.slot);
  scratch.clear();
  const VariablePool::Variable *variable = compound_place(symbol, scratch, false);
  if (variable != nullptr && variable->exists) return variable->value;
  if (stem.value && (variable == nullptr || !variable->dropped)) return *stem.value;
  if (scratch.empty()) derived_name(symbol, scratch);
  return scratch;  // an unset variable's value is its name
}

VariablePool::Variable *Interpreter::compound_place(const SymbolRef &symbol, std::string &name,
                                                    bool create) {
  VariablePool::Stem &stem = *stem_at(symbol.slot);
  // A tail that holds a small whole number written plainly, as a loop's index does, finds
  // the place by number, as Lua's tables keep an array part.
  std::optional<std::size_t> index;
  if (symbol.tails.size() == 1 && !symbol.tails[0].is_constant) {
    const VariablePool::Variable &tail = *simple_at(symbol.tails[0].slot);
    if (tail.exists && tail.whole_written && *tail.whole >= 0) {
      index = static_cast<std::size_t>(*tail.whole);
    }
  }
  if (index && *index < stem.numbered.size() && stem.numbered[*index] != nullptr) {
    return stem.numbered[*index];
  }
  derived_name(symbol, name);
  VariablePool::Variable *variable = nullptr;
  if (create) {
    variable = &variables_.compound_place(stem, name);
  } else if (auto found = stem.compounds.find(name); found != stem.compounds.end()) {
    variable = &found->second;
  }
  // The index grows only as far as the stem's compounds are dense, so a.1000000 alone does
  // not make a million of it.
  if (variable != nullptr && index && *index <= 2 * stem.compounds.size() + 64) {
    if (*index >= stem.numbered.size()) stem.numbered.resize(*index + 1);
    stem.numbered[*index] = variable;
  }
  return variable;
}

void Interpreter::call(const Instruction &instruction) {
  std::optional<std::string> value = invoke(instruction.routine, instruction.quoted,
                                            instruction.arguments, false, instruction.line);
  if (value) {
    charge(value->size());
    assign_place(variables_.simple_place("RESULT"), std::move(*value), instruction.line);
  } else {
    variables_.drop("RESULT");
  }
}

namespace {

// A repetitive loop is active, for LEAVE and ITERATE, while it runs.
class ActiveLoop {
 public:
  ActiveLoop(std::vector<const Instruction *> &loops, const Instruction &loop) : loops_(loops) {
    loops_.push_back(&loop);
  }
  ~ActiveLoop() { loops_.pop_back(); }
  ActiveLoop(const ActiveLoop &) = delete;
  ActiveLoop &operator=(const ActiveLoop &) = delete;

 private:
  std::vector<const Instruction *> &loops_;
};

// A count that DO takes: a repetitor or a FOR value.
long long loop_count(const std::string &value, const char *what, int line) {
  const auto count = whole_number(value);
  if (!count || *count < 0) {
    throw RexxError(26, line,
                    std::string(what) +
                        " in DO instruction must be zero or a positive whole number; found " +
                        quoted(value));
  }
  return *count;
}

}  // namespace

bool Interpreter::loop_goes_on(const Instruction &loop, Flow &flow) const {
  if (flow == Flow::next) return true;
  if (flow_loop_ != &loop) return false;
  const bool iterating = flow == Flow::iterate;
  if (flow == Flow::iterate || flow == Flow::leave) flow = Flow::next;
  return iterating;
}

Interpreter::Flow Interpreter::do_group(const Instruction &instruction) {
  if (instruction.loop == Instruction::Loop::once) return execute(instruction.body);
  const int line = instruction.line;
  ActiveLoop active(frame_->loops, instruction);
  std::optional<long long> count;  // iterations still allowed
  std::optional<std::string> limit;
  std::string step = "1";
  const bool controlled = instruction.loop == Instruction::Loop::controlled;
  if (instruction.loop == Instruction::Loop::repeat) {
    count = loop_count(evaluate(*instruction.expression), "Repetitor", line);
  }
  std::string start;
  if (controlled) {
    start = loop_number(evaluate(*instruction.expression), "start value", line);
    // TO, BY and FOR are evaluated in the order written.
    for (const Instruction::LoopPart part : instruction.order) {
      switch (part) {
        case Instruction::LoopPart::to:
          limit = loop_number(evaluate(*instruction.to), "TO value", line);
          break;
        case Instruction::LoopPart::by:
          step = loop_number(evaluate(*instruction.by), "BY value", line);
          break;
        case Instruction::LoopPart::for_:
          count = loop_count(evaluate(*instruction.for_count), "Value of FOR expression", line);
          break;
      }
    }
  }
  const bool descending = compare_numbers(step, "0") < 0;
  // Whole numbers of nine digits are counted without strings; any other number, or a
  // count that grows past nine digits, the way arithmetic does it.
  const std::optional<long long> whole_limit = limit ? whole_value(*limit) : std::nullopt;
  const long long limit_value = whole_limit.value_or(0);
  const std::optional<long long> whole_step = whole_value(step);
  std::string scratch;
  auto past_limit = [&] {
    if (!limit) return false;
    const auto current = whole_of(instruction.target);
    if (current && whole_limit) return descending ? *current < limit_value : *current > limit_value;
    const std::string &value =
        loop_number(value_of(instruction.target, scratch), "control variable", line);
    charge(value.size() + limit->size() + arithmetic_cost);
    const int order = compare_numbers(value, *limit);
    return descending ? order < 0 : order > 0;
  };
  auto step_control = [&] {
    const auto current = whole_of(instruction.target);
    if (current && whole_step) {
      const long long next = *current + *whole_step;
      if (next <= largest_whole && next >= -largest_whole) {
        assign(instruction.target, whole_text(next), line, next);
        return;
      }
    }
    const std::string &value = value_of(instruction.target, scratch);
    charge(value.size() + step.size() + arithmetic_cost);
    assign(instruction.target, arithmetic(Arithmetic::add, value, step, line), line);
  };
  if (controlled) {
    // The start value as arithmetic gives it, "007" as 7.
    if (const auto whole_start = whole_value(start)) {
      assign(instruction.target, whole_text(*whole_start), line, whole_start);
    } else {
      assign(instruction.target, arithmetic(Arithmetic::add, start, "0", line), line);
    }
  }
  const bool has_while = instruction.condition && !instruction.until;
  const bool has_until = instruction.condition && instruction.until;
  // The control variable is read back each time, as the loop's body may change it.
  for (bool first = true;; first = false) {
    if (!first) count_clause(line);
    if (controlled && past_limit()) break;
    if (count) {
      if (*count == 0) break;
      --*count;
    }
    if (has_while && !condition(*instruction.condition, "WHILE")) break;
    Flow flow = execute(instruction.body);
    if (!loop_goes_on(instruction, flow)) return flow;
    if (has_until && condition(*instruction.condition, "UNTIL")) break;
    if (controlled) step_control();
  }
  return Flow::next;
}

Interpreter::Flow Interpreter::select(const Instruction &instruction) {
  for (const Instruction &when : instruction.whens) {
    count_clause(when.line);
    if (condition(*when.expression, "WHEN")) return execute(*when.then_branch);
  }
  if (instruction.has_otherwise) return execute(instruction.body);
  throw RexxError(7, instruction.end_line,
                  "All WHEN expressions of SELECT on line " + std::to_string(instruction.line) +
                      " are false; OTHERWISE expected");
}

bool Interpreter::condition(const Expression &expression, const char *keyword) {
  const std::string value = evaluate(expression);
  if (!is_logical(value)) {
    throw RexxError(34, expression.line,
                    std::string("Value of expression following ") + keyword +
                        " keyword must be exactly \"0\" or \"1\"; found " + quoted(value));
  }
  return value == "1";
}

void Interpreter::exit_program(const Instruction &instruction) {
  if (!instruction.expression) throw Exit{0};
  const std::string value = evaluate(*instruction.expression);
  const auto code = whole_number(value);
  if (!code) {
    const char *keyword = instruction.kind == Instruction::Kind::exit ? "EXIT" : "RETURN";
    throw RexxError(26, instruction.line,
                    std::string(keyword) +
                        " value must be a whole number of at most 9 digits; found " +
                        quoted(value));
  }
  throw Exit{static_cast<int>(*code & 0xFF)};
}

Interpreter::Flow Interpreter::return_from_routine(const Instruction &instruction) {
  // With no routine active, RETURN ends the program as EXIT does.
  if (frame_->caller == nullptr) exit_program(instruction);
  if (instruction.expression) {
    returned_ = evaluate(*instruction.expression);
  } else if (frame_->as_function) {
    throw RexxError(45, instruction.line,
                    "Data expected on RETURN instruction because routine " + quoted(frame_->name) +
                        " was called as a function");
  } else {
    returned_.reset();
  }
  return Flow::return_;
}

// What an exposed name takes besides its length: its entry in the procedure's table, and
// the caller's place when it had none; and the work of making them, some hash lookups and
// inserts.
constexpr std::size_t exposed_entry_bytes = 64;
constexpr std::size_t exposing_cost = 256;

void Interpreter::check_room(std::size_t bytes, int line) const {
  // Compared by subtraction, so that no sum can wrap.
  if (bytes >
      limits_.variable_bytes - std::min(limits_.variable_bytes, variables_.bytes() + held_bytes_)) {
    throw RexxError(5, line,
                    "Arguments and variables holding more than " +
                        std::to_string(limits_.variable_bytes) + " bytes");
  }
}

void Interpreter::hold(std::size_t bytes, Frame &owner, int line) {
  check_room(bytes, line);
  held_bytes_ += bytes;
  owner.held_bytes += bytes;
}

void Interpreter::procedure(const Instruction &instruction) {
  // A procedure's places of the program's symbols take memory at every level of recursion.
  hold((simple_.size() + stems_.size()) * sizeof(void *), *frame_, instruction.line);
  frame_->has_scope = true;
  frame_->caller_simple.assign(simple_.size(), nullptr);
  frame_->caller_stems.assign(stems_.size(), nullptr);
  simple_.swap(frame_->caller_simple);
  stems_.swap(frame_->caller_stems);
  variables_.push_scope();
  // A place made in the caller's scope lasts as long as that scope: it is held by the frame
  // whose procedure made the scope, or by the program.
  Frame *scope_owner = frame_->caller;
  while (scope_owner->caller != nullptr && !scope_owner->has_scope)
    scope_owner = scope_owner->caller;
  const auto expose = [&](const std::string &name) {
    charge(name.size() + exposing_cost);
    const std::size_t bytes = name.size() + exposed_entry_bytes;
    hold(bytes, *frame_, instruction.line);
    const bool made =
        name.back() == '.' ? variables_.expose_stem(name) : variables_.expose_simple(name);
    if (made) hold(bytes, *scope_owner, instruction.line);
  };
  for (std::size_t i = 0; i < instruction.names.size(); ++i) {
    const SymbolRef &name = instruction.names[i];
    expose(name.name);
    if (!instruction.is_list[i]) continue;
    // "(list)": the variable itself, then each name its value holds.
    std::string scratch;
    const std::string list = value_of(name, scratch);
    charge(list.size());
    std::string_view rest = list;
    for (;;) {
      rest = without_blanks(rest);
      if (rest.empty()) break;
      const std::string word = upper_cased(rest.substr(0, rest.find(' ')));
      rest.remove_prefix(std::min(rest.size(), rest.find(' ')));
      const auto dot = word.find('.');
      if (!is_valid_variable_name(word)) {
        throw RexxError(20, instruction.line,
                        "Name required in the EXPOSE list; found " + quoted(word));
      }
      if (dot != std::string::npos && dot + 1 != word.size()) {
        throw RexxError(49, instruction.line, outside_subset("Exposing a compound variable"));
      }
      expose(word);
    }
  }
}

Interpreter::Flow Interpreter::leave_or_iterate(const Instruction &instruction) {
  const bool leaving = instruction.kind == Instruction::Kind::leave;
  const char *keyword = leaving ? "LEAVE" : "ITERATE";
  const std::vector<const Instruction *> &loops = frame_->loops;
  if (loops.empty()) {
    throw RexxError(28, instruction.line,
                    std::string(keyword) + " is valid only within a repetitive DO loop");
  }
  const Instruction *loop = loops.back();
  if (!instruction.control.empty()) {
    const auto named = std::find_if(loops.rbegin(), loops.rend(), [&](const Instruction *l) {
      return l->control == instruction.control;
    });
    if (named == loops.rend()) {
      throw RexxError(28, instruction.line,
                      "Symbol following " + std::string(keyword) + " (" +
                          quoted(instruction.control) +
                          ") must either match the control variable of a current DO loop or be "
                          "omitted");
    }
    loop = *named;
  }
  flow_loop_ = loop;
  return leaving ? Flow::leave : Flow::iterate;
}

void Interpreter::parse(const Instruction &instruction) {
  std::vector<std::string> sources;
  switch (instruction.source) {
    case Instruction::Source::arg:
      for (const Argument &argument : frame_->arguments) sources.push_back(argument.value_or(""));
      break;
    case Instruction::Source::var: {
      std::string scratch;
      sources.push_back(value_of(instruction.target, scratch));
      break;
    }
    case Instruction::Source::value:
      sources.push_back(instruction.expression ? evaluate(*instruction.expression) : "");
      break;
  }
  for (std::string &source : sources) {
    charge(source.size());
    if (instruction.upper) source = upper_cased(source);
  }
  // Templates after the strings there are see the empty string.
  for (std::size_t i = 0; i < instruction.templates.size(); ++i) {
    parse_template(instruction.templates[i], i < sources.size() ? sources[i] : std::string_view());
  }
}

// Each pattern ends the section of data before it, which the targets before it take; a
// positional pattern at or before where the section starts lets it run to the end.
void Interpreter::parse_template(const Template &items, std::string_view data) {
  std::size_t start = 0;    // of the section being found
  std::size_t matched = 0;  // where the last pattern matched, from which +n and -n count
  std::size_t first_target = 0;
  for (std::size_t i = 0; i <= items.size(); ++i) {
    // Every target and pattern is an operation of its own.
    charge(operation_cost);
    if (i < items.size() && items[i].kind == TemplateItem::Kind::target) continue;
    std::size_t end = data.size();
    std::size_t next_start = data.size();
    if (i < items.size()) {
      const TemplateItem &pattern = items[i];
      std::string scratch;
      if (pattern.kind == TemplateItem::Kind::literal) {
        const std::string &text =
            pattern.from_variable ? value_of(pattern.symbol, scratch) : pattern.text;
        charge(data.size() - start + text.size());
        const std::size_t found =
            text.empty() ? std::string_view::npos : find_text(data, text, start);
        if (found == std::string_view::npos) {
          matched = data.size();
        } else {
          end = found;
          matched = found;
          next_start = found + text.size();
        }
      } else {
        long long number = pattern.position;
        if (pattern.from_variable) {
          const std::string &value = value_of(pattern.symbol, scratch);
          const auto whole = whole_number(value);
          if (!whole || *whole < 0) {
            throw RexxError(26, pattern.line,
                            "Positional pattern of parsing template must be zero or a positive "
                            "whole number; found " +
                                quoted(value));
          }
          number = *whole;
        }
        const auto length = static_cast<long long>(data.size());
        long long position = 0;
        switch (pattern.kind) {
          case TemplateItem::Kind::absolute:
            position = number - 1;
            break;
          case TemplateItem::Kind::forward:
            position = static_cast<long long>(matched) + number;
            break;
          default:  // backward
            position = static_cast<long long>(matched) - number;
        }
        const auto at = static_cast<std::size_t>(std::clamp(position, 0LL, length));
        if (at > start) end = at;
        matched = at;
        next_start = at;
      }
    }
    parse_words(items, first_target, i, data.substr(start, end - start));
    start = next_start;
    first_target = i + 1;
  }
}

// Every target but the last takes a word, and the blank after it; the last, what is left.
void Interpreter::parse_words(const Template &items, std::size_t first, std::size_t end,
                              std::string_view section) {
  for (std::size_t i = first; i < end; ++i) {
    std::string_view value = section;
    if (i + 1 < end) {
      const std::size_t word = std::min(section.size(), section.find_first_not_of(' '));
      const std::size_t after = std::min(section.size(), section.find(' ', word));
      value = section.substr(word, after - word);
      section.remove_prefix(std::min(section.size(), after + 1));
    }
    const TemplateItem &target = items[i];
    charge(value.size());
    if (target.placeholder) continue;
    assign(target.symbol, std::string(value), target.line);
  }
}

void Interpreter::drop(const Instruction &instruction) {
  std::string name;
  for (const SymbolRef &symbol : instruction.names) {
    switch (symbol.kind) {
      case SymbolRef::Kind::stem:
        variables_.drop_stem(*stem_at(symbol.slot));
        break;
      case SymbolRef::Kind::simple:
        variables_.drop(*simple_at(symbol.slot));
        break;
      default:
        derived_name(symbol, name);
        variables_.drop(name);
    }
  }
}

void Interpreter::check_length(std::size_t length, int line) const {
  if (length > limits_.string_length) {
    throw RexxError(5, line,
                    "A string of " + std::to_string(length) +
                        " characters is longer than the limit of " +
                        std::to_string(limits_.string_length));
  }
}

const std::string &Interpreter::operand(const Expression &expression, std::string &scratch) {
  switch (expression.kind) {
    case Expression::Kind::literal:
      return expression.text;
    case Expression::Kind::symbol:
      return value_of(expression.symbol, scratch);
    default:
      scratch = evaluate(expression);
      return scratch;
  }
}

std::string Interpreter::evaluate(const Expression &expression) {
  if (is_whole_arithmetic(expression)) {
    if (const auto whole = whole_of(expression)) return whole_text(*whole);
  }
  switch (expression.kind) {
    case Expression::Kind::literal:
      charge(expression.text.size());
      return expression.text;
    case Expression::Kind::symbol: {
      std::string scratch;
      const std::string &value = value_of(expression.symbol, scratch);
      charge(value.size());
      if (&value == &scratch) return scratch;
      return value;
    }
    case Expression::Kind::call: {
      std::optional<std::string> value =
          invoke(expression.text, expression.quoted, expression.operands, true, expression.line);
      if (!value) {
        throw RexxError(44, expression.line,
                        "No data returned from function " + quoted(expression.text));
      }
      return std::move(*value);
    }
    case Expression::Kind::prefix:
      return prefix(expression);
    case Expression::Kind::binary:
      return binary(expression);
  }
  return {};
}

std::string Interpreter::prefix(const Expression &expression) {
  std::string scratch;
  const std::string &operand_value = operand(*expression.operands[0], scratch);
  charge(operand_value.size() + operation_cost);
  if (expression.op == Operator::not_) {
    if (!is_logical(operand_value)) {
      throw RexxError(34, expression.line,
                      "Value of expression following \"\\\" must be exactly \"0\" or \"1\"; "
                      "found " +
                          quoted(operand_value));
    }
    return operand_value == "1" ? "0" : "1";
  }
  charge(arithmetic_cost);
  return prefix_arithmetic(expression.op == Operator::minus, operand_value, expression.line);
}

std::string Interpreter::binary(const Expression &expression) {
  std::string left_scratch;
  std::string right_scratch;
  const Expression &right_operand = *expression.operands[1];
  const std::string *left = &operand(*expression.operands[0], left_scratch);
  // A routine called on the right may change the variable the left operand refers to.
  if (right_operand.has_call && left != &left_scratch) {
    left_scratch = *left;
    left = &left_scratch;
  }
  const std::string &right = operand(right_operand, right_scratch);
  const int line = expression.line;
  const Operator op = expression.op;
  // Every operator reads both operands through: it copies, compares or converts them.
  charge(left->size() + right.size() + operation_cost);
  switch (op) {
    case Operator::concatenate:
    case Operator::abut:
    case Operator::blank: {
      const std::size_t length = left->size() + (op == Operator::blank ? 1 : 0) + right.size();
      check_length(length, line);
      std::string result;
      if (left == &left_scratch) {
        result = std::move(left_scratch);
      } else {
        result = *left;
      }
      result.reserve(length);
      if (op == Operator::blank) result += ' ';
      result += right;
      return result;
    }
    case Operator::and_:
    case Operator::or_:
    case Operator::exclusive_or: {
      for (const std::string *value : {left, &right}) {
        if (!is_logical(*value)) {
          throw RexxError(34, line,
                          "Value of expression following " + quoted(info(op).spelling) +
                              " must be exactly \"0\" or \"1\"; found " + quoted(*value));
        }
      }
      const bool l = *left == "1";
      const bool r = right == "1";
      return logical(op == Operator::and_ ? l && r : op == Operator::or_ ? l || r : l != r);
    }
    case Operator::add:
    case Operator::subtract:
    case Operator::multiply:
    case Operator::divide:
    case Operator::integer_divide:
    case Operator::remainder:
    case Operator::power:
      charge(arithmetic_work(op, right));
      return arithmetic(arithmetic_of(op), *left, right, line);
    default:
      return logical(compare(op, *left, right));
  }
}

// Deep recursion must stop with an error, never by overflowing the stack; the stack is
// measured by frame addresses, which ASan's fake frames do not move.
constexpr std::uintptr_t stack_budget = std::uintptr_t{2} * 1024 * 1024;

std::optional<std::string> Interpreter::call_routine(std::size_t label, const std::string &name,
                                                     std::vector<Argument> arguments,
                                                     bool as_function, int line) {
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t used = stack_base_ > here ? stack_base_ - here : here - stack_base_;
  if (used > stack_budget) {
    throw RexxError(11, line, "Insufficient control stack space; cannot continue execution");
  }
  // SIGL is the caller's: set before a PROCEDURE hides the caller's variables.
  assign_place(variables_.simple_place("SIGL"), std::to_string(line), line);
  Frame frame;
  // A routine's arguments are held while it runs, so recursion is held to the variable bytes.
  std::size_t argument_bytes = 0;
  for (const Argument &argument : arguments) argument_bytes += argument ? argument->size() : 0;
  hold(argument_bytes, frame, line);
  frame.caller = frame_;
  frame.name = name;
  frame.arguments = std::move(arguments);
  frame.as_function = as_function;
  frame_ = &frame;
  // A PROCEDURE is the first instruction executed, past any labels, or none.
  const Block &instructions = program_->instructions;
  std::size_t first = label + 1;
  while (first < instructions.size() && instructions[first].kind == Instruction::Kind::label) {
    ++first;
  }
  if (first < instructions.size() && instructions[first].kind == Instruction::Kind::procedure) {
    count_clause(instructions[first].line);
    procedure(instructions[first]);
    ++first;
  }
  const Flow flow = execute(instructions, first);
  if (flow != Flow::return_) throw Exit{0};  // the end of the program ends it, as EXIT does
  if (frame.has_scope) {
    variables_.pop_scope();
    simple_.swap(frame.caller_simple);
    stems_.swap(frame.caller_stems);
  }
  frame_ = frame.caller;
  held_bytes_ -= frame.held_bytes;
  return std::exchange(returned_, std::nullopt);
}

std::optional<std::string> Interpreter::invoke(
    const std::string &name, bool quoted_name,
    const std::vector<ExpressionPtr> &argument_expressions, bool as_function, int line) {
  // An internal routine first, unless the name is quoted; then a built-in, whose name a
  // quoted one only meets spelled in capitals; then the host's.
  const auto label = quoted_name ? program_->labels.end() : program_->labels.find(name);
  const bool internal = label != program_->labels.end();
  const Builtin *row = internal ? nullptr : find_builtin(name);
  const FunctionRow *function = internal || row != nullptr ? nullptr : find_function(name);
  if (row != nullptr) {
    check_argument_count(row->name, row->min_arguments, row->max_arguments, argument_expressions,
                         line);
  } else if (function != nullptr) {
    check_argument_count(function->name, function->min_arguments, function->max_arguments,
                         argument_expressions, line);
  }
  Arguments arguments;
  arguments.reserve(argument_expressions.size());
  std::size_t argument_bytes = 0;
  for (const ExpressionPtr &argument : argument_expressions) {
    if (!argument) {
      arguments.emplace_back(std::nullopt);
      continue;
    }
    arguments.emplace_back(evaluate(*argument));
    // The arguments of a call being made take memory as the variables do.
    argument_bytes += arguments.back()->size();
    check_room(argument_bytes, line);
  }
  charge(argument_bytes);
  if (internal) return call_routine(label->second, name, std::move(arguments), as_function, line);
  if (row != nullptr || function != nullptr) {
    std::string value = row != nullptr
                            ? row->handler({host_, variables_, frame_->arguments, arguments, line})
                            : function->handler(arguments, line);
    check_length(value.size(), line);
    charge(value.size());
    return value;
  }

  const CallResult result = host_.call(variables_, name, arguments);
  switch (result.status) {
    case RXFUNC_OK:
      break;
    case RXFUNC_MODNOTFND:
      throw RexxError(
          43, line,
          "Could not find routine " + quoted(name) + ": " +
              (result.detail.empty() ? "its module could not be loaded" : result.detail));
    case RXFUNC_ENTNOTFND:
      throw RexxError(
          43, line,
          "Could not find routine " + quoted(name) + ": its entry point is not in its module");
    default:
      throw RexxError(43, line, "Could not find routine " + quoted(name));
  }
  if (result.return_code != 0) {
    throw RexxError(40, line, "External routine " + quoted(name) + " failed");
  }
  return result.value;
}

}  // namespace ombrix::rexx
