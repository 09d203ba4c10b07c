// A recursive-descent parser over the token stream, with one precedence-climbing loop for
// every binary operator. Clause ends are tokens, so IF can look past them for THEN and ELSE
// as REXX allows.
#include "parser.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <optional>

#include "error.hpp"
#include "lexer.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

constexpr bool operator_table_is_in_order() {
  for (std::size_t i = 0; i < std::size(operator_table); ++i) {
    if (static_cast<std::size_t>(operator_table[i].op) != i) return false;
  }
  return true;
}
static_assert(operator_table_is_in_order(), "operator_table is indexed by Operator");

constexpr Operator first_prefix = Operator::not_;

using Keywords = std::initializer_list<std::string_view>;

// Keyword instructions of standard REXX that the subset does not run.
constexpr std::string_view unsupported_instructions[] = {
    "ADDRESS", "INTERPRET", "NUMERIC", "OPTIONS", "PULL",
    "PUSH",    "QUEUE",     "SIGNAL",  "TRACE",   "UPPER"};

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Bounds on recursion, in the parser and later in evaluation, so that no program exhausts
  // the stack.

  Program run() {
    skip_clause_ends();
    while (peek().kind != TokenKind::end_of_program) {
      program_.instructions.push_back(instruction());
      const Instruction &made = program_.instructions.back();
      // A routine is found by its first label of that name.
      if (made.kind == Instruction::Kind::label) {
        program_.labels.emplace(made.routine, program_.instructions.size() - 1);
      }
      skip_clause_ends();
    }
    return std::move(program_);
  }

 private:
  class Nesting {
   public:
    explicit Nesting(Parser &parser) : parser_(parser) {
      if (++parser_.depth_ > max_nesting) {
        throw RexxError(11, parser_.peek().line,
                        "Nesting deeper than " + std::to_string(max_nesting) + " levels");
      }
    }
    ~Nesting() { --parser_.depth_; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

   private:
    Parser &parser_;
  };

  const Token &peek(std::size_t ahead = 0) const {
    return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
  }
  const Token &next() {
    const Token &token = peek();
    if (position_ + 1 < tokens_.size()) ++position_;
    return token;
  }
  bool at_clause_end() const {
    return peek().kind == TokenKind::end_of_clause || peek().kind == TokenKind::end_of_program;
  }
  void skip_clause_ends() {
    while (peek().kind == TokenKind::end_of_clause) next();
  }
  static bool is_op(const Token &token, std::string_view op) {
    return token.kind == TokenKind::op && token.text == op;
  }
  static bool is_keyword(const Token &token, std::string_view keyword) {
    if (token.kind != TokenKind::symbol || token.text.size() != keyword.size()) return false;
    return std::equal(keyword.begin(), keyword.end(), token.text.begin(), [](char k, char c) {
      return k == static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
  }
  static bool is_any_keyword(const Token &token, Keywords keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view k) { return is_keyword(token, k); });
  }
  // A token as an error detail shows it: a symbol in capitals, as REXX reads it.
  static std::string shown(const Token &token) {
    return token.kind == TokenKind::symbol ? upper_cased(token.text) : token.text;
  }
  // A keyword begins an instruction unless the clause is an assignment to that name.
  bool starts_keyword_instruction(std::string_view keyword) const {
    return is_keyword(peek(), keyword) && !is_op(peek(1), "=");
  }

  // Every simple symbol and stem gets one slot for the whole program.
  static std::size_t slot_of(const std::string &name, std::vector<std::string> &names,
                             std::map<std::string, std::size_t, std::less<>> &slots) {
    auto [found, added] = slots.emplace(name, names.size());
    if (added) names.push_back(name);
    return found->second;
  }

  SymbolRef symbol_ref(std::string_view text) {
    SymbolRef ref;
    const std::string upper = upper_cased(text);
    const auto dot = upper.find('.');
    if (std::isdigit(static_cast<unsigned char>(upper.front())) != 0 || upper.front() == '.') {
      ref.kind = SymbolRef::Kind::constant;
      ref.name = upper;
      return ref;
    }
    if (dot == std::string::npos) {
      ref.kind = SymbolRef::Kind::simple;
      ref.name = upper;
      ref.slot = slot_of(upper, program_.simple_names, simple_slots_);
      return ref;
    }
    ref.kind = dot + 1 == upper.size() ? SymbolRef::Kind::stem : SymbolRef::Kind::compound;
    ref.name = upper.substr(0, dot + 1);
    ref.slot = slot_of(ref.name, program_.stem_names, stem_slots_);
    if (ref.kind == SymbolRef::Kind::stem) return ref;
    std::string_view rest = std::string_view(upper).substr(dot + 1);
    for (;;) {
      const auto next_dot = rest.find('.');
      const std::string tail(rest.substr(0, next_dot));
      const bool constant = tail.empty() || std::isdigit(static_cast<unsigned char>(tail[0])) != 0;
      ref.tails.push_back(
          {constant, tail, constant ? 0 : slot_of(tail, program_.simple_names, simple_slots_)});
      if (next_dot == std::string_view::npos) break;
      rest.remove_prefix(next_dot + 1);
    }
    return ref;
  }

  [[noreturn]] void unexpected_in_expression() const {
    const Token &token = peek();
    if (is_op(token, ")") || is_op(token, ",")) {
      throw RexxError(37, token.line, "Unexpected \"" + token.text + "\"");
    }
    if (token.kind == TokenKind::op) {
      throw RexxError(35, token.line, "Invalid expression detected at \"" + token.text + "\"");
    }
    throw RexxError(35, token.line, "Invalid expression");
  }

  void expect_clause_end() {
    if (!at_clause_end()) unexpected_in_expression();
  }

  void expect_clause_end_after(const char *instruction) {
    if (!at_clause_end()) {
      throw RexxError(21, peek().line,
                      std::string("Data must not follow the ") + instruction +
                          " keyword; found \"" + peek().text + "\"");
    }
  }

  Instruction make(Instruction::Kind kind) const {
    Instruction made{};
    made.kind = kind;
    made.line = peek().line;
    return made;
  }

  using InstructionParser = Instruction (Parser::*)();
  struct KeywordInstruction {
    std::string_view keyword;
    InstructionParser parse;
  };
  static const KeywordInstruction keyword_instructions[14];

  Instruction instruction() {
    const Token &first = peek();
    if (first.kind == TokenKind::symbol && is_op(peek(1), "=")) return assignment();
    if (first.kind == TokenKind::symbol && is_op(peek(1), ":")) return label();
    if (first.kind == TokenKind::symbol) {
      for (const KeywordInstruction &row : keyword_instructions) {
        if (is_keyword(first, row.keyword)) return (this->*row.parse)();
      }
      const std::string keyword = upper_cased(first.text);
      if (keyword == "END") {
        throw RexxError(10, first.line, "END has no corresponding DO or SELECT");
      }
      if (keyword == "THEN" || keyword == "ELSE") {
        throw RexxError(8, first.line, keyword + " has no corresponding IF");
      }
      if (keyword == "WHEN" || keyword == "OTHERWISE") {
        throw RexxError(9, first.line, keyword + " has no corresponding SELECT");
      }
      for (std::string_view unsupported : unsupported_instructions) {
        if (keyword == unsupported) {
          throw RexxError(49, first.line, outside_subset("The " + keyword + " instruction"));
        }
      }
    }
    throw RexxError(49, first.line, outside_subset("A command to the environment"));
  }

  // Whether an expression reads the simple variable in slot, or calls a routine.
  static bool reads_or_calls(const Expression &expression, std::size_t slot) {
    if (expression.has_call) return true;
    if (expression.kind == Expression::Kind::symbol) {
      const SymbolRef &symbol = expression.symbol;
      if (symbol.kind == SymbolRef::Kind::simple) return symbol.slot == slot;
      return std::any_of(symbol.tails.begin(), symbol.tails.end(), [&](const SymbolRef::Tail &t) {
        return !t.is_constant && t.slot == slot;
      });
    }
    return std::any_of(
        expression.operands.begin(), expression.operands.end(),
        [&](const ExpressionPtr &operand) { return reads_or_calls(*operand, slot); });
  }

  static bool is_concatenation(const Expression &expression) {
    return expression.kind == Expression::Kind::binary &&
           (expression.op == Operator::concatenate || expression.op == Operator::abut ||
            expression.op == Operator::blank);
  }

  // "v = v || a || b": the leftmost operand of a chain of concatenations is v itself, and
  // nothing else in the chain reads v or calls a routine that might change it.
  static bool appends_to(const Expression &expression, const SymbolRef &target) {
    if (target.kind != SymbolRef::Kind::simple || !is_concatenation(expression)) return false;
    const Expression *chain = &expression;
    while (is_concatenation(*chain)) {
      if (reads_or_calls(*chain->operands[1], target.slot)) return false;
      chain = chain->operands[0].get();
    }
    return chain->kind == Expression::Kind::symbol &&
           chain->symbol.kind == SymbolRef::Kind::simple && chain->symbol.slot == target.slot;
  }

  Instruction assignment() {
    Instruction made = make(Instruction::Kind::assign);
    made.target = variable_name(next());
    next();  // "="
    if (!at_clause_end()) made.expression = expression({});
    expect_clause_end();
    made.appends_to_target = made.expression && appends_to(*made.expression, made.target);
    return made;
  }

  SymbolRef variable_name(const Token &token) {
    SymbolRef ref = symbol_ref(token.text);
    if (ref.kind == SymbolRef::Kind::constant) {
      throw RexxError(31, token.line,
                      "A value cannot be assigned to a number; found \"" + token.text + "\"");
    }
    return ref;
  }

  Instruction say() {
    Instruction made = make(Instruction::Kind::say);
    next();
    if (!at_clause_end()) made.expression = expression({});
    expect_clause_end();
    return made;
  }

  Instruction exit_instruction() { return with_optional_expression(Instruction::Kind::exit); }
  Instruction return_instruction() { return with_optional_expression(Instruction::Kind::return_); }

  Instruction with_optional_expression(Instruction::Kind kind) {
    Instruction made = make(kind);
    next();
    if (!at_clause_end()) made.expression = expression({});
    expect_clause_end();
    return made;
  }

  // Routines are found among the top-level instructions only: a label within a group would
  // start a routine in the middle of it.
  Instruction label() {
    Instruction made = make(Instruction::Kind::label);
    if (depth_ > 0)
      throw RexxError(49, made.line, outside_subset("A label within DO, IF or SELECT"));
    made.routine = upper_cased(next().text);
    next();  // ":"
    return made;
  }

  Instruction procedure() {
    Instruction made = make(Instruction::Kind::procedure);
    next();
    if (at_clause_end()) return made;
    if (!is_keyword(peek(), "EXPOSE")) {
      throw RexxError(25, peek().line,
                      "PROCEDURE must be followed by the keyword EXPOSE or nothing; found \"" +
                          shown(peek()) + "\"");
    }
    next();
    while (!at_clause_end()) {
      const bool list = is_op(peek(), "(");
      if (list) next();
      const Token &token = peek();
      if (token.kind != TokenKind::symbol) {
        throw RexxError(20, token.line, "Name required; found \"" + token.text + "\"");
      }
      SymbolRef name = variable_name(next());
      if (name.kind == SymbolRef::Kind::compound) {
        throw RexxError(49, token.line, outside_subset("Exposing a compound variable"));
      }
      if (list && !is_op(next(), ")")) {
        throw RexxError(46, token.line, "Missing \")\" in variable reference");
      }
      made.names.push_back(std::move(name));
      made.is_list.push_back(list);
    }
    if (made.names.empty()) throw RexxError(20, made.line, "EXPOSE requires a name");
    return made;
  }

  Instruction leave() { return loop_exit(Instruction::Kind::leave, "LEAVE"); }
  Instruction iterate() { return loop_exit(Instruction::Kind::iterate, "ITERATE"); }

  Instruction loop_exit(Instruction::Kind kind, const char *keyword) {
    Instruction made = make(kind);
    next();
    if (!at_clause_end()) {
      if (peek().kind != TokenKind::symbol) {
        throw RexxError(
            20, peek().line,
            std::string("Symbol expected after ") + keyword + "; found \"" + peek().text + "\"");
      }
      made.control = upper_cased(peek().text);
      variable_name(next());
      expect_clause_end_after(keyword);
    }
    return made;
  }

  Instruction parse_instruction() {
    Instruction made = make(Instruction::Kind::parse);
    next();
    if (is_keyword(peek(), "UPPER")) {
      made.upper = true;
      next();
    }
    const Token &source = peek();
    if (is_keyword(source, "ARG")) {
      made.source = Instruction::Source::arg;
      next();
    } else if (is_keyword(source, "VAR")) {
      made.source = Instruction::Source::var;
      next();
      if (peek().kind != TokenKind::symbol) {
        throw RexxError(20, peek().line, "Name required; found \"" + peek().text + "\"");
      }
      made.target = variable_name(next());
    } else if (is_keyword(source, "VALUE")) {
      made.source = Instruction::Source::value;
      next();
      made.expression = expression({"WITH"});
      if (!is_keyword(peek(), "WITH")) {
        throw RexxError(38, peek().line, "PARSE VALUE instruction requires WITH keyword");
      }
      next();
    } else if (is_any_keyword(source, {"PULL", "LINEIN", "SOURCE", "VERSION"})) {
      throw RexxError(49, source.line, outside_subset("PARSE " + upper_cased(source.text)));
    } else {
      throw RexxError(25, source.line,
                      "PARSE must be followed by one of the keywords ARG, LINEIN, PULL, SOURCE, "
                      "VALUE, VAR, or VERSION; found \"" +
                          shown(source) + "\"");
    }
    made.templates = templates();
    return made;
  }

  // ARG is PARSE UPPER ARG.
  Instruction arg_instruction() {
    Instruction made = make(Instruction::Kind::parse);
    next();
    made.upper = true;
    made.templates = templates();
    return made;
  }

  std::vector<Template> templates() {
    std::vector<Template> made(1);
    while (!at_clause_end()) {
      const Token &token = peek();
      if (is_op(token, ",")) {
        next();
        made.emplace_back();
        continue;
      }
      TemplateItem item{};
      item.line = token.line;
      if (token.kind == TokenKind::string) {
        item.kind = TemplateItem::Kind::literal;
        item.text = next().text;
      } else if (token.kind == TokenKind::symbol) {
        const SymbolRef symbol = symbol_ref(token.text);
        if (symbol.kind != SymbolRef::Kind::constant) {
          item.kind = TemplateItem::Kind::target;
          item.symbol = symbol;
        } else if (symbol.name == ".") {
          item.kind = TemplateItem::Kind::target;
          item.placeholder = true;
        } else {
          item.kind = TemplateItem::Kind::absolute;
          item.position = template_number(token);
        }
        next();
      } else if (is_op(token, "(")) {
        item.kind = TemplateItem::Kind::literal;
        item.from_variable = true;
        item.symbol = pattern_variable();
      } else if (is_op(token, "=") || is_op(token, "+") || is_op(token, "-")) {
        item.kind = is_op(token, "=")   ? TemplateItem::Kind::absolute
                    : is_op(token, "+") ? TemplateItem::Kind::forward
                                        : TemplateItem::Kind::backward;
        next();
        if (is_op(peek(), "(")) {
          item.from_variable = true;
          item.symbol = pattern_variable();
        } else if (peek().kind == TokenKind::symbol) {
          item.position = template_number(next());
        } else {
          invalid_template(peek());
        }
      } else {
        invalid_template(token);
      }
      made.back().push_back(std::move(item));
    }
    return made;
  }

  [[noreturn]] static void invalid_template(const Token &token) {
    throw RexxError(38, token.line, "Invalid parsing template detected at \"" + token.text + "\"");
  }

  long long template_number(const Token &token) {
    const auto number = whole_value(token.text);
    if (!number || *number < 0) invalid_template(token);
    return *number;
  }

  // "(name)" in a template.
  SymbolRef pattern_variable() {
    next();  // "("
    const Token &token = peek();
    if (token.kind != TokenKind::symbol) invalid_template(token);
    SymbolRef symbol = symbol_ref(next().text);
    if (symbol.kind == SymbolRef::Kind::constant || !is_op(peek(), ")")) invalid_template(token);
    next();
    return symbol;
  }

  Instruction select() {
    Instruction made = make(Instruction::Kind::select);
    next();
    expect_clause_end_after("SELECT");
    Nesting nesting(*this);
    skip_clause_ends();
    const std::string on_line = "SELECT on line " + std::to_string(made.line);
    if (!is_keyword(peek(), "WHEN")) {
      unfinished_select(made.line);
      throw RexxError(7, peek().line, on_line + " requires WHEN; found \"" + shown(peek()) + "\"");
    }
    while (is_keyword(peek(), "WHEN")) {
      made.whens.push_back(condition_then("WHEN"));
      skip_clause_ends();
    }
    if (is_keyword(peek(), "OTHERWISE")) {
      next();
      made.has_otherwise = true;
      skip_clause_ends();
      while (!starts_keyword_instruction("END")) {
        unfinished_select(made.line);
        made.body.push_back(instruction());
        skip_clause_ends();
      }
    }
    unfinished_select(made.line);
    if (!starts_keyword_instruction("END")) {
      throw RexxError(
          7, peek().line,
          on_line + " requires WHEN, OTHERWISE, or END; found \"" + shown(peek()) + "\"");
    }
    made.end_line = next().line;  // END
    if (peek().kind == TokenKind::symbol) {
      throw RexxError(10, peek().line,
                      "END corresponding to SELECT on line " + std::to_string(made.line) +
                          " must not have a symbol following; found \"" + upper_cased(peek().text) +
                          "\"");
    }
    expect_clause_end_after("END");
    return made;
  }

  void unfinished_select(int select_line) const {
    if (peek().kind == TokenKind::end_of_program) {
      throw RexxError(
          14, select_line,
          "SELECT instruction on line " + std::to_string(select_line) + " requires a matching END");
    }
  }

  Instruction nop() {
    Instruction made = make(Instruction::Kind::nop);
    next();
    expect_clause_end_after("NOP");
    return made;
  }

  Instruction drop() {
    Instruction made = make(Instruction::Kind::drop);
    next();
    while (!at_clause_end()) {
      const Token &token = peek();
      if (is_op(token, "(")) throw RexxError(49, token.line, outside_subset("DROP (list)"));
      if (token.kind != TokenKind::symbol) {
        throw RexxError(20, token.line, "Name required; found \"" + token.text + "\"");
      }
      made.names.push_back(variable_name(next()));
    }
    if (made.names.empty()) throw RexxError(20, made.line, "DROP requires a name");
    return made;
  }

  // A call has as many arguments as the position of the last one present: f('x',) passes
  // one, f(,) none.
  static void drop_trailing_omitted(std::vector<ExpressionPtr> &arguments) {
    while (!arguments.empty() && !arguments.back()) arguments.pop_back();
  }

  Instruction call() {
    Instruction made = make(Instruction::Kind::call);
    next();
    const Token &name = peek();
    if (name.kind != TokenKind::symbol && name.kind != TokenKind::string) {
      throw RexxError(19, name.line, "String or symbol expected after CALL");
    }
    if (is_any_keyword(name, {"ON", "OFF"})) {
      throw RexxError(49, name.line, outside_subset("CALL ON and CALL OFF"));
    }
    made.routine = name.kind == TokenKind::string ? name.text : upper_cased(name.text);
    made.quoted = name.kind == TokenKind::string;
    next();
    if (!at_clause_end()) {
      for (;;) {
        if (is_op(peek(), ",") || at_clause_end()) {
          made.arguments.push_back(nullptr);
        } else {
          made.arguments.push_back(expression({}));
        }
        if (!is_op(peek(), ",")) break;
        next();
      }
      drop_trailing_omitted(made.arguments);
    }
    expect_clause_end();
    return made;
  }

  Instruction do_group() {
    Instruction made = make(Instruction::Kind::do_block);
    next();
    std::string control;
    const Keywords conditions = {"WHILE", "UNTIL"};
    if (at_clause_end()) {
      made.loop = Instruction::Loop::once;
    } else if (peek().kind == TokenKind::symbol && is_op(peek(1), "=")) {
      made.loop = Instruction::Loop::controlled;
      control = upper_cased(peek().text);
      made.control = control;
      made.target = variable_name(next());
      next();  // "="
      controlled_loop(made);
    } else if (is_keyword(peek(), "FOREVER")) {
      made.loop = Instruction::Loop::forever;
      next();
    } else if (is_any_keyword(peek(), conditions)) {
      made.loop = Instruction::Loop::forever;
    } else {
      made.loop = Instruction::Loop::repeat;
      made.expression = expression(conditions);
    }
    if (is_any_keyword(peek(), conditions)) {
      const Token &keyword = next();
      made.until = is_keyword(keyword, "UNTIL");
      made.condition = expression({});
      if (!made.condition) {
        throw RexxError(35, keyword.line, "Expression expected after " + upper_cased(keyword.text));
      }
    }
    if (!at_clause_end()) {
      throw RexxError(27, peek().line, "Invalid data \"" + peek().text + "\" in DO");
    }
    {
      Nesting nesting(*this);
      made.body = group_body(made.line);
    }
    end_of_group(made.line, control);
    return made;
  }

  void controlled_loop(Instruction &made) {
    const Keywords ends = {"TO", "BY", "FOR", "WHILE", "UNTIL"};
    made.expression = expression(ends);
    if (!made.expression) throw RexxError(35, made.line, "Expression expected after \"=\"");
    struct Part {
      std::string_view keyword;
      Instruction::LoopPart part;
      ExpressionPtr Instruction::*expression;
    };
    static constexpr Part parts[] = {{"TO", Instruction::LoopPart::to, &Instruction::to},
                                     {"BY", Instruction::LoopPart::by, &Instruction::by},
                                     {"FOR", Instruction::LoopPart::for_, &Instruction::for_count}};
    while (!at_clause_end() && !is_any_keyword(peek(), {"WHILE", "UNTIL"})) {
      const Token &keyword = peek();
      const auto row = std::find_if(std::begin(parts), std::end(parts),
                                    [&](const Part &p) { return is_keyword(keyword, p.keyword); });
      if (row == std::end(parts)) {
        throw RexxError(27, keyword.line, "Invalid data \"" + keyword.text + "\" in DO");
      }
      ExpressionPtr &slot = made.*(row->expression);
      if (slot) {
        throw RexxError(27, keyword.line,
                        std::string(row->keyword) + " must not appear twice in a DO");
      }
      next();
      made.order.push_back(row->part);
      slot = expression(ends);
      if (!slot) {
        throw RexxError(35, keyword.line, "Expression expected after " + std::string(row->keyword));
      }
    }
  }

  Block group_body(int do_line) {
    Block body;
    skip_clause_ends();
    while (!starts_keyword_instruction("END")) {
      if (peek().kind == TokenKind::end_of_program) {
        throw RexxError(
            14, do_line,
            "DO instruction on line " + std::to_string(do_line) + " requires a matching END");
      }
      body.push_back(instruction());
      skip_clause_ends();
    }
    return body;
  }

  void end_of_group(int do_line, const std::string &control) {
    next();  // END
    if (peek().kind == TokenKind::symbol) {
      const std::string name = upper_cased(next().text);
      if (name != control) {
        throw RexxError(10, peek().line,
                        "END corresponding to DO on line " + std::to_string(do_line) +
                            " must be followed by its control variable or nothing; found \"" +
                            name + "\"");
      }
    }
    expect_clause_end_after("END");
  }

  // "IF expr THEN instruction" or "WHEN expr THEN instruction"; THEN may follow a clause end.
  Instruction condition_then(const char *keyword) {
    Instruction made = make(Instruction::Kind::if_then);
    next();
    made.expression = expression({"THEN"});
    if (!made.expression) {
      throw RexxError(35, made.line, std::string("Expression expected after ") + keyword);
    }
    skip_clause_ends();
    if (!is_keyword(peek(), "THEN")) {
      throw RexxError(18, peek().line,
                      std::string("THEN expected after the ") + keyword + " expression");
    }
    next();
    made.then_branch = std::make_unique<Instruction>(branch("THEN"));
    return made;
  }

  Instruction if_then() {
    Instruction made = condition_then("IF");
    const std::size_t after_then = position_;
    skip_clause_ends();
    if (is_keyword(peek(), "ELSE")) {
      next();
      made.else_branch = std::make_unique<Instruction>(branch("ELSE"));
    } else {
      position_ = after_then;
    }
    return made;
  }

  Instruction branch(const char *keyword) {
    Nesting nesting(*this);
    skip_clause_ends();
    if (peek().kind == TokenKind::end_of_program || starts_keyword_instruction("END") ||
        is_keyword(peek(), "ELSE")) {
      throw RexxError(14, peek().line, std::string(keyword) + " requires a following instruction");
    }
    return instruction();
  }

  // Expressions. ends are keywords that end this expression.
  ExpressionPtr expression(Keywords ends) {
    if (at_expression_end(ends)) return nullptr;
    operators_ = 0;
    ExpressionPtr result = binary_expression(1, ends);
    if (!at_expression_end(ends)) unexpected_in_expression();
    return result;
  }

  bool at_expression_end(Keywords ends) const {
    return at_clause_end() || is_op(peek(), ",") || is_op(peek(), ")") ||
           is_any_keyword(peek(), ends);
  }

  bool starts_term(Keywords ends) const {
    const Token &token = peek();
    if (token.kind == TokenKind::string) return true;
    if (token.kind == TokenKind::symbol) return !is_any_keyword(token, ends);
    return is_op(token, "(");
  }

  // The binary operator at the current token, if any: a written one, or the concatenation
  // that a term directly following another stands for.
  std::optional<Operator> binary_operator(Keywords ends) const {
    const Token &token = peek();
    if (token.kind == TokenKind::op && token.text != "(") {
      for (const OperatorInfo &row : operator_table) {
        if (row.op == first_prefix) break;
        if (!row.spelling.empty() && row.spelling != " " && row.spelling == token.text) {
          return row.op;
        }
      }
      return std::nullopt;
    }
    if (starts_term(ends)) return token.blank_before ? Operator::blank : Operator::abut;
    return std::nullopt;
  }

  // Each operator is counted as it is met, before its operands are parsed.
  void count_operator(int line) {
    if (++operators_ > max_operators) {
      throw RexxError(11, line,
                      "Expression with more than " + std::to_string(max_operators) + " operators");
    }
  }

  ExpressionPtr binary(Operator op, ExpressionPtr left, ExpressionPtr right, int line) {
    auto made = std::make_unique<Expression>();
    made->kind = Expression::Kind::binary;
    made->line = line;
    made->op = op;
    made->has_call = left->has_call || right->has_call;
    made->operands.push_back(std::move(left));
    made->operands.push_back(std::move(right));
    return made;
  }

  // Precedence climbing: operators binding at least as tightly as min_precedence, all of
  // them left-associative.
  ExpressionPtr binary_expression(int min_precedence, Keywords ends) {
    ExpressionPtr left = prefix_expression(ends);
    for (;;) {
      const std::optional<Operator> op = binary_operator(ends);
      if (!op) return left;
      const OperatorInfo &row = info(*op);
      if (row.precedence < min_precedence) return left;
      const int line = peek().line;
      count_operator(line);
      if (*op != Operator::abut && *op != Operator::blank) next();
      ExpressionPtr right = binary_expression(row.precedence + 1, ends);
      left = binary(*op, std::move(left), std::move(right), line);
    }
  }

  ExpressionPtr prefix_expression(Keywords ends) {
    const Token &token = peek();
    const Operator prefixes[] = {Operator::not_, Operator::minus, Operator::plus};
    for (Operator op : prefixes) {
      if (!is_op(token, info(op).spelling)) continue;
      auto made = std::make_unique<Expression>();
      made->kind = Expression::Kind::prefix;
      made->line = token.line;
      made->op = op;
      count_operator(token.line);
      next();
      made->operands.push_back(prefix_expression(ends));
      made->has_call = made->operands.back()->has_call;
      return made;
    }
    return term(ends);
  }

  ExpressionPtr term(Keywords ends) {
    const Token &token = peek();
    auto made = std::make_unique<Expression>();
    made->line = token.line;
    if (token.kind == TokenKind::string || token.kind == TokenKind::symbol) {
      if (token.kind == TokenKind::symbol && is_any_keyword(token, ends)) {
        unexpected_in_expression();
      }
      const bool is_string = token.kind == TokenKind::string;
      const std::string text = next().text;
      if (is_op(peek(), "(") && !peek().blank_before) {
        made->kind = Expression::Kind::call;
        made->has_call = true;
        made->text = is_string ? text : upper_cased(text);
        made->quoted = is_string;
        next();
        Nesting nesting(*this);
        arguments(*made);
      } else if (is_string) {
        made->kind = Expression::Kind::literal;
        made->text = text;
        made->whole = whole_value(made->text);
      } else {
        made->kind = Expression::Kind::symbol;
        made->symbol = symbol_ref(text);
        if (made->symbol.kind == SymbolRef::Kind::constant) {
          made->whole = whole_value(made->symbol.name);
        }
      }
      return made;
    }
    if (is_op(token, "(")) {
      const int line = token.line;
      Nesting nesting(*this);
      next();
      ExpressionPtr inner = is_op(peek(), ")") ? nullptr : binary_expression(1, {});
      if (!inner) throw RexxError(35, line, "Expression expected inside parentheses");
      if (!is_op(peek(), ")")) {
        if (at_clause_end()) throw RexxError(36, line, "Unmatched \"(\" in expression");
        unexpected_in_expression();
      }
      next();
      return inner;
    }
    unexpected_in_expression();
  }

  void arguments(Expression &call) {
    const int line = call.line;
    if (is_op(peek(), ")")) {
      next();
      return;
    }
    for (;;) {
      if (is_op(peek(), ",") || is_op(peek(), ")")) {
        call.operands.push_back(nullptr);
      } else if (at_clause_end()) {
        throw RexxError(36, line, "Unmatched \"(\" in expression");
      } else {
        call.operands.push_back(binary_expression(1, {}));
      }
      if (is_op(peek(), ",")) {
        next();
        continue;
      }
      if (is_op(peek(), ")")) {
        next();
        drop_trailing_omitted(call.operands);
        return;
      }
      if (at_clause_end()) throw RexxError(36, line, "Unmatched \"(\" in expression");
      unexpected_in_expression();
    }
  }

  std::vector<Token> tokens_;
  std::size_t position_ = 0;
  int depth_ = 0;
  int operators_ = 0;  // in the expression being parsed
  Program program_;
  std::map<std::string, std::size_t, std::less<>> simple_slots_;
  std::map<std::string, std::size_t, std::less<>> stem_slots_;
};

