// The keyword instructions of section 8.3, each as its section defines it: assignment, SAY,
// CALL, CALL ON and SIGNAL ON, DROP, EXIT and RETURN, INTERPRET, NUMERIC, PARSE (the
// standard's ParseData), PROCEDURE, PUSH, QUEUE and PULL, TRACE, and ADDRESS with commands.
#include <algorithm>
#include <array>
#include <span>

#include "commands.hpp"
#include "internals.hpp"
#include "parser.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// What PROCEDURE costs besides its names: a pool made, and undone at the return.
constexpr std::uint64_t procedure_cost = 256;

// The words of a list of names, as DROP and EXPOSE read "(variable)".
std::vector<std::string> names_of(std::string_view text) {
  std::vector<std::string> words = blank_delimited_words(text);
  for (std::string &word : words) {
    for (char &c : word) c = upper_case(c);
  }
  return words;
}

bool is_variable_symbol(std::string_view name) {
  return is_symbol(name) && !is_digit(name.front()) && name.front() != '.' &&
         name.find_first_of("+-") == std::string_view::npos;
}

}  // namespace

bool Interpreter::condition_value(const Expr &expr, int subcode, Activation &activation) {
  // A comparison, or comparisons joined by & and |, gives its truth without its "1" or "0".
  if (expr.kind == Expr::Kind::binary && !tracing_results(activation)) {
    if (is_comparison(expr.op)) return comparison_truth(expr, activation);
    // Both operands are evaluated, as binary evaluates them.
    if ((expr.op == Operator::and_ || expr.op == Operator::or_) &&
        expr.left->kind == Expr::Kind::binary && is_comparison(expr.left->op) &&
        expr.right->kind == Expr::Kind::binary && is_comparison(expr.right->op)) {
      const bool left = comparison_truth(*expr.left, activation);
      const bool right = comparison_truth(*expr.right, activation);
      charge(2 + operation_cost);
      return expr.op == Operator::and_ ? left && right : left || right;
    }
  }
  std::string scratch;
  const std::string &value = this->value(expr, scratch, activation);
  if (tracing_results(activation)) trace_value(">>>", value, activation);
  if (value == "1") return true;
  if (value == "0") return false;
  throw RexxError(34, subcode, {value});
}

// A comparison, evaluated and charged as binary does.
bool Interpreter::comparison_truth(const Expr &expr, Activation &activation) {
  IntegerOperand known;
  if (integer_operation(expr, known, activation, true)) {
    charge(known.cost);
    return known.value != 0;
  }
  std::string left_scratch;
  std::string right_scratch;
  const std::string *left = nullptr;
  const std::string &right = operand_values(expr, left_scratch, right_scratch, left, activation);
  charge(left->size() + right.size() + operation_cost);
  return compare(expr.op, *left, right, activation);
}

