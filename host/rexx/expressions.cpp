// Expressions as section 7 evaluates them: every operand left to right, arithmetic through
// numbers.cpp with the whole-number rule of section 7.4.5 on machine integers, comparisons,
// variables with tails substituted, and calls of internal routines, built-in functions and
// the host's external ones.
#include <algorithm>
#include <array>
#include <span>

#include "error.hpp"
#include "internals.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Each cost below is about the nanoseconds it takes, as a unit of work is about a
// nanosecond elsewhere (operation_cost: internals.hpp).
// Arithmetic or a numeric comparison that is not on plain whole numbers: both operands
// parsed, the result rounded and laid out.
constexpr std::uint64_t decimal_cost = 256;
// A built-in's call: its arguments checked (numbers parsed, whole numbers taken) and its
// result made, whatever their lengths.
constexpr std::uint64_t builtin_call_cost = 128;
// A routine's activation, made and undone.
constexpr std::uint64_t routine_call_cost = 256;
// An external function's call: checked, it maps and protects pages for its arguments and
// result.
constexpr std::uint64_t external_call_cost = 8192;

bool is_logical(const std::string &value) {
  return value == "0" || value == "1";
}

char logical(bool value) {
  return value ? '1' : '0';
}

bool is_strict(Operator op) {
  switch (op) {
    case Operator::strictly_equal:
    case Operator::strictly_not_equal:
    case Operator::strictly_greater:
    case Operator::strictly_less:
    case Operator::strictly_greater_or_equal:
    case Operator::strictly_less_or_equal:
    case Operator::strictly_not_greater:
    case Operator::strictly_not_less:
      return true;
    default:
      return false;
  }
}