const Parser::KeywordInstruction Parser::keyword_instructions[] = {
    {"SAY", &Parser::say},
    {"CALL", &Parser::call},
    {"DO", &Parser::do_group},
    {"IF", &Parser::if_then},
    {"EXIT", &Parser::exit_instruction},
    {"NOP", &Parser::nop},
    {"DROP", &Parser::drop},
    {"RETURN", &Parser::return_instruction},
    {"PROCEDURE", &Parser::procedure},
    {"PARSE", &Parser::parse_instruction},
    {"ARG", &Parser::arg_instruction},
    {"LEAVE", &Parser::leave},
    {"ITERATE", &Parser::iterate},
    {"SELECT", &Parser::select},
};

}  // namespace

Program parse(std::string_view source, const Limits &limits) {
  if (source.size() > limits.program_bytes) {
    throw RexxError(5, 0,
                    "A program of " + std::to_string(source.size()) +
                        " bytes is longer than the limit of " +
                        std::to_string(limits.program_bytes));
  }
  std::vector<Token> tokens = tokenize(source);
  for (const Token &token : tokens) {
    if (token.kind == TokenKind::string && token.text.size() > limits.string_length) {
      throw RexxError(5, token.line,
                      "A string of " + std::to_string(token.text.size()) +
                          " characters is longer than the limit of " +
                          std::to_string(limits.string_length));
    }
  }
  return Parser(std::move(tokens)).run();
}

}  // namespace ombrix::rexx