void Interpreter::assign_clause(const Clause &clause, Activation &activation) {
  const Symbol &target = *clause.target;
  if (clause.expr == nullptr) {
    // "x =" assigns the null string.
    if (tracing_results(activation)) trace_value(">=>", "", activation);
    assign(target, std::string(), activation);
    return;
  }
  if (clause.appends) {
    Variable *variable = simple_at(target.slot, false);
    if (variable != nullptr && variable->has_value) {
      // "v = v || a || b" appends a and b to v where it is, instead of copying v. A chain of
      // a few links is held on the stack.
      std::size_t links = 0;
      for (const Expr *link = clause.expr; link->kind == Expr::Kind::binary; link = link->left) {
        ++links;
      }
      std::array<const Expr *, 8> held{};
      std::vector<const Expr *> longer(links > held.size() ? links : 0);
      const std::span<const Expr *> chain =
          links > held.size() ? std::span(longer) : std::span(held.data(), links);
      std::size_t at = 0;
      for (const Expr *link = clause.expr; link->kind == Expr::Kind::binary; link = link->left) {
        chain[at++] = link;
      }
      std::string text;
      std::string scratch;
      for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const std::string &right = value(*(*link)->right, scratch, activation);
        const bool blank = (*link)->op == Operator::blank;
        check_length(variable->value.size() + text.size() + (blank ? 1 : 0) + right.size());
        charge(right.size() + 32);
        if (blank) text += ' ';
        text += right;
      }
      if (!variables_.append(*variable, text)) variables_full();
      if (tracing_results(activation)) trace_value(">=>", variable->value, activation);
      return;
    }
  }
  // A simple variable's value copied to a simple variable or a compound, its whole number
  // with it, in one step: what value and assign_text do for it.
  if (clause.expr->kind == Expr::Kind::variable &&
      clause.expr->symbol->kind == Symbol::Kind::simple && target.kind != Symbol::Kind::stem &&
      !tracing_results(activation)) {
    const Variable *source = simple_at(clause.expr->symbol->slot, false);
    if (source != nullptr && source->has_value) {
      charge(source->value.size() + operation_cost);
      Variable &variable = *assignment_place(target, source->value.size());
      if (!variables_.assign_text(variable, source->value)) variables_full();
      variable.integer = source->integer;
      variable.integer_state = source->integer_state;
      return;
    }
  }
  // "v = a || b", "v = a b" or "v = a''b" of literals and simple variables other than v, set,
  // written into v's own buffer, charged as value and binary charge it.
  if (clause.expr->kind == Expr::Kind::binary && target.kind == Symbol::Kind::simple &&
      (clause.expr->op == Operator::concatenate || clause.expr->op == Operator::abut ||
       clause.expr->op == Operator::blank) &&
      !tracing_results(activation)) {
    const auto text_of = [&](const Expr &operand) -> const std::string * {
      if (operand.kind == Expr::Kind::literal) return &operand.text;
      if (operand.kind != Expr::Kind::variable || operand.symbol->kind != Symbol::Kind::simple ||
          operand.symbol->slot == target.slot) {
        return nullptr;
      }
      const Variable *variable = simple_at(operand.symbol->slot, false);
      return variable != nullptr && variable->has_value ? &variable->value : nullptr;
    };
    const std::string *left = text_of(*clause.expr->left);
    const std::string *right = left != nullptr ? text_of(*clause.expr->right) : nullptr;
    if (right != nullptr) {
      const std::string_view between = clause.expr->op == Operator::blank ? " " : "";
      check_length(left->size() + between.size() + right->size());
      charge(2 * (left->size() + right->size()) + 3 * operation_cost);
      if (!variables_.assign_joined(*simple_at(target.slot, true), *left, between, *right)) {
        variables_full();
      }
      return;
    }
  }
  // A whole-number operation (see binary) is assigned as its number, no text made between.
  if (clause.expr->kind == Expr::Kind::binary && is_arithmetic(clause.expr->op) &&
      !tracing_results(activation)) {
    IntegerOperand known;
    if (integer_operation(*clause.expr, known, activation, true)) {
      charge(known.cost);
      assign_integer(target, known.value, activation);
      return;
    }
  }
  integer_result_.reset();
  std::string scratch;
  const std::string &result = value(*clause.expr, scratch, activation);
  if (tracing_results(activation)) trace_value(">=>", result, activation);
  if (&result != &scratch) {
    // A literal's or a variable's value, copied into the target's own buffer.
    assign_text(target, result, activation);
    return;
  }
  // Only an arithmetic operator's result is its whole number: a concatenation or comparison
  // of one ("(1+2)||5") is another value.
  const bool arithmetic_result =
      (clause.expr->kind == Expr::Kind::binary && is_arithmetic(clause.expr->op)) ||
      (clause.expr->kind == Expr::Kind::prefix && clause.expr->op != Operator::not_);
  const std::optional<long long> integer = arithmetic_result ? integer_result_ : std::nullopt;
  if (&result == &scratch) {
    assign(target, std::move(scratch), activation, integer);
  } else {
    assign(target, std::string(result), activation, integer);
  }
}

void Interpreter::say(const Clause &clause, Activation &activation) {
  std::string line = clause.expr != nullptr ? evaluate(*clause.expr, activation) : std::string();
  if (tracing_results(activation)) trace_value(">>>", line, activation);
  charge(line.size());
  if (options_.io.say && options_.io.say(line)) return;
  streams_->say(line);
}

void Interpreter::call_instruction(const Clause &clause, Activation &activation) {
  std::optional<std::string> result = invoke(*clause.details->call, false, activation);
  if (result) {
    if (tracing_results(activation)) trace_value(">>>", *result, activation);
    set_special("RESULT", std::move(*result));
  } else {
    if (Variable *variable = variables_.find_simple("RESULT")) variables_.drop(*variable);
    reserved_.erase(".RESULT");
  }
}

void Interpreter::trap_instruction(const Clause &clause, Activation &activation) {
  const TrapDetails &details = clause.details->trap;
  Trap &trap = activation.traps.own()[static_cast<std::size_t>(details.condition)];
  trap.by_call = clause.kind == ClauseKind::call_on;
  trap.state = details.on ? Trap::State::on : Trap::State::off;
  trap.label = details.trap_name;
}