// The comparison's outcome from the sign of left - right.
bool compared(Operator op, int order) {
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

// The non-strict comparison of strings: leading and trailing blanks (only the blank itself)
// ignored, the shorter padded with blanks.
int compare_strings(std::string_view a, std::string_view b) {
  const auto strip = [](std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  };
  a = strip(a);
  b = strip(b);
  const std::size_t length = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

Operation operation_of(Operator op) {
  switch (op) {
    case Operator::add:
      return Operation::add;
    case Operator::subtract:
      return Operation::subtract;
    case Operator::multiply:
      return Operation::multiply;
    case Operator::divide:
      return Operation::divide;
    case Operator::integer_divide:
      return Operation::integer_divide;
    case Operator::remainder:
      return Operation::remainder;
    default:
      return Operation::power;
  }
}

// A whole-number result the standard's rules give exactly, or none where the general
// arithmetic must decide (or report an error). An integer of section 7.4.5 has at most DIGITS
// digits: with more, the result is ArithOp's, rounded from the operands' first digit.
std::optional<long long> integer_result(Operator op, long long a, long long b, int digits) {
  if (!fits_digits(a, digits) || !fits_digits(b, digits)) return std::nullopt;
  long long result = 0;
  switch (op) {
    case Operator::add:
      result = a + b;  // both have at most 18 digits: no overflow
      break;
    case Operator::subtract:
      result = a - b;
      break;
    case Operator::multiply:
      if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
      break;
    case Operator::divide:
      if (b == 0 || a % b != 0) return std::nullopt;
      result = a / b;
      break;
    case Operator::integer_divide:
      if (b == 0) return std::nullopt;
      result = a / b;
      break;
    case Operator::remainder:
      if (b == 0) return std::nullopt;
      result = a % b;
      break;
    default: {  // power
      if (b < 0) return std::nullopt;
      result = 1;
      for (long long i = 0; i < b; ++i) {
        if (__builtin_mul_overflow(result, a, &result) || !fits_digits(result, digits)) {
          return std::nullopt;
        }
        if (result == 0 || result == 1) break;
        if (result == -1) {
          result = (b - i - 1) % 2 == 0 ? -1 : 1;
          break;
        }
      }
    }
  }
  if (!fits_digits(result, digits)) return std::nullopt;
  return result;
}

}  // namespace

// ---- variables ----------------------------------------------------------------------------

Variable *Interpreter::simple_found(std::uint32_t slot, bool create) {
  if (slot >= simple_cache_.size()) simple_cache_.resize(program_->simple_names.size());
  SlotCache &cache = simple_cache_[slot];
  const std::uint64_t serial = variables_.scope_serial();
  const std::string &name = program_->simple_names[slot];
  Variable *place = create ? &variables_.simple_place(name) : variables_.find_simple(name);
  if (place != nullptr) cache = {serial, place};
  return place;
}

Stem *Interpreter::stem_found(std::uint32_t slot, bool create) {
  if (slot >= stem_cache_.size()) stem_cache_.resize(program_->stem_names.size());
  SlotCache &cache = stem_cache_[slot];
  const std::uint64_t serial = variables_.scope_serial();
  const std::string &name = program_->stem_names[slot];
  Stem *place = create ? &variables_.stem_place(name) : variables_.find_stem(name);
  if (place != nullptr) cache = {serial, place};
  return place;
}

const std::string &Interpreter::tail_part(const Symbol::Tail &part) {
  const Variable *variable = part.constant ? nullptr : simple_at(part.slot, false);
  return variable != nullptr && variable->has_value ? variable->value : part.text;
}

std::string_view Interpreter::tail_of(const Symbol &symbol) {
  if (symbol.tails.size() == 1) {
    // "S.I", the most common compound: its tail is the one part's text, where it is.
    const std::string &text = tail_part(symbol.tails.front());
    check_length(symbol.name.size() + text.size());
    charge(tail_cost(text.size()));
    return text;
  }
  charge(tail_text(symbol, tail_));
  return tail_;
}

std::uint64_t Interpreter::tail_text(const Symbol &symbol, std::string &tail) {
  tail.clear();
  for (std::size_t i = 0; i < symbol.tails.size(); ++i) {
    if (i > 0) tail += '.';
    const std::string &text = tail_part(symbol.tails[i]);
    check_length(symbol.name.size() + tail.size() + text.size());
    tail += text;
  }
  return tail_cost(tail.size());
}

std::optional<long long> Interpreter::integer_read(Variable &variable) {
  if (variable.integer_state == 0) {
    long long value = 0;
    const bool plain = read_integer(variable.value, value);
    variable.integer_state = plain ? 1 : -1;
    variable.integer = value;
  }
  if (variable.integer_state < 0) return std::nullopt;
  return variable.integer;
}

bool Interpreter::variable_has_value(const Symbol &symbol) {
  switch (symbol.kind) {
    case Symbol::Kind::simple: {
      const Variable *variable = simple_at(symbol.slot, false);
      return variable != nullptr && variable->has_value;
    }
    case Symbol::Kind::stem: {
      const Stem *stem = stem_at(symbol.slot, false);
      return stem != nullptr && stem->value.has_value();
    }
    case Symbol::Kind::compound: {
      const std::string_view tail = tail_of(symbol);
      Stem &stem = *stem_at(symbol.slot, true);
      return variables_.compound_value(stem, symbol.name, tail) != nullptr;
    }
    case Symbol::Kind::reserved:
      return reserved_.contains(symbol.name);
    case Symbol::Kind::constant:
      return false;
  }
  return false;
}

const std::string &Interpreter::variable_value(const Symbol &symbol, std::string &scratch,
                                               Activation &activation) {
  const std::string *found = nullptr;
  switch (symbol.kind) {
    case Symbol::Kind::constant:
      return symbol.name;
    case Symbol::Kind::reserved: {
      const auto known = reserved_.find(symbol.name);
      return known != reserved_.end() ? known->second : symbol.name;
    }
    case Symbol::Kind::simple: {
      const Variable *variable = simple_at(symbol.slot, false);
      if (variable != nullptr && variable->has_value) return variable->value;
      break;
    }
    case Symbol::Kind::stem: {
      const Stem *stem = stem_at(symbol.slot, false);
      if (stem != nullptr && stem->value) return *stem->value;
      break;
    }
    case Symbol::Kind::compound: {
      std::uint64_t index = 0;
      std::size_t length = 0;
      // A compound found by its tail's number; tracing shows its name, so it takes the
      // tail's text. A compound with no value is named by its text (NOVALUE gives it).
      std::string_view tail;
      if (!tracing_intermediates(activation) && index_tail(symbol, index, length)) {
        charge(tail_cost(length));
        found = variables_.compound_value_index(*stem_at(symbol.slot, true), symbol.name, index);
        if (found != nullptr) return *found;
        tail_text(symbol, tail_);  // charged already
        tail = tail_;
      } else {
        tail = tail_of(symbol);
        found = variables_.compound_value(*stem_at(symbol.slot, true), symbol.name, tail);
        if (tracing_intermediates(activation)) {
          trace_value(">C>", symbol.name + std::string(tail), activation);
        }
        if (found != nullptr) return *found;
      }
      scratch = symbol.name;
      scratch += tail;
      if ((*activation.traps)[static_cast<std::size_t>(Condition::novalue)].state !=
          Trap::State::off) {
        raise(Condition::novalue, scratch);
      }
      return scratch;
    }
  }
  // An unset variable's value is its name; NOVALUE may trap it.
  if ((*activation.traps)[static_cast<std::size_t>(Condition::novalue)].state != Trap::State::off) {
    raise(Condition::novalue, symbol.name);
  }
  return symbol.name;
}

void Interpreter::variables_full() const {
  if (variables_.count() >= options_.limits.variables) {
    limit_passed(Limit::variables, options_.limits);
  }
  limit_passed(Limit::variable_bytes, options_.limits);
}

void Interpreter::assign(const Symbol &target, std::string &&value, Activation &activation,
                         std::optional<long long> integer) {
  (void)activation;
  switch (target.kind) {
    case Symbol::Kind::simple: {
      Variable &variable = *simple_at(target.slot, true);
      if (!variables_.assign(variable, target.name, std::move(value))) variables_full();
      if (integer) {
        variable.integer = *integer;
        variable.integer_state = 2;
      }
      return;
    }
    case Symbol::Kind::stem: {
      Stem &stem = *stem_at(target.slot, true);
      if (!variables_.assign_stem(stem, target.name, std::move(value))) variables_full();
      return;
    }
    case Symbol::Kind::compound: {
      Variable &variable = *assignment_place(target, value.size());
      if (!variables_.assign(variable, target.name, std::move(value))) variables_full();
      if (integer) {
        variable.integer = *integer;
        variable.integer_state = 2;
      }
      return;
    }
    default:
      return;  // the parser lets no other target through
  }
}

bool Interpreter::index_tail(const Symbol &symbol, std::uint64_t &index, std::size_t &length) {
  if (symbol.tails.size() != 1 || symbol.tails.front().constant) return false;
  const Variable *variable = simple_at(symbol.tails.front().slot, false);
  if (variable == nullptr || !variable->has_value || variable->integer_state != 2 ||
      variable->integer < 0) {
    return false;
  }
  index = static_cast<std::uint64_t>(variable->integer);
  length = variable->value.size();
  check_length(symbol.name.size() + length);  // as tail_text checks the same tail
  return true;
}

Variable *Interpreter::assignment_place(const Symbol &target, std::size_t value_size) {
  if (target.kind == Symbol::Kind::simple) return simple_at(target.slot, true);
  if (target.kind != Symbol::Kind::compound) return nullptr;
  std::uint64_t index = 0;
  std::size_t length = 0;
  if (index_tail(target, index, length)) {
    charge(tail_cost(length));
    Stem &stem = *stem_at(target.slot, true);
    if (Variable *found = variables_.find_compound_index(stem, target.name, index)) return found;
    if (!variables_.room_for_new(target.name.size() + length + entry_overhead + value_size)) {
      variables_full();
    }
    return &variables_.new_compound_index(stem, target.name, index);
  }
  const std::string_view tail = tail_of(target);
  Stem &stem = *stem_at(target.slot, true);
  if (Variable *found = variables_.find_compound(stem, target.name, tail)) return found;
  // An entry made for a value that is then refused would stay, and take memory.
  if (!variables_.room_for_new(target.name.size() + tail.size() + entry_overhead + value_size)) {
    variables_full();
  }
  return &variables_.new_compound(stem, target.name, tail);
}

void Interpreter::assign_text_elsewhere(const Symbol &target, std::string_view value,
                                        Activation &activation) {
  Variable *variable = assignment_place(target, value.size());
  if (variable == nullptr) {
    assign(target, std::string(value), activation);
    return;
  }
  if (!variables_.assign_text(*variable, value)) variables_full();
}

void Interpreter::assign_integer(const Symbol &target, long long value, Activation &activation) {
  Variable *variable = target.kind == Symbol::Kind::simple
                           ? simple_at(target.slot, true)
                           : assignment_place(target, integer_length(value));
  if (variable == nullptr) {
    assign(target, integer_text(value), activation, value);
    return;
  }
  if (!variables_.assign_integer(*variable, value)) variables_full();
}

// A variable by the name the language itself sets (RC, RESULT, SIGL), in the current pool;
// each has a reserved twin (.RC) in the program's.
void Interpreter::set_special(std::string_view name, std::string value) {
  if (name.front() == '.') {
    reserved_[std::string(name)] = std::move(value);
    return;
  }
  // SIGL is set on every call: its variable is found by slot, and its twin's name is not
  // made anew.
  const auto special =
      std::find_if(std::begin(special_variables), std::end(special_variables),
                   [&](const SpecialVariable &known) { return known.name == name; });
  Variable &variable =
      special != std::end(special_variables)
          ? *simple_at(special_slots_[static_cast<std::size_t>(special - special_variables)], true)
          : variables_.simple_place(name);
  if (!variables_.assign_text(variable, value)) variables_full();
  std::string reserved;
  std::string_view twin;
  if (special != std::end(special_variables)) {
    twin = special->twin;
  } else {
    reserved = ".";
    reserved += name;
    twin = reserved;
  }
  if (const auto found = reserved_.find(twin); found != reserved_.end()) {
    found->second = std::move(value);
  } else {
    reserved_.emplace(std::string(twin), std::move(value));
  }
}

// ---- evaluation ---------------------------------------------------------------------------

std::string Interpreter::evaluate(const Expr &expr, Activation &activation) {
  std::string scratch;
  const std::string &result = value(expr, scratch, activation);
  if (&result == &scratch) return scratch;
  return result;
}

const std::string &Interpreter::value(const Expr &expr, std::string &scratch,
                                      Activation &activation) {
  switch (expr.kind) {
    case Expr::Kind::literal:
      charge(expr.text.size() + operation_cost);
      if (tracing_intermediates(activation)) trace_value(">L>", expr.text, activation);
      return expr.text;
    case Expr::Kind::variable: {
      const std::string &result = variable_value(*expr.symbol, scratch, activation);
      charge(result.size() + operation_cost);
      if (tracing_intermediates(activation)) {
        trace_value(variable_has_value(*expr.symbol) ? ">V>" : ">L>", result, activation);
      }
      return result;
    }
    case Expr::Kind::call: {
      std::optional<std::string> result = invoke(*expr.call, true, activation);
      if (!result) throw RexxError(44, 1, {expr.call->name});
      scratch = std::move(*result);
      if (tracing_intermediates(activation)) trace_value(">F>", scratch, activation);
      return scratch;
    }
    case Expr::Kind::prefix:
      check_stack();
      prefix(expr, scratch, activation);
      if (tracing_intermediates(activation)) trace_value(">P>", scratch, activation);
      return scratch;
    case Expr::Kind::binary:
      check_stack();
      binary(expr, scratch, activation);
      if (tracing_intermediates(activation)) trace_value(">O>", scratch, activation);
      return scratch;
  }
  return scratch;
}

void Interpreter::prefix(const Expr &expr, std::string &out, Activation &activation) {
  std::string scratch;
  const std::string &operand = value(*expr.left, scratch, activation);
  charge(operand.size() + operation_cost);
  if (expr.op == Operator::not_) {
    if (!is_logical(operand)) throw RexxError(34, 6, {"\\", operand});
    out.assign(1, operand == "1" ? '0' : '1');
    return;
  }
  // +x is 0 + x and -x is 0 - x, but for the operator named in an error.
  long long value = 0;
  if (plain_integer(operand, value) && activation.numeric.digits <= 18 &&
      fits_digits(value, activation.numeric.digits)) {
    integer_result_ = expr.op == Operator::minus ? -value : value;
    out = integer_text(*integer_result_);
    return;
  }
  Number number;
  const NumberSyntax syntax = parse_number(operand, number);
  if (syntax == NumberSyntax::exponent_out_of_range) throw RexxError(41, 7, {operand});
  if (syntax != NumberSyntax::number) {
    throw RexxError(41, 3, {operand, expr.op == Operator::minus ? "-" : "+"});
  }
  charge(decimal_cost);
  const ArithmeticContext context = arithmetic();
  const Number result = compute(expr.op == Operator::minus ? Operation::subtract : Operation::add,
                                Number(), number, context);
  if (work_ > options_.limits.work) work_limit_passed();
  out.clear();
  format_to(out, result, activation.numeric);
  integer_result_.reset();
}

bool Interpreter::known_integer(const Expr &operand, IntegerOperand &known, Activation &activation,
                                bool operations) {
  switch (operand.kind) {
    case Expr::Kind::literal:
      if (!operand.integer) return false;
      known = {*operand.integer, operand.text.size(), operand.text.size() + operation_cost};
      return true;
    case Expr::Kind::variable: {
      Variable *variable = nullptr;
      std::uint64_t cost = 0;  // the tail's, for a compound
      if (operand.symbol->kind == Symbol::Kind::compound) {
        // Its value of its own; the stem's value or none take the general path. The tail is
        // charged only with the operand, so that a failure here is not charged twice.
        Stem *stem = stem_at(operand.symbol->slot, false);
        if (stem == nullptr) return false;
        const Symbol &symbol = *operand.symbol;
        std::uint64_t index = 0;
        std::size_t length = 0;
        if (index_tail(symbol, index, length)) {
          cost = tail_cost(length);
          variable = variables_.find_compound_index(*stem, symbol.name, index);
        } else {
          cost = tail_text(symbol, tail_);
          variable = variables_.find_compound(*stem, symbol.name, tail_);
        }
      } else if (operand.symbol->kind == Symbol::Kind::simple) {
        variable = simple_at(operand.symbol->slot, false);
      }
      if (variable == nullptr || !variable->has_value) return false;
      const std::optional<long long> integer = integer_value(*variable);
      if (!integer) return false;
      const std::size_t length = variable->value.size();
      known = {*integer, length, cost + length + operation_cost};
      return true;
    }
    case Expr::Kind::binary:
      return operations && integer_operation(operand, known, activation, false);
    default:
      return false;
  }
}

bool Interpreter::integer_operation(const Expr &expr, IntegerOperand &result,
                                    Activation &activation, bool nested) {
  // An operation whose operands were no whole numbers the last few times (decimals) is tried
  // again only on every 64th evaluation: the attempt is wasted work there, at every level.
  constexpr std::uint32_t misses_before_rests = 4;
  if (expr.integer_misses >= misses_before_rests && (++expr.integer_misses & 63) != 0) {
    return false;
  }
  if (integer_attempt(expr, result, activation, nested)) {
    expr.integer_misses = 0;
    return true;
  }
  if (expr.integer_misses < misses_before_rests) ++expr.integer_misses;
  return false;
}

bool Interpreter::integer_attempt(const Expr &expr, IntegerOperand &result, Activation &activation,
                                  bool nested) {
  const Operator op = expr.op;
  const bool arithmetic = is_arithmetic(op);
  if (!arithmetic && (is_strict(op) || !is_comparison(op))) return false;
  IntegerOperand a;
  IntegerOperand b;
  if (!known_integer(*expr.left, a, activation, nested) ||
      !known_integer(*expr.right, b, activation, nested)) {
    return false;
  }
  const NumericSettings &settings = activation.numeric;
  long long value = 0;
  if (arithmetic) {
    if (settings.digits > 18) return false;
    const std::optional<long long> made = integer_result(op, a.value, b.value, settings.digits);
    if (!made) return false;
    value = *made;
  } else {
    const int precision = settings.digits - settings.fuzz;
    if (precision > 18 || !fits_digits(a.value, precision) || !fits_digits(b.value, precision)) {
      return false;
    }
    value = compared(op, a.value < b.value ? -1 : a.value > b.value ? 1 : 0) ? 1 : 0;
  }
  // What the general path charges: each operand's own, and the operation on their texts. The
  // length of the result's text matters only to an operation it is an operand of.
  result = {value, nested ? 0 : integer_length(value),
            a.cost + b.cost + a.length + b.length + operation_cost};
  return true;
}

const std::string &Interpreter::operand_values(const Expr &expr, std::string &left_scratch,
                                               std::string &right_scratch, const std::string *&left,
                                               Activation &activation) {
  left = &value(*expr.left, left_scratch, activation);
  // A routine called on the right may change the variable the left operand refers to.
  if (expr.right->has_call && left != &left_scratch) {
    left_scratch = *left;
    left = &left_scratch;
  }
  return value(*expr.right, right_scratch, activation);
}

void Interpreter::binary(const Expr &expr, std::string &out, Activation &activation) {
  // Whole numbers known without their texts (literals, variables' kept values and operations
  // on them): no operand's text is read, parsed or copied, and only the result is made.
  // Tracing shows the operands, so it takes the general path. An operation is looked into
  // one level deep only: when the path fails, the general path tries it again at each
  // operator below, and a deeper look would make a long chain of operators quadratic.
  if (!tracing_intermediates(activation)) {
    IntegerOperand known;
    if (integer_operation(expr, known, activation, true)) {
      // Charged once it is known that no text is needed, as the general path charges it.
      charge(known.cost);
      if (is_arithmetic(expr.op)) {
        integer_result_ = known.value;
        char digits[24];
        out.assign(integer_digits(known.value, digits));
      } else {
        out.assign(1, logical(known.value != 0));
      }
      return;
    }
  }
  std::string left_scratch;
  std::string right_scratch;
  const std::string *left = nullptr;
  const std::string &right = operand_values(expr, left_scratch, right_scratch, left, activation);
  const Operator op = expr.op;
  charge(left->size() + right.size() + operation_cost);
  switch (op) {
    case Operator::concatenate:
    case Operator::abut:
    case Operator::blank: {
      const std::size_t length = left->size() + (op == Operator::blank ? 1 : 0) + right.size();
      check_length(length);
      if (left == &left_scratch) {
        out = std::move(left_scratch);
      } else {
        out = *left;
      }
      out.reserve(length);
      if (op == Operator::blank) out += ' ';
      out += right;
      return;
    }
    case Operator::and_:
    case Operator::or_:
    case Operator::exclusive_or: {
      const std::string spelling(info(op).spelling);
      if (!is_logical(*left)) throw RexxError(34, 5, {spelling, *left});
      if (!is_logical(right)) throw RexxError(34, 6, {spelling, right});
      const bool l = *left == "1";
      const bool r = right == "1";
      out.assign(1, logical(op == Operator::and_ ? l && r : op == Operator::or_ ? l || r : l != r));
      return;
    }
    default:
      break;
  }
  if (is_arithmetic(op)) {
    arithmetic(op, *left, right, out, activation);
    return;
  }
  out.assign(1, logical(compare(op, *left, right, activation)));
}

void Interpreter::arithmetic(Operator op, const std::string &left, const std::string &right,
                             std::string &out, Activation &activation) {
  const int digits = activation.numeric.digits;
  // The last decimal result, as an operand again, is taken as the number it was, without
  // the path through machine integers, which would give the same.
  const bool kept = !last_decimal_.text.empty();
  const bool left_kept = kept && left == last_decimal_.text;
  const bool right_kept = kept && !left_kept && right == last_decimal_.text;
  long long a = 0;
  long long b = 0;
  if (digits <= 18 && !left_kept && !right_kept && read_integer(left, a) &&
      read_integer(right, b)) {
    if (const std::optional<long long> result = integer_result(op, a, b, digits)) {
      integer_result_ = result;
      char digits_text[24];
      out.assign(integer_digits(*result, digits_text));
      return;
    }
  }
  integer_result_.reset();
  charge(decimal_cost);
  const std::string_view spelling = info(op).spelling;
  Number x;
  Number y;
  NumberSyntax left_syntax = NumberSyntax::number;
  if (left_kept) {
    x = last_decimal_.number;
  } else {
    left_syntax = parse_number(left, x);
  }
  if (left_syntax == NumberSyntax::exponent_out_of_range) throw RexxError(41, 7, {left});
  if (left_syntax != NumberSyntax::number) throw RexxError(41, 1, {left, spelling});
  NumberSyntax right_syntax = NumberSyntax::number;
  if (right_kept) {
    y = last_decimal_.number;
  } else {
    right_syntax = parse_number(right, y);
  }
  if (right_syntax == NumberSyntax::exponent_out_of_range) throw RexxError(41, 7, {right});
  if (right_syntax != NumberSyntax::number) {
    if (op == Operator::power) throw RexxError(26, 8, {right});
    throw RexxError(41, 2, {right, spelling});
  }
  const ArithmeticContext context = arithmetic();
  const Number result = compute(operation_of(op), x, y, context);
  if (work_ > options_.limits.work) work_limit_passed();
  out.clear();
  format_to(out, result, activation.numeric);
  // Short texts are read about as fast as they would be kept, long ones as fast as copied.
  constexpr std::size_t shortest_kept = 8;
  constexpr std::size_t longest_kept = 40;
  if (result.is_zero() || out.size() < shortest_kept || out.size() > longest_kept) {
    last_decimal_.text.clear();
  } else {
    last_decimal_.text = out;
    last_decimal_.number = result;
  }
}

bool Interpreter::compare(Operator op, const std::string &left, const std::string &right,
                          Activation &activation) {
  if (is_strict(op)) return compared(op, std::string_view(left).compare(right));
  const NumericSettings &settings = activation.numeric;
  long long a = 0;
  long long b = 0;
  const int precision = settings.digits - settings.fuzz;
  if (precision <= 18 && read_integer(left, a) && read_integer(right, b) &&
      fits_digits(a, precision) && fits_digits(b, precision)) {
    return compared(op, a < b ? -1 : a > b ? 1 : 0);
  }
  // A text whose first character past its blanks cannot start a number is compared as a
  // string without being read as one: names and words are the common case.
  const auto may_be_number = [](std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == text.size()) return true;  // let the reading decide
    const char c = text[i];
    return is_digit(c) || c == '.' || c == '+' || c == '-';
  };
  if (!may_be_number(left) || !may_be_number(right)) {
    return compared(op, compare_strings(left, right));
  }
  Number x;
  Number y;
  const NumberSyntax left_syntax = parse_number(left, x);
  const NumberSyntax right_syntax = parse_number(right, y);
  if (left_syntax == NumberSyntax::number && right_syntax == NumberSyntax::number) {
    charge(decimal_cost);
    const ArithmeticContext context = arithmetic();
    const int order = rexx::compare(x, y, context);
    if (work_ > options_.limits.work) work_limit_passed();
    return compared(op, order);
  }
  if (left_syntax == NumberSyntax::exponent_out_of_range) throw RexxError(41, 7, {left});
  if (right_syntax == NumberSyntax::exponent_out_of_range) throw RexxError(41, 7, {right});
  return compared(op, compare_strings(left, right));
}

