// Executes the subset: instructions in order, expressions as REXX evaluates them (every
// operand, left to right), built-in functions first and then the host's registered ones.
#include "interpreter.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "error.hpp"
#include "numbers.hpp"
#include "parser.hpp"

namespace ombrix::rexx {

namespace {

std::string quoted(const std::string &text) {
  return "\"" + text + "\"";
}

bool is_logical(const std::string &value) {
  return value == "0" || value == "1";
}

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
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

std::string compare(const std::string &op, const std::string &a, const std::string &b) {
  if (op == "==") return a == b ? "1" : "0";
  if (op == "\\==") return a != b ? "1" : "0";
  const int order = is_number(a) && is_number(b) ? compare_numbers(a, b) : compare_strings(a, b);
  bool holds = false;
  if (op == "=") holds = order == 0;
  if (op == "\\=") holds = order != 0;
  if (op == "<") holds = order < 0;
  if (op == ">") holds = order > 0;
  if (op == "<=") holds = order <= 0;
  if (op == ">=") holds = order >= 0;
  return holds ? "1" : "0";
}

long long whole_operand(const std::string &value, const std::string &where, int line) {
  if (auto whole = whole_value(value)) return *whole;
  if (is_number(value)) {
    throw RexxError(41, line,
                    "Value " + quoted(value) + " " + where +
                        " is not a whole number of at most 9 digits, and " +
                        outside_subset("arithmetic on other numbers"));
  }
  throw RexxError(41, line, "Non-numeric value (" + quoted(value) + ") " + where);
}

std::string within_digits(long long result, int line) {
  if (result > largest_whole || result < -largest_whole) {
    throw RexxError(42, line,
                    "Result " + std::to_string(result) + " has more than 9 digits, and " +
                        outside_subset("exponential notation"));
  }
  return std::to_string(result);
}

std::string arithmetic(const std::string &op, const std::string &a, const std::string &b,
                       int line) {
  const long long x = whole_operand(a, "to left of arithmetic operation " + quoted(op), line);
  const long long y = whole_operand(b, "to right of arithmetic operation " + quoted(op), line);
  if (op == "+") return within_digits(x + y, line);
  if (op == "-") return within_digits(x - y, line);
  if (op == "*") return within_digits(x * y, line);
  if (y == 0) throw RexxError(42, line, "Arithmetic overflow; divisor must not be zero");
  if (op == "/") return divide(x, y);
  if (op == "%") return within_digits(x / y, line);
  return within_digits(x % y, line);  // "//": the remainder takes the dividend's sign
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

using Arguments = std::vector<std::optional<std::string>>;

void check_argument_count(const std::string &name, const Arguments &arguments, std::size_t minimum,
                          std::size_t maximum, int line) {
  if (arguments.size() < minimum) {
    throw RexxError(40, line,
                    "Not enough arguments in invocation of " + name + "; minimum expected is " +
                        std::to_string(minimum));
  }
  if (arguments.size() > maximum) {
    throw RexxError(40, line,
                    "Too many arguments in invocation of " + name + "; maximum expected is " +
                        std::to_string(maximum));
  }
  for (std::size_t i = 0; i < minimum; ++i) {
    if (!arguments[i]) {
      throw RexxError(40, line,
                      "Missing argument in invocation of " + name + "; argument " +
                          std::to_string(i + 1) + " is required");
    }
  }
}

}  // namespace

Interpreter::Interpreter(Host &host, std::optional<std::string> argument, Limits limits)
    : host_(host), argument_(std::move(argument)), limits_(limits) {}

int Interpreter::run(const Program &program) {
  try {
    execute(program.instructions);
  } catch (const Exit &exit) {
    return exit.code;
  }
  return 0;
}

void Interpreter::execute(const Block &block) {
  for (const Instruction &instruction : block) execute(instruction);
}

void Interpreter::count_clause(int line) {
  if (++clauses_ > limits_.clauses) {
    throw RexxError(5, line,
                    "More than " + std::to_string(limits_.clauses) +
                        " clauses executed; a loop that never ends?");
  }
}

void Interpreter::execute(const Instruction &instruction) {
  count_clause(instruction.line);
  switch (instruction.kind) {
    case Instruction::Kind::say:
      say(instruction);
      break;
    case Instruction::Kind::assign:
      assign(instruction.target,
             instruction.expression ? evaluate(*instruction.expression) : std::string(),
             instruction.line);
      break;
    case Instruction::Kind::call:
      call(instruction);
      break;
    case Instruction::Kind::do_block:
      do_group(instruction);
      break;
    case Instruction::Kind::if_then:
      if_then(instruction);
      break;
    case Instruction::Kind::exit:
      exit_program(instruction);
    case Instruction::Kind::nop:
      break;
    case Instruction::Kind::drop:
      drop(instruction);
      break;
  }
}

void Interpreter::say(const Instruction &instruction) {
  std::string line = instruction.expression ? evaluate(*instruction.expression) : std::string();
  line += '\n';
  // The same stream the packages print to, so their lines and ours keep their order.
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
    throw std::system_error(errno, std::generic_category(), "cannot write to standard output");
  }
}

void Interpreter::assign(const SymbolRef &target, const std::string &value, int line) {
  if (variables_.variables().size() >= limits_.variables) {
    throw RexxError(5, line, "More than " + std::to_string(limits_.variables) + " variables");
  }
  if (target.kind == SymbolRef::Kind::stem) {
    // Assigning to a stem gives every compound of it this value.
    variables_.drop_prefixed(target.name);
    variables_.set(target.name, value);
  } else {
    variables_.set(variable_name(target), value);
  }
  if (variables_.bytes() > limits_.variable_bytes) {
    throw RexxError(
        5, line,
        "Variables holding more than " + std::to_string(limits_.variable_bytes) + " bytes");
  }
}

std::string Interpreter::variable_name(const SymbolRef &symbol) {
  if (symbol.kind != SymbolRef::Kind::compound) return symbol.name;
  std::string name = symbol.name;
  for (std::size_t i = 0; i < symbol.tails.size(); ++i) {
    if (i > 0) name += '.';
    const SymbolRef::Tail &tail = symbol.tails[i];
    const std::string *value = tail.is_constant ? nullptr : variables_.find(tail.text);
    name += value ? *value : tail.text;
  }
  return name;
}

std::string Interpreter::value_of(const SymbolRef &symbol) {
  if (symbol.kind == SymbolRef::Kind::constant) return symbol.name;
  std::string name = variable_name(symbol);
  if (const std::string *value = variables_.find(name)) return *value;
  if (symbol.kind == SymbolRef::Kind::compound) {
    if (const std::string *stem_value = variables_.find(symbol.name)) return *stem_value;
  }
  return name;  // an unset variable's value is its name
}

void Interpreter::call(const Instruction &instruction) {
  std::optional<std::string> value =
      invoke(instruction.routine, instruction.arguments, instruction.line);
  if (value) {
    variables_.set("RESULT", *value);
  } else {
    variables_.drop("RESULT");
  }
}

void Interpreter::do_group(const Instruction &instruction) {
  switch (instruction.loop) {
    case Instruction::Loop::once:
      execute(instruction.body);
      return;
    case Instruction::Loop::repeat: {
      const std::string count = evaluate(*instruction.expression);
      const auto times = whole_value(count);
      if (!times || *times < 0) {
        throw RexxError(26, instruction.line,
                        "Repetitor in DO instruction must be zero or a positive whole number; "
                        "found " +
                            quoted(count));
      }
      for (long long i = 0; i < *times; ++i) {
        if (i > 0) count_clause(instruction.line);
        execute(instruction.body);
      }
      return;
    }
    case Instruction::Loop::controlled:
      controlled_loop(instruction);
      return;
  }
}

void Interpreter::controlled_loop(const Instruction &instruction) {
  const int line = instruction.line;
  auto whole = [&](const std::string &value, const char *what) {
    return whole_operand(value, std::string("in the ") + what + " of the DO instruction", line);
  };
  const long long start = whole(evaluate(*instruction.expression), "start value");
  const bool has_limit = instruction.to != nullptr;
  const long long limit = has_limit ? whole(evaluate(*instruction.to), "TO value") : 0;
  const long long step = instruction.by ? whole(evaluate(*instruction.by), "BY value") : 1;
  assign(instruction.target, std::to_string(start), line);
  for (bool first = true;; first = false) {
    if (!first) count_clause(line);
    const long long current = whole(value_of(instruction.target), "control variable");
    if (has_limit && (step >= 0 ? current > limit : current < limit)) return;
    execute(instruction.body);
    const long long next = whole(value_of(instruction.target), "control variable") + step;
    assign(instruction.target, within_digits(next, line), line);
  }
}

void Interpreter::if_then(const Instruction &instruction) {
  const std::string condition = evaluate(*instruction.expression);
  if (!is_logical(condition)) {
    throw RexxError(34, instruction.line,
                    "Value of expression following IF keyword must be exactly \"0\" or \"1\"; "
                    "found " +
                        quoted(condition));
  }
  if (condition == "1") {
    execute(*instruction.then_branch);
  } else if (instruction.else_branch) {
    execute(*instruction.else_branch);
  }
}

void Interpreter::exit_program(const Instruction &instruction) {
  if (!instruction.expression) throw Exit{0};
  const std::string value = evaluate(*instruction.expression);
  const auto code = whole_value(value);
  if (!code) {
    throw RexxError(
        26, instruction.line,
        "EXIT value must be a whole number of at most 9 digits; found " + quoted(value));
  }
  throw Exit{static_cast<int>(*code & 0xFF)};
}

void Interpreter::drop(const Instruction &instruction) {
  for (const SymbolRef &name : instruction.names) {
    if (name.kind == SymbolRef::Kind::stem) {
      variables_.drop_prefixed(name.name);
    } else {
      variables_.drop(variable_name(name));
    }
  }
}

std::string Interpreter::checked_length(std::string value, int line) const {
  if (value.size() > limits_.string_length) {
    throw RexxError(5, line,
                    "A string of " + std::to_string(value.size()) +
                        " characters is longer than the limit of " +
                        std::to_string(limits_.string_length));
  }
  return value;
}

std::string Interpreter::evaluate(const Expression &expression) {
  switch (expression.kind) {
    case Expression::Kind::literal:
      return expression.text;
    case Expression::Kind::symbol:
      return value_of(expression.symbol);
    case Expression::Kind::call: {
      std::optional<std::string> value =
          invoke(expression.text, expression.operands, expression.line);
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
  const std::string operand = evaluate(*expression.operands[0]);
  if (expression.text == "\\") {
    if (!is_logical(operand)) {
      throw RexxError(34, expression.line,
                      "Value of expression following \"\\\" must be exactly \"0\" or \"1\"; "
                      "found " +
                          quoted(operand));
    }
    return operand == "1" ? "0" : "1";
  }
  const long long value = whole_operand(
      operand, "used with prefix operator " + quoted(expression.text), expression.line);
  return std::to_string(expression.text == "-" ? -value : value);
}

std::string Interpreter::binary(const Expression &expression) {
  const std::string left = evaluate(*expression.operands[0]);
  const std::string right = evaluate(*expression.operands[1]);
  const std::string &op = expression.text;
  const int line = expression.line;
  if (op.empty() || op == "||") return checked_length(left + right, line);
  if (op == " ") return checked_length(left + " " + right, line);
  if (op == "&" || op == "|") {
    for (const std::string *value : {&left, &right}) {
      if (!is_logical(*value)) {
        throw RexxError(34, line,
                        "Value of expression following " + quoted(op) +
                            " must be exactly \"0\" or \"1\"; found " + quoted(*value));
      }
    }
    const bool result = op == "&" ? (left == "1" && right == "1") : (left == "1" || right == "1");
    return result ? "1" : "0";
  }
  if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%" || op == "//") {
    return arithmetic(op, left, right, line);
  }
  return compare(op, left, right);
}

std::optional<std::string> Interpreter::invoke(
    const std::string &name, const std::vector<ExpressionPtr> &argument_expressions, int line) {
  Arguments arguments;
  for (const ExpressionPtr &argument : argument_expressions) {
    if (argument) {
      arguments.emplace_back(evaluate(*argument));
    } else {
      arguments.emplace_back(std::nullopt);
    }
  }
  bool found = false;
  // A quoted name keeps its case, so it only meets a built-in spelled in capitals.
  std::optional<std::string> value = builtin(name, arguments, line, found);
  if (found) return value;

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

std::optional<std::string> Interpreter::builtin(const std::string &name, const Arguments &arguments,
                                                int line, bool &found) {
  found = true;
  if (name == "RXFUNCADD") {
    check_argument_count(name, arguments, 3, 3, line);
    return std::to_string(host_.register_function(*arguments[0], *arguments[1], *arguments[2]));
  }
  if (name == "RXFUNCDROP") {
    check_argument_count(name, arguments, 1, 1, line);
    return std::to_string(host_.deregister_function(*arguments[0]));
  }
  if (name == "RXFUNCQUERY") {
    check_argument_count(name, arguments, 1, 1, line);
    return host_.is_registered(*arguments[0]) ? "0" : "1";
  }
  if (name == "LENGTH") {
    check_argument_count(name, arguments, 1, 1, line);
    return std::to_string(arguments[0]->size());
  }
  if (name == "C2X") {
    check_argument_count(name, arguments, 1, 1, line);
    return checked_length(c2x(*arguments[0]), line);
  }
  if (name == "ARG") {
    check_argument_count(name, arguments, 0, 2, line);
    if (arguments.empty() || !arguments[0]) {
      if (arguments.size() > 1) {
        throw RexxError(40, line, "Missing argument in invocation of ARG; argument 1 is required");
      }
      return argument_ ? "1" : "0";
    }
    const auto n = whole_value(*arguments[0]);
    if (!n || *n < 1) {
      throw RexxError(
          40, line,
          "ARG argument 1 must be a positive whole number; found " + quoted(*arguments[0]));
    }
    const bool exists = *n == 1 && argument_.has_value();
    if (arguments.size() == 2 && arguments[1]) {
      const std::string option = upper_cased(arguments[1]->substr(0, 1));
      if (option == "E") return exists ? "1" : "0";
      if (option == "O") return exists ? "0" : "1";
      throw RexxError(40, line,
                      "ARG argument 2 must be one of \"EO\"; found " + quoted(*arguments[1]));
    }
    return exists ? *argument_ : std::string();
  }
  found = false;
  return std::nullopt;
}

}  // namespace ombrix::rexx