void Interpreter::drop_named(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) {
    if (Variable *variable = variables_.find_simple(name)) variables_.drop(*variable);
    return;
  }
  const std::string_view stem_name = name.substr(0, dot + 1);
  if (dot + 1 == name.size()) {
    if (Stem *stem = variables_.find_stem(stem_name)) variables_.drop_stem(*stem, stem_name);
    return;
  }
  Stem *stem = variables_.stem_of_compound(stem_name);
  if (stem != nullptr && !variables_.drop_compound(*stem, stem_name, name.substr(dot + 1))) {
    limit_passed(Limit::variable_bytes, options_.limits);
  }
}

void Interpreter::drop_instruction(const Clause &clause, Activation &activation) {
  const auto drop_symbol = [&](const Symbol &symbol) {
    charge(symbol.name.size() + 32);
    switch (symbol.kind) {
      case Symbol::Kind::simple:
        if (Variable *variable = simple_at(symbol.slot, false)) variables_.drop(*variable);
        break;
      case Symbol::Kind::stem:
        if (Stem *stem = stem_at(symbol.slot, false)) variables_.drop_stem(*stem, symbol.name);
        break;
      case Symbol::Kind::compound: {
        const std::string_view tail = tail_of(symbol);
        Stem &stem = *stem_at(symbol.slot, true);
        if (!variables_.drop_compound(stem, symbol.name, tail)) {
          limit_passed(Limit::variable_bytes, options_.limits);
        }
        break;
      }
      default:
        break;
    }
  };
  for (const NameItem &item : clause.details->names) {
    if (!item.list) {
      drop_symbol(*item.symbol);
      continue;
    }
    // "(variable)": each word of its value names a variable to drop.
    std::string scratch;
    const std::string list = variable_value(*item.symbol, scratch, activation);
    charge(list.size());
    for (const std::string &word : names_of(list)) {
      if (!is_variable_symbol(word)) throw RexxError(20, 1, {word});
      const auto dot = word.find('.');
      if (dot != std::string::npos && dot + 1 < word.size()) {
        // A compound's tail is substituted as in the program.
        const std::optional<PoolName> name = pool_name(word, true);
        if (name) drop_named(name->whole());
      } else {
        drop_named(word);
      }
    }
  }
}

// The first instruction of a routine: a pool of its own, with the caller's exposed names.
void Interpreter::procedure(const Clause &clause, Activation &activation) {
  if (!activation.allow_procedure || activation.caller == nullptr) throw RexxError(17, 1);
  activation.allow_procedure = false;
  charge(procedure_cost);
  variables_.push_scope();
  activation.has_scope = true;
  const auto expose = [&](std::string_view name) {
    // Found in the caller, made in the procedure and let go at its return: three lookups
    // in tables that, with many names, miss the cache each time.
    charge(name.size() + 3072);
    const auto dot = name.find('.');
    bool fits = true;
    if (dot == std::string_view::npos) {
      fits = variables_.expose_simple(name);
    } else if (dot + 1 == name.size()) {
      fits = variables_.expose_stem(name);
    } else {
      // Its tail as the procedure's pool has it so far: exposed names come in order.
      const std::optional<PoolName> compound = pool_name(name, true);
      fits = compound && variables_.expose_compound(compound->stem, compound->tail());
    }
    if (!fits) limit_passed(Limit::variable_bytes, options_.limits);
  };
  if (clause.details == nullptr) return;  // no EXPOSE
  for (const NameItem &item : clause.details->names) {
    const Symbol &symbol = *item.symbol;
    const std::string name =
        symbol.kind == Symbol::Kind::compound ? symbol_spelling(symbol) : symbol.name;
    expose(name);
    if (!item.list) continue;
    std::string scratch;
    const std::string list = variable_value(symbol, scratch, activation);
    charge(list.size());
    for (const std::string &word : names_of(list)) {
      if (!is_variable_symbol(word)) throw RexxError(20, 1, {word});
      expose(word);
    }
  }
}