// ---- calls --------------------------------------------------------------------------------

void Interpreter::check_stack() const {
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (here < stack_limit_) throw RexxError(11, 0);
}

std::optional<std::string> Interpreter::invoke(const CallSite &site, bool as_function,
                                               Activation &activation) {
  const std::size_t count = site.arguments.size();
  if (site.label >= 0) {
    if (site.trace_only_label) throw RexxError(16, 3, {site.name});
    std::vector<Argument> arguments;
    arguments.reserve(count);
    for (const Expr *argument : site.arguments) {
      if (argument == nullptr) {
        arguments.emplace_back();
      } else {
        arguments.emplace_back(evaluate(*argument, activation));
      }
    }
    return call_routine(static_cast<std::uint32_t>(site.label), site.name, std::move(arguments),
                        as_function, activation, nullptr);
  }
  if (site.builtin == nullptr) return invoke_external(site, activation);
  // The arguments of a built-in are read where they are, unless a routine called for a
  // later one could change them.
  // Most calls have a few arguments: held on the stack, they take no allocation.
  constexpr std::size_t held_inline = 6;
  std::array<std::string, held_inline> owned_inline;
  // The views are made only as far as the call has arguments: a whole array of them, made
  // at each call, was cleared by a string instruction that took longer than the call.
  union InlineViews {
    InlineViews() {}
    ArgumentView items[held_inline];
  } views_inline;
  std::vector<std::string> owned_heap;
  std::vector<ArgumentView> views_heap;
  if (count > held_inline) {
    owned_heap.resize(count);
    views_heap.resize(count);
  } else {
    for (std::size_t i = 0; i < count; ++i) new (&views_inline.items[i]) ArgumentView();
  }
  const std::span<std::string> owned =
      count > held_inline ? std::span(owned_heap) : std::span(owned_inline.data(), count);
  const std::span<ArgumentView> views =
      count > held_inline ? std::span(views_heap) : std::span(views_inline.items, count);
  std::uint64_t bytes = 0;
  // Found once: asked of each argument, it made a call of many arguments quadratic.
  std::size_t last_call = 0;  // one past the last argument that calls a routine
  for (std::size_t i = count; i > 0; --i) {
    if (site.arguments[i - 1] != nullptr && site.arguments[i - 1]->has_call) {
      last_call = i;
      break;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Expr *argument = site.arguments[i];
    if (argument == nullptr) continue;
    const std::string *text = &value(*argument, owned[i], activation);
    if (text != &owned[i] && i + 1 < last_call) {
      owned[i] = *text;
      text = &owned[i];
    }
    views[i] = *text;
    // What the call holds: the values made for it, not the variables it reads.
    if (text == &owned[i]) bytes += text->size();
    if (!variables_.room_for(bytes)) limit_passed(Limit::variable_bytes, options_.limits);
  }
  charge(builtin_call_cost);
  BuiltinCall call(site.builtin->name, views, *this);
  std::string result = call_builtin(*site.builtin, call);
  check_length(result.size());
  charge(result.size());
  return result;
}

// An external function's arguments are strings of their own, which the host lends to the
// package or copies for it.
std::optional<std::string> Interpreter::invoke_external(const CallSite &site,
                                                        Activation &activation) {
  const std::size_t count = site.arguments.size();
  const std::size_t base = external_arguments_.size();
  struct Release {
    std::vector<Argument> &held;
    std::size_t base;
    ~Release() { held.resize(base); }
  } release{external_arguments_, base};
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Expr *argument = site.arguments[i];
    if (argument == nullptr) {
      external_arguments_.emplace_back();
      continue;
    }
    // Made apart and then moved in: a call in the argument may add to the list meanwhile.
    std::string text;
    const std::string &found = value(*argument, text, activation);
    bytes += found.size();
    if (!variables_.room_for(bytes)) limit_passed(Limit::variable_bytes, options_.limits);
    if (&found == &text) {
      external_arguments_.emplace_back(std::move(text));
    } else {
      external_arguments_.emplace_back(found);
    }
  }
  const std::span<const Argument> arguments(external_arguments_.data() + base, count);
  charge(external_call_cost);
  in_external_call_ = true;
  const std::uint64_t files_before = Host::files_tried();
  CallResult result = host_.call(*this, site.name, arguments);
  in_external_call_ = false;
  // Every file the module search tried is work.
  charge((Host::files_tried() - files_before) * module_file_cost);
  if (!result.fault.empty()) throw PackageFault{std::move(result.fault)};
  if (result.status != RXFUNC_OK) {
    RexxError error(43, 1, {site.name});
    error.detail = result.detail;
    throw error;
  }
  if (result.return_code != 0) throw RexxError(40, 1, {site.name});
  if (result.result_too_long) {
    throw RexxError(52, 0, {site.name, std::to_string(options_.limits.string_length)});
  }
  if (result.value) {
    check_length(result.value->size());
    charge(result.value->size());
  }
  return std::move(result.value);
}