void Interpreter::numeric_instruction(const Clause &clause, Activation &activation) {
  NumericSettings &numeric = activation.numeric;
  if (clause.kind == ClauseKind::numeric_form) {
    if (clause.expr == nullptr) {
      numeric.form = clause.details != nullptr && clause.details->keyword == Keyword::ENGINEERING
                         ? NumericForm::engineering
                         : NumericForm::scientific;
      return;
    }
    const std::string value = evaluate(*clause.expr, activation);
    const char first = value.empty() ? '\0' : upper_case(value.front());
    if (first != 'E' && first != 'S') throw RexxError(33, 3, {value});
    numeric.form = first == 'E' ? NumericForm::engineering : NumericForm::scientific;
    return;
  }
  const bool digits = clause.kind == ClauseKind::numeric_digits;
  const std::string value =
      clause.expr != nullptr ? evaluate(*clause.expr, activation) : std::string(digits ? "9" : "0");
  Number number;
  const int subcode = digits ? 5 : 6;
  if (parse_number(value, number) != NumberSyntax::number || !is_whole(number, numeric.digits)) {
    throw RexxError(26, subcode, {value});
  }
  const std::string shown = normalised(number, arithmetic());
  const std::optional<long long> whole = whole_value(number, 18);
  if (digits) {
    if (!whole || *whole <= numeric.fuzz)
      throw RexxError(33, 1, {shown, std::to_string(numeric.fuzz)});
    if (*whole > max_digits) throw RexxError(33, 2, {shown});
    numeric.digits = static_cast<int>(*whole);
  } else {
    if (!whole || *whole < 0) throw RexxError(26, 6, {shown});
    if (*whole >= numeric.digits) {
      throw RexxError(33, 1, {std::to_string(numeric.digits), shown});
    }
    numeric.fuzz = static_cast<int>(*whole);
  }
}

std::string Interpreter::pull_line(Activation &activation) {
  (void)activation;
  if (!queue_.empty()) {
    std::string line = std::move(queue_.front());
    queue_.pop_front();
    variables_.hold(-static_cast<std::int64_t>(line.size() + entry_overhead));
    return line;
  }
  if (options_.io.pull) {
    if (std::optional<std::string> line = options_.io.pull()) {
      check_length(line->size());
      return std::move(*line);
    }
  }
  std::string line = streams_->default_line(*this);
  check_length(line.size());
  return line;
}

void Interpreter::push_or_queue(const Clause &clause, Activation &activation, bool push) {
  std::string line = clause.expr != nullptr ? evaluate(*clause.expr, activation) : std::string();
  if (tracing_results(activation)) trace_value(">>>", line, activation);
  const std::uint64_t bytes = line.size() + entry_overhead;
  if (!variables_.room_for(bytes)) limit_passed(Limit::variable_bytes, options_.limits);
  variables_.hold(static_cast<std::int64_t>(bytes));
  charge(line.size());
  if (push) {
    queue_.push_front(std::move(line));
  } else {
    queue_.push_back(std::move(line));
  }
}

void Interpreter::parse_instruction(const Clause &clause, Activation &activation) {
  const ParseDetails &parse = clause.details->parse;
  // The text parsed: a string made for it, or the arguments' or a variable's own text, which
  // no assignment of the template can change before it is parsed (a variable's is copied
  // into a buffer kept for it, unless no target can be that variable).
  std::string made;
  std::string_view source;
  switch (parse.source) {
    case ParseSource::arg:
      break;
    case ParseSource::pull:
      made = pull_line(activation);
      break;
    case ParseSource::linein:
      made = streams_->default_line(*this);
      break;
    case ParseSource::source:
      made = source_string();
      break;
    case ParseSource::version:
      made = library_version();
      break;
    case ParseSource::value:
      if (clause.expr != nullptr) made = evaluate(*clause.expr, activation);
      break;
    case ParseSource::var: {
      const std::string &value = variable_value(*clause.target, made, activation);
      if (parse.source_in_place) {
        source = value;
      } else {
        parse_buffer_.assign(value);
        source = parse_buffer_;
      }
      break;
    }
  }
  if (parse.source != ParseSource::var) source = made;
  charge(source.size());
  // Each template of the list takes the next argument of PARSE ARG, or the null string.
  std::size_t at = 0;
  std::size_t argument = 0;
  const auto next_source = [&]() -> std::string_view {
    if (parse.source != ParseSource::arg) return argument++ == 0 ? source : std::string_view();
    const std::vector<Argument> &arguments = activation.arguments;
    const std::size_t n = argument++;
    return n < arguments.size() && arguments[n] ? std::string_view(*arguments[n])
                                                : std::string_view();
  };
  for (;;) {
    parse_template(parse.items, at, next_source(), parse.upper, activation);
    if (at >= parse.items.size()) break;
    ++at;  // past the comma
  }
}

// The standard's ParseData for one template, from items[at] to the next comma or the end:
// each trigger (a pattern or a position) ends the data its targets take.
void Interpreter::parse_template(const std::vector<TemplateItem> &items, std::size_t &at,
                                 std::string_view source, bool upper, Activation &activation) {
  std::string upper_source;
  if (upper) {
    upper_source = upper_cased(source);
    source = upper_source;
  }
  const std::size_t source_end = source.size();
  const std::size_t count = items.size();
  std::size_t break_start = 0;
  std::size_t break_end = 0;
  std::size_t token = at;
  const auto template_end = [&](std::size_t i) {
    return i >= count || items[i].kind == TemplateItem::Kind::comma;
  };
  std::string scratch;
  // A pattern's or a position's variable, read just before it is used, as no assignment
  // comes between.
  const auto variable_text = [&](const Symbol &symbol) -> std::string_view {
    return variable_value(symbol, scratch, activation);
  };
  const bool traced = tracing_results(activation);
  while (!template_end(token)) {
    // FindNextBreak: the targets up to the next trigger, and where that trigger breaks. The
    // work is charged once for the trigger and its targets.
    const std::size_t first_target = token;
    if (items[token].kind == TemplateItem::Kind::target) token = items[token].run_end;
    const std::size_t targets_end = token;
    std::size_t data_start = break_end;
    std::uint64_t cost = 32 * (targets_end - first_target);
    bool broke = false;
    if (!template_end(token)) {
      const TemplateItem &item = items[token];
      cost += 32;
      ++token;
      if (item.kind == TemplateItem::Kind::pattern) {
        const std::string_view pattern =
            item.symbol != nullptr ? variable_text(*item.symbol) : std::string_view(item.text);
        cost += source_end - std::min(source_end, data_start) + pattern.size();
        const std::size_t found =
            pattern.empty() ? std::string::npos : find_text(source, pattern, data_start);
        if (found != std::string::npos) {
          break_start = found;
          break_end = found + pattern.size();
          broke = true;
        }
      } else {
        // A position: absolute, or relative to the start of the trigger before it, where the
        // data then starts.
        long long number = item.position;
        if (item.symbol != nullptr) {
          const std::string_view shown = variable_text(*item.symbol);
          Number value;
          const std::optional<long long> whole = parse_number(shown, value) == NumberSyntax::number
                                                     ? whole_value(value)
                                                     : std::nullopt;
          if (!whole) throw RexxError(26, 4, {shown});
          number = *whole;
        } else if (number < 0) {
          throw RexxError(26, 4, {item.text});
        }
        long long position = 0;
        switch (item.kind) {
          case TemplateItem::Kind::absolute:
            position = number - 1;
            break;
          case TemplateItem::Kind::forward:
            data_start = break_start;
            position = static_cast<long long>(data_start) + number;
            break;
          default:  // backward
            data_start = break_start;
            position = static_cast<long long>(data_start) - number;
        }
        break_start = static_cast<std::size_t>(
            std::clamp<long long>(position, 0, static_cast<long long>(source_end)));
        break_end = break_start;
        broke = true;
      }
    }
    if (!broke) {
      data_start = break_end;
      break_start = source_end;
      break_end = source_end;
    }
    const std::size_t data_end = break_end <= data_start ? source_end : break_start;
    std::string_view data;
    if (data_start < source_end) {
      data = source.substr(data_start, data_end - std::min(data_end, data_start));
    }
    // WordParse: each target but the last of the run takes a word and the blank after it.
    for (std::size_t i = first_target; i < targets_end; ++i) {
      const TemplateItem &target = items[i];
      const bool last = i + 1 == targets_end;
      std::string_view taken = data;
      if (!last) {
        std::size_t start = 0;
        while (start < data.size() && is_blank(data[start])) ++start;
        std::size_t word = start;
        while (word < data.size() && !is_blank(data[word])) ++word;
        taken = data.substr(start, word - start);
        data.remove_prefix(word < data.size() ? word + 1 : word);
      }
      cost += taken.size() + 32;
      if (target.symbol == nullptr) {
        if (traced) trace_value(">.>", taken, activation);
        continue;
      }
      if (traced) trace_value(">=>", taken, activation);
      assign_text(*target.symbol, taken, activation);
    }
    charge(cost);
  }
  at = token;
}

void Interpreter::trace_instruction(const Clause &clause, Activation &activation) {
  // In interactive tracing, a TRACE of the program itself is ignored.
  if (activation.interactive) return;
  // A TRACE with no setting has no details: it is TRACE N.
  std::string value;
  if (clause.expr != nullptr)
    value = evaluate(*clause.expr, activation);
  else if (clause.details != nullptr)
    value = clause.details->setting;
  set_trace(value);
}