std::optional<std::string> Interpreter::call_routine(std::uint32_t label, const std::string &name,
                                                     std::vector<Argument> arguments,
                                                     bool as_function, Activation &caller,
                                                     const Condition *condition) {
  check_stack();
  charge(routine_call_cost);
  // SIGL is the caller's: set before a PROCEDURE hides the caller's variables.
  set_special("SIGL", std::to_string(caller.line));
  Activation callee;
  callee.caller = &caller;
  callee.name = name;
  callee.as_function = as_function;
  callee.allow_procedure = true;
  callee.numeric = caller.numeric;
  callee.trace = caller.trace;
  callee.interactive = caller.interactive;
  callee.traps = caller.traps;
  callee.active = caller.active;
  callee.alternate = caller.alternate;
  callee.elapsed = caller.elapsed;
  if (condition != nullptr && pending_information_ != nullptr) {
    callee.condition = *pending_information_;
    pending_information_ = nullptr;
  } else {
    callee.condition = caller.condition;
  }
  // A routine's arguments are held while it runs, so recursion is held to the variable bytes.
  std::uint64_t bytes = entry_overhead;
  for (const Argument &argument : arguments)
    bytes += entry_overhead + (argument ? argument->size() : 0);
  if (!variables_.room_for(bytes)) limit_passed(Limit::variable_bytes, options_.limits);
  callee.arguments = std::move(arguments);
  callee.held = bytes;
  variables_.hold(static_cast<std::int64_t>(bytes));
  current_ = &callee;
  struct Restore {
    Interpreter &interpreter;
    Activation &caller;
    Activation &callee;
    ~Restore() {
      if (callee.has_scope) interpreter.variables_.pop_scope();
      interpreter.variables_.hold(-static_cast<std::int64_t>(callee.held));
      interpreter.current_ = &caller;
    }
  } restore{*this, caller, callee};
  const Completion completion = run_chunk(program_->main, label, callee);
  // The end of the program ends it, inside a routine too, as EXIT does.
  if (completion == Completion::end) throw ProgramEnd{};
  return std::move(callee.result);
}

}  // namespace ombrix::rexx