void Interpreter::set_trace(std::string_view setting_text) {
  const std::string_view value = setting_text;
  Activation &activation = *current_;
  Number number;
  if (parse_number(value, number) == NumberSyntax::number) {
    // A number skips pauses or traces, which matter only in interactive tracing.
    if (!is_whole(number, activation.numeric.digits)) throw RexxError(26, 7, {value});
    return;
  }
  std::string_view setting = value;
  if (setting.empty()) activation.interactive = false;
  while (!setting.empty() && setting.front() == '?') {
    activation.interactive = !activation.interactive;
    setting.remove_prefix(1);
  }
  char letter = 'N';
  if (!setting.empty()) {
    letter = upper_case(setting.front());
    if (std::string_view("ACEFILNOR").find(letter) == std::string_view::npos) {
      throw RexxError(24, 1, {std::string(1, letter)});
    }
    if (letter == 'O') activation.interactive = false;
  }
  activation.trace = letter;
}

std::string Interpreter::trace_setting() const {
  const Activation &activation = *current_;
  std::string setting;
  if (activation.interactive) setting += '?';
  setting += activation.trace;
  return setting;
}

Interpreter::Completion Interpreter::interpret(const Clause &clause, Activation &activation) {
  const std::string text = evaluate(*clause.expr, activation);
  if (tracing_results(activation)) trace_value(">>>", text, activation);
  clause_end(activation);  // HALT is tested for before the text runs
  if (text.size() > options_.limits.program_bytes)
    limit_passed(Limit::program_bytes, options_.limits);
  if (interpret_depth_ >= max_nesting) throw RexxError(11, 0);
  charge(text.size() * 4);
  const std::unique_ptr<Chunk> chunk = parse_interpret(*program_, text, options_.limits);
  ++interpret_depth_;
  const struct Depth {
    int &depth;
    ~Depth() { --depth; }
  } depth{interpret_depth_};
  return run_chunk(*chunk, 0, activation);
}

void Interpreter::exit_instruction(const Clause &clause, Activation &activation) {
  std::optional<std::string> value;
  if (clause.expr != nullptr) value = evaluate(*clause.expr, activation);
  if (value && tracing_results(activation)) trace_value(">>>", *value, activation);
  throw ProgramEnd{std::move(value)};
}

void Interpreter::return_instruction(const Clause &clause, Activation &activation) {
  if (clause.expr != nullptr) {
    activation.result = evaluate(*clause.expr, activation);
    if (tracing_results(activation)) trace_value(">>>", *activation.result, activation);
  } else if (activation.as_function) {
    throw RexxError(45, 1, {activation.name});
  } else {
    activation.result.reset();
  }
  // With no routine active, RETURN ends the program as EXIT does.
  if (activation.caller == nullptr) throw ProgramEnd{std::move(activation.result)};
}

// ---- ADDRESS and commands -----------------------------------------------------------------

void Interpreter::address_instruction(const Clause &clause, Activation &activation) {
  const AddressDetails &address = clause.details->address;
  if (address.swap) {
    std::swap(activation.active, activation.alternate);
    return;
  }
  Environment environment;
  environment.name = address.environment_value != nullptr
                         ? evaluate(*address.environment_value, activation)
                         : address.environment;
  if (environment.name.size() > static_cast<std::size_t>(max_environment_length)) {
    throw RexxError(29, 1, {environment.name});
  }
  std::string command_text;
  if (address.command != nullptr) {
    command_text = evaluate(*address.command, activation);
    if (activation.trace == 'C' || activation.trace == 'A')
      trace_value(">>>", command_text, activation);
  }
  // A redirection names a stream by its variable's value, a stem by its name.
  const auto resolve = [&](const Redirection &redirection, std::string &name) {
    if (redirection.kind == Redirection::Kind::stream) {
      std::string scratch;
      name = variable_value(*redirection.symbol, scratch, activation);
    } else if (redirection.kind == Redirection::Kind::stem) {
      name = redirection.symbol->name;
    }
  };
  if (address.with) {
    environment.input = address.input;
    environment.output = address.output;
    environment.error = address.error;
    resolve(environment.input, environment.input_name);
    resolve(environment.output, environment.output_name);
    resolve(environment.error, environment.error_name);
  }
  if (address.command == nullptr) {
    activation.active = Shared<Environment>(std::move(environment));
    return;
  }
  command(command_text, environment, activation);
}

// A stem's count of lines for a command's input or appended output: STEM.0 a whole number
// from 0, or Error 54.1.
long long Interpreter::stem_line_count(const std::string &stem) {
  const std::optional<std::string> count_text = symbol_value(stem + "0", std::nullopt);
  Number number;
  const std::optional<long long> lines =
      count_text && parse_number(*count_text, number) == NumberSyntax::number ? whole_value(number)
                                                                              : std::nullopt;
  if (!lines || *lines < 0) throw RexxError(54, 1, {stem + "0", count_text.value_or(stem + "0")});
  return *lines;
}

// CommandIssue: the command to the environment, with its input and output as redirected,
// then RC, tracing and ERROR or FAILURE.
void Interpreter::command(const std::string &text, const Environment &environment,
                          Activation &activation) {
  CommandIO io;
  // Input from a stem: its lines 1 to stem.0; from a stream: its lines to the end.
  if (environment.input.kind == Redirection::Kind::stem) {
    const std::string stem = environment.input_name;
    const long long lines = stem_line_count(stem);
    std::string input;
    for (long long i = 1; i <= lines; ++i) {
      const std::optional<std::string> line = symbol_value(stem + std::to_string(i), std::nullopt);
      input += line.value_or(stem + std::to_string(i));
      input += '\n';
      check_length(input.size());
    }
    io.input = std::move(input);
  } else if (environment.input.kind == Redirection::Kind::stream) {
    io.input_stream = environment.input_name;
  }
  const auto check_append = [&](const Redirection &redirection, const std::string &stem) {
    if (redirection.kind != Redirection::Kind::stem) return;
    if (!redirection.append) {
      assign_named(stem + "0", "0");
      return;
    }
    stem_line_count(stem);
  };
  check_append(environment.output, environment.output_name);
  check_append(environment.error, environment.error_name);
  io.capture_output = environment.output.kind != Redirection::Kind::normal;
  io.capture_error = environment.error.kind != Redirection::Kind::normal;
  io.output_stream =
      environment.output.kind == Redirection::Kind::stream ? environment.output_name : "";
  io.error_stream =
      environment.error.kind == Redirection::Kind::stream ? environment.error_name : "";
  io.output_append = environment.output.append;
  io.error_append = environment.error.append;
  io.max_output = options_.limits.string_length;

  std::fflush(stdout);
  CommandOutcome outcome = run_command(environment.name, text, io, options_.commands, *streams_);
  if (outcome.output_cut) limit_passed(Limit::string_length, options_.limits);
  charge(text.size() + outcome.output.size() + outcome.error.size() + 1024);
  set_special("RC", std::to_string(outcome.rc));
  set_special(".RS", outcome.indicator == 'N' ? "0" : outcome.indicator == 'F' ? "-1" : "1");
  // Output into a stem: one compound a line, stem.0 their count.
  const auto into_stem = [&](const Redirection &redirection, const std::string &stem,
                             const std::string &captured) {
    if (redirection.kind != Redirection::Kind::stem) return;
    Number number;
    const std::optional<std::string> count_text = symbol_value(stem + "0", std::nullopt);
    long long count = count_text && parse_number(*count_text, number) == NumberSyntax::number
                          ? whole_value(number).value_or(0)
                          : 0;
    std::string_view rest = captured;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      assign_named(stem + std::to_string(++count), rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    assign_named(stem + "0", std::to_string(count));
  };
  into_stem(environment.output, environment.output_name, outcome.output);
  into_stem(environment.error, environment.error_name, outcome.error);
  const std::string rc_text = "RC \"" + std::to_string(outcome.rc) + "\"";
  if (outcome.indicator != 'N' && activation.trace == 'C') {
    write_trace(trace_prefix(activation.line, "+++") + "  " + rc_text);
  }
  if ((outcome.indicator != 'N' && activation.trace == 'E') ||
      (outcome.indicator == 'F' && (activation.trace == 'F' || activation.trace == 'N'))) {
    trace_value(">>>", text, activation);
    write_trace(trace_prefix(activation.line, "+++") + "  " + rc_text);
  }
  if (outcome.indicator == 'F') raise(Condition::failure, text);
  if (outcome.indicator == 'E') raise(Condition::error, text);
}

// ---- variables by name --------------------------------------------------------------------

void Interpreter::assign_named(std::string_view name, std::string_view value) {
  const std::optional<PoolName> target = pool_name(name, true);
  if (!target) throw RexxError(40, 26, {"VALUE", name});
  if (!pool_assign(*target, value)) variables_full();
}

std::optional<std::string> Interpreter::symbol_value(std::string_view symbol,
                                                     std::optional<std::string_view> new_value) {
  // Kept while the name, which views it, is used.
  const std::string upper = upper_cased(symbol);
  const std::optional<PoolName> target = pool_name(upper, true);
  if (!target) return std::nullopt;
  std::optional<std::string> old = pool_value(*target);
  if (new_value) {
    if (!pool_assign(*target, *new_value)) variables_full();
  }
  return old;
}

// A name as VALUE or SYMBOL gives it: a simple name, a stem, or a compound, its tail
// substituted when the name is symbolic; none when it is no such name.
std::optional<PoolName> Interpreter::pool_name(std::string_view name, bool symbolic) {
  // The part before the first dot is a symbol in capitals that starts with no digit; a
  // symbolic name's tail is made of such symbols too, which stand for their values. A
  // direct name's tail is any text.
  const std::string_view checked = symbolic ? name : name.substr(0, name.find('.'));
  if (!is_valid_variable_name(checked)) return std::nullopt;
  return checked_pool_name(name, symbolic);
}

// The same of a name known to be of that form, as a package's requests are once the host
// has checked them.
PoolName Interpreter::checked_pool_name(std::string_view name, bool symbolic) {
  const auto dot = name.find('.');
  PoolName made;
  if (dot == std::string_view::npos) {
    made.stem = name;
    return made;
  }
  made.stem = name.substr(0, dot + 1);
  const std::string_view tail = name.substr(dot + 1);
  if (tail.empty()) return made;  // the stem itself
  made.compound = true;
  if (!symbolic) {
    made.given_tail = tail;
    return made;
  }
  made.substituted = true;
  std::string &made_tail = made.substituted_tail;
  std::string_view rest = tail;
  for (bool first = true;; first = false) {
    const auto next_dot = rest.find('.');
    const std::string_view part = rest.substr(0, next_dot);
    if (!first) made_tail += '.';
    const Variable *variable =
        part.empty() || is_digit(part.front()) ? nullptr : variables_.find_simple(part);
    if (variable != nullptr && variable->has_value) {
      check_length(made.stem.size() + made_tail.size() + variable->value.size());
      made_tail += variable->value;
    } else {
      made_tail += part;
    }
    if (next_dot == std::string_view::npos) break;
    rest.remove_prefix(next_dot + 1);
  }
  charge(made_tail.size());
  return made;
}

std::optional<std::string> Interpreter::pool_value(const PoolName &name) {
  if (!name.compound) {
    if (name.stem.back() == '.') {
      Stem *stem = variables_.find_stem(name.stem);
      return stem != nullptr && stem->value ? std::optional(*stem->value) : std::nullopt;
    }
    Variable *variable = variables_.find_simple(name.stem);
    return variable != nullptr && variable->has_value ? std::optional(variable->value)
                                                      : std::nullopt;
  }
  Stem *stem = variables_.stem_of_compound(name.stem);
  if (stem == nullptr) return std::nullopt;
  const std::string *value = variables_.compound_value(*stem, name.stem, name.tail());
  return value != nullptr ? std::optional(*value) : std::nullopt;
}

bool Interpreter::pool_drop(const PoolName &name) {
  if (!name.compound) {
    drop_named(name.stem);
    return true;
  }
  Stem *stem = variables_.stem_of_compound(name.stem);
  return stem == nullptr || variables_.drop_compound(*stem, name.stem, name.tail());
}

std::optional<bool> Interpreter::pool_assign(const PoolName &name, std::string_view value) {
  // An entry made for a value that is then refused would stay, and take memory: a package's
  // SETs refused one after another would hold ever more. None is made unless it fits.
  const std::uint64_t entry = name.stem.size() + entry_overhead;
  if (!name.compound) {
    if (name.stem.back() == '.') {
      if (!variables_.room_for(entry + value.size()) &&
          variables_.find_stem(name.stem) == nullptr) {
        return std::nullopt;
      }
      Stem &stem = variables_.stem_place(name.stem);
      const bool existed = stem.value.has_value();
      if (!variables_.assign_stem(stem, name.stem, std::string(value))) return std::nullopt;
      return !existed;
    }
    if (!variables_.room_for_new(entry + value.size()) &&
        variables_.find_simple(name.stem) == nullptr) {
      return std::nullopt;
    }
    return variables_.assign_text(variables_.simple_place(name.stem), value);
  }
  const std::string_view tail = name.tail();
  Stem *found = variables_.stem_of_compound(name.stem);
  if (!variables_.room_for_new(2 * entry + tail.size() + value.size()) &&
      (found == nullptr || variables_.find_compound(*found, name.stem, tail) == nullptr)) {
    return std::nullopt;
  }
  Stem &stem = found != nullptr ? *found : variables_.stem_place(name.stem);
  return variables_.assign_text(variables_.compound_place(stem, name.stem, tail), value);
}

std::string Interpreter::source_string() const {
  static constexpr std::string_view how[] = {"COMMAND", "SUBROUTINE", "FUNCTION"};
  std::string source(system_name);
  source += ' ';
  source += how[static_cast<std::size_t>(options_.call_type)];
  source += ' ';
  source += options_.program_name;
  return source;
}

}  // namespace ombrix::rexx
