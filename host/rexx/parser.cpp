// A recursive-descent parser over the tokens, emitting clauses in order and filling in the
// jumps of IF, SELECT and DO once their ends are known; one precedence-climbing loop parses
// every binary operator. Keywords are recognised only where the syntax can take them.
#include "parser.hpp"

#include <algorithm>
#include <initializer_list>

#include "builtins.hpp"
#include "error.hpp"
#include "lexer.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Runs at compile time. Row i must carry the Operator whose value is i, so a row moved out of its
// place stops the build instead of giving one operator the precedence of another.
constexpr bool operator_table_is_in_order() {
  for (std::size_t i = 0; i < std::size(operator_table); ++i) {
    if (static_cast<std::size_t>(operator_table[i].op) != i) return false;
  }
  return true;
}
static_assert(operator_table_is_in_order(), "operator_table is indexed by Operator");
// This compares counts, not order, and holds only while WITH is the last enumerator of Keyword. A
// keyword added after WITH has to be named here in its place.
static_assert(std::size(keyword_spellings) == static_cast<std::size_t>(Keyword::WITH) + 1,
              "keyword_spellings is indexed by Keyword");

// The reserved symbols a program may name (section 6.2.3.1).
constexpr std::string_view reserved_symbols[] = {".MN", ".RESULT", ".RC", ".RS", ".SIGL"};

// A set of keywords that end an expression where the syntax allows them after it.
using Stops = std::initializer_list<Keyword>;

// Only a symbol can stop an expression: in "if a 'then' then", the quoted word is an operand and
// the bare one ends the condition.
bool stops_at(const Token &token, Stops stops) {
  return token.kind == TokenKind::symbol && token.keyword != Keyword::none &&
         std::find(stops.begin(), stops.end(), token.keyword) != stops.end();
}

// The tokens that let binary_operator() infer a concatenation. Prefix operators are left out on
// purpose: in "a -b" the minus is read as a subtraction, not as a second operand.
bool is_operand_start(const Token &token) {
  return token.kind == TokenKind::symbol || token.kind == TokenKind::string ||
         token.kind == TokenKind::left_paren;
}

class Parser {
 public:
  // The whole source is tokenized before any parsing, and tokens_ is not changed afterwards, so
  // the many Token references held across calls of next() stay valid. The program, chunk and
  // limits are held by reference and must outlive the parser. The token list must not be empty,
  // since peek() falls back on its last entry.
  Parser(Program &program, Chunk &chunk, std::string_view source, const Limits &limits)
      : program_(program), chunk_(chunk), limits_(limits) {
    LexResult lexed = tokenize(source, limits.string_length);
    tokens_ = std::move(lexed.tokens);
    chunk_.line_starts = std::move(lexed.line_starts);
  }

  // Instructions do not take the semicolon that ends them. skip_null_clauses() takes it on the
  // next round, together with empty clauses and labels.
  void program() {
    skip_null_clauses();
    while (peek().kind != TokenKind::end) {
      if (at_keyword(Keyword::END)) fail_at(peek(), 10, 1, {});
      instruction();
      skip_null_clauses();
    }
  }

  // Calls made before the label they name was parsed are resolved at the end.
  void resolve_calls() {
    // The stored pointers lead into chunk_.calls, so that container must not move its elements
    // while the parse adds more. Run this after program(), when every label of the text is in the
    // table.
    for (CallSite *site : unresolved_) resolve(*site);
  }

 private:
  // ---- tokens -----------------------------------------------------------------------

  const Token &peek(std::size_t ahead = 0) const {
    // Looking beyond the list gives its last token: with 5 tokens and position_ at 3, peek(4)
    // reads tokens_[4]. Lookahead therefore needs no bounds check of its own.
    return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
  }
  // The position stops at the last token, so taking the end token again gives it again. The
  // reference returned stays good after the position moves on.
  const Token &next() {
    const Token &token = peek();
    if (position_ + 1 < tokens_.size()) ++position_;
    return token;
  }
  bool at_clause_end() const {
    return peek().kind == TokenKind::semicolon || peek().kind == TokenKind::end;
  }
  // A quoted word never matches, because only symbols are looked at.
  bool at_keyword(Keyword keyword) const {
    return peek().kind == TokenKind::symbol && peek().keyword == keyword;
  }
  bool at_op(Operator op) const { return peek().kind == TokenKind::op && peek().op == op; }

  // A token as a message shows it: its source text, or "end-of-line" for an implied end.
  std::string shown(const Token &token) const {
    if (token.kind == TokenKind::end || (token.kind == TokenKind::semicolon && token.implied)) {
      return "end-of-line";
    }
    return std::string(chunk_.source).substr(token.begin, token.end - token.begin);
  }

  // Since this never returns, the code after a failed check may rely on the check having held. The
  // line is set by hand because RexxError is built from the code, subcode and inserts alone.
  [[noreturn]] void fail(int line, int code, int subcode, std::vector<std::string> inserts) {
    RexxError error(code, subcode, std::move(inserts));
    error.line = line;
    error.in_interpret = chunk_.interpreted;
    throw error;
  }
  [[noreturn]] void fail_at(const Token &token, int code, int subcode,
                            std::vector<std::string> inserts) {
    fail(token.line, code, subcode, std::move(inserts));
  }

  // Checks for the end but does not consume it, so finish() can still take the previous token as
  // the clause's last one.
  void expect_clause_end() {
    if (!at_clause_end()) fail_at(peek(), 21, 1, {shown(peek())});
  }

  // Null clauses, and the labels among them.
  void skip_null_clauses() {
    // Labels are handled here and not in instruction(), so they may stand wherever null clauses
    // are skipped: between instructions, before THEN, and after THEN or ELSE. A label never counts
    // as the one instruction that a branch needs.
    for (;;) {
      if (peek().kind == TokenKind::semicolon) {
        next();
      } else if (is_label_start()) {
        label();
      } else {
        return;
      }
    }
  }

  bool is_label_start() const {
    return (peek().kind == TokenKind::symbol || peek().kind == TokenKind::string) &&
           peek(1).kind == TokenKind::colon;
  }

  // ---- clauses ----------------------------------------------------------------------

  std::uint32_t here() const { return static_cast<std::uint32_t>(chunk_.clauses.size()); }

  // A clause that starts at token first; its end is set by finish().
  std::uint32_t emit(ClauseKind kind, const Token &first) {
    // Callers keep the index that is returned rather than a reference, because a later push_back
    // may move the clauses. Until finish() runs, the clause covers its first token only.
    Clause clause{kind};
    clause.line = first.line;
    clause.begin = first.begin;
    clause.end = first.end;
    chunk_.clauses.push_back(clause);
    // The parsed form is held to the size of the text it comes from.
    if (chunk_.clauses.size() > limits_.program_bytes) limit_passed(Limit::program_bytes, limits_);
    return here() - 1;
  }
  // The end of a clause: where its last token ends.
  void finish(std::uint32_t index) {
    // Call this after the clause's last token is taken and before its semicolon is. For "say x ;"
    // with SAY at 0 to 3 and X at 4 to 5, the end becomes 5. A group's head is finished before its
    // body is parsed, so it does not cover the body.
    if (position_ > 0)
      chunk_.clauses[index].end = std::max(chunk_.clauses[index].begin, tokens_[position_ - 1].end);
  }
  // A step of the list that is no clause of the program: not traced, not counted.
  std::uint32_t emit_step(ClauseKind kind) {
    // A step borrows the line of the clause before it, or 1 in an empty list. The limit on clauses
    // is not tested here: each step comes along with at least one clause made by emit().
    Clause clause{kind};
    clause.line = chunk_.clauses.empty() ? 1 : chunk_.clauses.back().line;
    chunk_.clauses.push_back(clause);
    return here() - 1;
  }
  Clause &clause(std::uint32_t index) { return chunk_.clauses[index]; }
  // Details are made on first request, so a plain clause costs no more than a null pointer. Later
  // calls for the same clause give the same object. Callers hold references into it while parsing
  // expressions, so chunk_.details must keep its elements in place.
  ClauseDetails &details(std::uint32_t index) {
    Clause &c = clause(index);
    if (c.details == nullptr) c.details = &chunk_.details.emplace_back();
    return *c.details;
  }

  // An interpreted text may define no labels (Error 47.1), so the table is complete once the main
  // program is parsed. The flag stored with the label says that it stands inside a DO, IF or
  // SELECT. resolve() passes it on to the call as trace_only_label.
  void label() {
    const Token &name = next();
    if (chunk_.interpreted) fail_at(name, 47, 1, {name.text});
    // Its name is the labels table's: a clause's details would take hundreds of bytes for
    // each of the two characters of "a:", in a program that is nothing else.
    const std::uint32_t index = emit(ClauseKind::label, name);
    next();  // ":"
    finish(index);
    // The first label of a name is the one calls and SIGNAL reach.
    program_.labels.emplace(name.text, Label{index, group_depth_ > 0});
  }

  // One instruction: a group, or a single instruction and its clause end.
  void instruction() {
    // The assignment test comes first, so that a keyword can still serve as a variable: "say = 3"
    // assigns to SAY, while "say 3" is the SAY instruction.
    const Token &first = peek();
    if (first.kind == TokenKind::symbol && peek(1).kind == TokenKind::op &&
        peek(1).op == Operator::equal && peek(1).text == "=") {
      assignment();
    } else if (first.kind == TokenKind::symbol && first.keyword != Keyword::none) {
      keyword_instruction(first);
    } else {
      command();
    }
  }

  // The keyword is still the current token here, and each handler takes it itself.
  void keyword_instruction(const Token &first) {
    switch (first.keyword) {
      case Keyword::ADDRESS:
        return address();
      case Keyword::ARG:
        // ARG is PARSE UPPER ARG in short form, and PULL below is PARSE UPPER PULL. parse() gets
        // the upper flag and the source ready made and goes straight to the template.
        return parse(first, true, ParseSource::arg);
      case Keyword::CALL:
        return call();
      case Keyword::DO:
        return do_group();
      case Keyword::DROP:
        return names(ClauseKind::drop);
      case Keyword::EXIT:
        return optional_expression(ClauseKind::exit);
      case Keyword::IF:
        return if_group();
      case Keyword::INTERPRET:
        return required_expression(ClauseKind::interpret);
      case Keyword::ITERATE:
        return leave_or_iterate(ClauseKind::iterate);
      case Keyword::LEAVE:
        return leave_or_iterate(ClauseKind::leave);
      case Keyword::NOP: {
        const std::uint32_t index = emit(ClauseKind::nop, next());
        expect_clause_end();
        return finish(index);
      }
      case Keyword::NUMERIC:
        return numeric();
      case Keyword::OPTIONS:
        return required_expression(ClauseKind::options);
      case Keyword::PARSE:
        return parse(first, false, ParseSource::arg);
      case Keyword::PROCEDURE:
        return procedure();
      case Keyword::PULL:
        return parse(first, true, ParseSource::pull);
      case Keyword::PUSH:
        return optional_expression(ClauseKind::push);
      case Keyword::QUEUE:
        return optional_expression(ClauseKind::queue);
      case Keyword::RETURN:
        return optional_expression(ClauseKind::return_);
      case Keyword::SAY:
        return optional_expression(ClauseKind::say);
      case Keyword::SELECT:
        return select_group();
      case Keyword::SIGNAL:
        return signal();
      case Keyword::TRACE:
        return trace();
      // THEN, ELSE, WHEN and OTHERWISE are taken by if_group(), branch() and select_group() where
      // they belong, so one that begins an instruction is out of place.
      case Keyword::THEN:
        fail_at(first, 8, 1, {});
      case Keyword::ELSE:
        fail_at(first, 8, 2, {});
      case Keyword::WHEN:
        fail_at(first, 9, 1, {});
      case Keyword::OTHERWISE:
        fail_at(first, 9, 2, {});
      case Keyword::END:
        fail_at(first, 10, 1, {});
      // Other keywords, such as TO or WITH, mean something only inside an instruction. At the
      // start of a clause they are ordinary symbols of a command.
      default:
        return command();
    }
  }

  void assignment() {
    const Token &name = next();
    const std::uint32_t index = emit(ClauseKind::assign, name);
    // This reference is held while the expression is parsed. That works because expressions add
    // symbols, calls and nodes to the chunk but never a clause.
    Clause &made = clause(index);
    made.target = target_symbol(name);
    next();  // "="
    // With nothing after "=", the expression stays null and the assignment is still accepted.
    if (!at_clause_end()) made.expr = expression({});
    expect_clause_end();
    finish(index);
    // Marks an assignment that only adds to the end of its own target, as in "v = v || x". It can
    // be decided only now, when both the target and the whole expression are known.
    clause(index).appends =
        clause(index).expr != nullptr && appends_to(*clause(index).expr, *clause(index).target);
  }

  void command() {
    // The first token is looked at and not taken, because it is already part of the command's
    // expression.
    const std::uint32_t index = emit(ClauseKind::command, peek());
    clause(index).expr = expression({});
    expect_clause_end();
    finish(index);
  }

  void optional_expression(ClauseKind kind) {
    const std::uint32_t index = emit(kind, next());
    // A null expression records that none was written, which is different from one that gives an
    // empty string.
    if (!at_clause_end()) clause(index).expr = expression({});
    expect_clause_end();
    finish(index);
  }

  void required_expression(ClauseKind kind) {
    const std::uint32_t index = emit(kind, next());
    if (at_clause_end()) fail_at(peek(), 35, 1, {shown(peek())});
    clause(index).expr = expression({});
    expect_clause_end();
    finish(index);
  }

  // A name of DROP, EXPOSE or PARSE VAR: a variable symbol.
  const Symbol *variable_symbol(const Token &token) {
    // A constant symbol, such as 12 or one that begins with a period, cannot be a variable here
    // and gives Error 20.1.
    if (token.kind != TokenKind::symbol || token.constant) fail_at(token, 20, 1, {shown(token)});
    return symbol(token);
  }

  // DROP's and EXPOSE's names: variables, and "(variable)", whose value names more.
  void name_list(std::vector<NameItem> &items) {
    // Names are taken up to the end of the clause, so callers need no expect_clause_end()
    // afterwards. An empty list is refused below, which makes a bare DROP or EXPOSE an error.
    while (!at_clause_end()) {
      if (peek().kind == TokenKind::left_paren) {
        next();
        const Symbol *name = variable_symbol(next());
        if (peek().kind != TokenKind::right_paren) fail_at(peek(), 46, 1, {shown(peek())});
        next();
        items.push_back({name, true});
      } else {
        items.push_back({variable_symbol(next()), false});
      }
    }
    if (items.empty()) fail_at(peek(), 20, 1, {shown(peek())});
  }

  void names(ClauseKind kind) {
    const std::uint32_t index = emit(kind, next());
    name_list(details(index).names);
    finish(index);
  }

  void procedure() {
    const std::uint32_t index = emit(ClauseKind::procedure, next());
    // A bare PROCEDURE gets no details at all. They are made only when EXPOSE brings a list of
    // names.
    if (!at_clause_end()) {
      if (!at_keyword(Keyword::EXPOSE)) fail_at(peek(), 25, 17, {shown(peek())});
      next();
      name_list(details(index).names);
    }
    finish(index);
  }

  // The jump target is the innermost open repetitive loop, or the innermost one whose control
  // variable is named. A simple DO is never put in loops_, so LEAVE inside one acts on the loop
  // around it. The name is compared in the token's form, and its source spelling is kept apart for
  // the message.
  void leave_or_iterate(ClauseKind kind) {
    const Token &keyword = next();
    const std::uint32_t index = emit(kind, keyword);
    const bool leaving = kind == ClauseKind::leave;
    std::string name;
    std::string spelled;
    if (!at_clause_end()) {
      const Token &token = next();
      if (token.kind != TokenKind::symbol || token.constant) fail_at(token, 20, 2, {shown(token)});
      name = token.text;
      spelled = shown(token);
      expect_clause_end();
    }
    if (loops_.empty()) fail_at(keyword, 28, leaving ? 1 : 2, {});
    auto loop = loops_.rbegin();
    if (!name.empty()) {
      // Reverse iterators search from the innermost loop outwards, so with two open loops that
      // both use I, "leave i" means the inner one.
      loop = std::find_if(loops_.rbegin(), loops_.rend(),
                          [&](const OpenLoop &open) { return open.control == name; });
      if (loop == loops_.rend()) fail_at(keyword, 28, leaving ? 3 : 4, {spelled});
    }
    clause(index).loop = loop->clause;
    finish(index);
  }

  void numeric() {
    const Token &keyword = next();
    const Token &what = peek();
    // The kind is settled before emit(), since the clause must be made with it. The second word is
    // then taken after the clause exists.
    ClauseKind kind;
    if (what.kind == TokenKind::symbol && what.keyword == Keyword::DIGITS) {
      kind = ClauseKind::numeric_digits;
    } else if (what.kind == TokenKind::symbol && what.keyword == Keyword::FUZZ) {
      kind = ClauseKind::numeric_fuzz;
    } else if (what.kind == TokenKind::symbol && what.keyword == Keyword::FORM) {
      kind = ClauseKind::numeric_form;
    } else {
      fail_at(what, 25, 15, {"DIGITS, FORM, or FUZZ", shown(what)});
    }
    const std::uint32_t index = emit(kind, keyword);
    next();
    // FORM takes a fixed word, which goes into the details, or an expression. A symbol that is
    // neither SCIENTIFIC nor ENGINEERING is not read as an expression without VALUE and gives
    // Error 25.11. DIGITS and FUZZ take any expression, or none.
    if (kind == ClauseKind::numeric_form) {
      if (at_keyword(Keyword::SCIENTIFIC) || at_keyword(Keyword::ENGINEERING)) {
        details(index).keyword = next().keyword;
      } else if (at_keyword(Keyword::VALUE) || implies_value()) {
        if (at_keyword(Keyword::VALUE)) next();
        clause(index).expr = expression({});
      } else if (!at_clause_end()) {
        fail_at(peek(), 25, 11, {"ENGINEERING, SCIENTIFIC, or VALUE", shown(peek())});
      }
    } else if (!at_clause_end()) {
      clause(index).expr = expression({});
    }
    expect_clause_end();
    finish(index);
  }

  // '+', '-', '\' or '(' where VALUE could stand implies it (section 6.2.3).
  bool implies_value() const {
    // Only looks ahead. The token belongs to the expression that follows, so in "signal (x)" the
    // parenthesis is left for expression() to read.
    const Token &token = peek();
    return token.kind == TokenKind::left_paren ||
           (token.kind == TokenKind::op &&
            (token.op == Operator::add || token.op == Operator::subtract ||
             token.op == Operator::not_));
  }

  void trace() {
    const std::uint32_t index = emit(ClauseKind::trace, next());
    if (at_keyword(Keyword::VALUE) || implies_value()) {
      if (at_keyword(Keyword::VALUE)) next();
      clause(index).expr = expression({});
    } else if (!at_clause_end()) {
      // The setting is one token whose text is kept as it is. Its meaning is not checked here,
      // only that it is a symbol or a string. A bare TRACE leaves both the expression and the
      // details unset.
      const Token &setting = next();
      if (setting.kind != TokenKind::symbol && setting.kind != TokenKind::string) {
        fail_at(setting, 19, 6, {shown(setting)});
      }
      details(index).setting = setting.text;
    }
    expect_clause_end();
    finish(index);
  }

  // A routine's or trap's name: a symbol in capitals or a string as written.
  bool taken_constant(std::string &name) {
    // On failure nothing is taken, so the caller can still show the offending token in its
    // message.
    const Token &token = peek();
    if (token.kind != TokenKind::symbol && token.kind != TokenKind::string) return false;
    name = next().text;
    return true;
  }

  std::optional<Condition> condition_named(const Token &token, bool callable) {
    if (token.kind != TokenKind::symbol) return std::nullopt;
    // The index is cast straight to Condition, so condition_names must follow the order of that
    // enumeration. With callable set, a known name such as NOVALUE is treated like an unknown one,
    // because CALL ON cannot trap it.
    for (std::size_t i = 0; i < condition_count; ++i) {
      if (token.text != condition_names[i]) continue;
      const auto condition = static_cast<Condition>(i);
      const bool can_call = condition == Condition::error || condition == Condition::failure ||
                            condition == Condition::halt || condition == Condition::notready;
      if (callable && !can_call) return std::nullopt;
      return condition;
    }
    return std::nullopt;
  }

  // CALL ON, CALL OFF, SIGNAL ON and SIGNAL OFF.
  void trap(std::uint32_t index, bool callable) {
    // Both callers have already seen ON or OFF, so anything but ON means OFF here.
    const bool on = next().keyword == Keyword::ON;
    const Token &what = peek();
    const int subcode = callable ? (on ? 1 : 2) : (on ? 3 : 4);
    const std::string keywords = callable ? "ERROR, FAILURE, HALT, or NOTREADY"
                                          : "ERROR, FAILURE, HALT, LOSTDIGITS, NOTREADY, "
                                            "NOVALUE, or SYNTAX";
    const std::optional<Condition> condition = condition_named(what, callable);
    if (!condition) fail_at(what, 25, subcode, {keywords, shown(what)});
    next();
    TrapDetails &trap = details(index).trap;
    trap.condition = *condition;
    trap.on = on;
    // The condition's own name is the default label, so "signal on syntax" goes to SYNTAX. NAME
    // replaces it, and only after ON: following OFF, it is left over and fails as Error 21.1.
    trap.trap_name = condition_names[static_cast<std::size_t>(*condition)];
    if (on && at_keyword(Keyword::NAME)) {
      next();
      if (!taken_constant(trap.trap_name)) fail_at(peek(), 19, 3, {shown(peek())});
    }
    expect_clause_end();
    finish(index);
  }

  void call() {
    const Token &keyword = next();
    // ON and OFF are tested before the name is read, so a routine with such a name has to be
    // quoted in a CALL.
    if (at_keyword(Keyword::ON) || at_keyword(Keyword::OFF)) {
      return trap(emit(ClauseKind::call_on, keyword), true);
    }
    const std::uint32_t index = emit(ClauseKind::call, keyword);
    const Token &name = peek();
    if (name.kind != TokenKind::symbol && name.kind != TokenKind::string) {
      fail_at(name, 19, 2, {shown(name)});
    }
    next();
    CallSite &site = call_site(name);
    details(index).call = &site;
    // The arguments: expressions separated by commas, any of them left out.
    if (!at_clause_end()) arguments(site, false);
    expect_clause_end();
    finish(index);
  }

  void signal() {
    const Token &keyword = next();
    if (at_keyword(Keyword::ON) || at_keyword(Keyword::OFF)) {
      return trap(emit(ClauseKind::signal_on, keyword), false);
    }
    const std::uint32_t index = emit(ClauseKind::signal, keyword);
    // The value form is tried first, because VALUE is itself a symbol and would otherwise be taken
    // as a label's name.
    if (at_keyword(Keyword::VALUE) || implies_value()) {
      if (at_keyword(Keyword::VALUE)) next();
      clause(index).expr = expression({});
    } else if (!taken_constant(details(index).label)) {
      fail_at(peek(), 19, 4, {shown(peek())});
    }
    expect_clause_end();
    finish(index);
  }

  void address() {
    const std::uint32_t index = emit(ClauseKind::address, next());
    AddressDetails &address = details(index).address;
    if (at_clause_end()) {
      // ADDRESS with nothing after it asks for the swap of environments and has no other operands.
      address.swap = true;
      return finish(index);
    }
    if (at_keyword(Keyword::VALUE) || implies_value()) {
      if (at_keyword(Keyword::VALUE)) next();
      // WITH ends the expression, here and for the command below. Without that stop, it would be
      // concatenated to the text before it as a variable.
      address.environment_value = expression({Keyword::WITH});
    } else if (at_keyword(Keyword::WITH)) {
      fail_at(peek(), 19, 1, {shown(peek())});
    } else {
      if (!taken_constant(address.environment)) fail_at(peek(), 19, 1, {shown(peek())});
      // Only a name written as a constant can be measured now. One given by an expression is not
      // known until it is evaluated.
      if (address.environment.size() > static_cast<std::size_t>(max_environment_length)) {
        fail_at(peek(), 29, 1, {address.environment});
      }
      if (!at_clause_end() && !at_keyword(Keyword::WITH)) {
        address.command = expression({Keyword::WITH});
      }
    }
    if (at_keyword(Keyword::WITH)) {
      next();
      address.with = true;
      redirections(address);
    }
    expect_clause_end();
    finish(index);
  }

  // WITH INPUT ... OUTPUT ... ERROR ..., each at most once, in any order.
  void redirections(AddressDetails &address) {
    bool input = false;
    bool output = false;
    bool error = false;
    // Parses the target of one redirection. When APPEND or REPLACE is read, the subcode changes
    // from the caller's 7 or 14 to 8 or 9, so that a bad word is reported against the word before
    // it. After those two only STEM or STREAM may follow, not NORMAL.
    const auto resource = [&](Redirection &into, bool for_output, int subcode,
                              std::string_view keyword) {
      if (for_output && (at_keyword(Keyword::APPEND) || at_keyword(Keyword::REPLACE))) {
        const bool append = next().keyword == Keyword::APPEND;
        into.append = append;
        subcode = append ? 8 : 9;
        keyword = append ? "APPEND" : "REPLACE";
        if (!at_keyword(Keyword::STREAM) && !at_keyword(Keyword::STEM)) {
          fail_at(peek(), 25, subcode, {"STEM or STREAM", shown(peek())});
        }
      }
      if (at_keyword(Keyword::NORMAL)) {
        next();
        into.kind = Redirection::Kind::normal;
        return;
      }
      if (!at_keyword(Keyword::STREAM) && !at_keyword(Keyword::STEM)) {
        const std::string keywords =
            for_output ? "APPEND, NORMAL, REPLACE, STEM, or STREAM" : "NORMAL, STEM, or STREAM";
        fail_at(peek(), 25, subcode, {keywords, shown(peek())});
      }
      (void)keyword;
      const bool stem = next().keyword == Keyword::STEM;
      const Token &name = peek();
      if (name.kind != TokenKind::symbol || name.constant) {
        fail_at(name, 53, stem ? 2 : 1, {shown(name)});
      }
      next();
      into.kind = stem ? Redirection::Kind::stem : Redirection::Kind::stream;
      // The first period must also be the last character. "OUT." passes with 3 equal to 4 - 1,
      // "A.B" fails with 1 against 2, and "AB" fails for having no period.
      if (stem && (name.text.find('.') != name.text.size() - 1)) fail_at(name, 53, 3, {name.text});
      into.symbol = symbol(name);
    };
    while (!at_clause_end()) {
      // The flags make each part appear at most once. A second INPUT does not match here, falls
      // through to the last branch and gives Error 25.5.
      if (at_keyword(Keyword::INPUT) && !input) {
        next();
        input = true;
        resource(address.input, false, 6, "INPUT");
      } else if (at_keyword(Keyword::OUTPUT) && !output) {
        next();
        output = true;
        resource(address.output, true, 7, "OUTPUT");
      } else if (at_keyword(Keyword::ERROR) && !error) {
        next();
        error = true;
        resource(address.error, true, 14, "ERROR");
      } else {
        fail_at(peek(), 25, 5, {"ERROR, INPUT, or OUTPUT", shown(peek())});
      }
    }
    if (!input && !output && !error)
      fail_at(peek(), 25, 5, {"ERROR, INPUT, or OUTPUT", shown(peek())});
  }

  // ---- PARSE ------------------------------------------------------------------------

  void parse(const Token &keyword, bool upper, ParseSource source) {
    // Serves PARSE, ARG and PULL. The last two skip the block below, since their source and upper
    // flag come from the caller. The template may be empty.
    next();
    const std::uint32_t index = emit(ClauseKind::parse, keyword);
    ParseDetails &parse = details(index).parse;
    parse.upper = upper;
    parse.source = source;
    if (keyword.keyword == Keyword::PARSE) {
      if (at_keyword(Keyword::UPPER)) {
        next();
        parse.upper = true;
      }
      const Token &what = peek();
      const int subcode = parse.upper ? 13 : 12;
      const std::string keywords = "ARG, LINEIN, PULL, SOURCE, VALUE, VAR, or VERSION";
      if (what.kind != TokenKind::symbol) fail_at(what, 25, subcode, {keywords, shown(what)});
      switch (what.keyword) {
        case Keyword::ARG:
          parse.source = ParseSource::arg;
          break;
        case Keyword::PULL:
          parse.source = ParseSource::pull;
          break;
        case Keyword::LINEIN:
          parse.source = ParseSource::linein;
          break;
        case Keyword::SOURCE:
          parse.source = ParseSource::source;
          break;
        case Keyword::VERSION:
          parse.source = ParseSource::version;
          break;
        case Keyword::VALUE:
          parse.source = ParseSource::value;
          break;
        case Keyword::VAR:
          parse.source = ParseSource::var;
          break;
        default:
          fail_at(what, 25, subcode, {keywords, shown(what)});
      }
      next();
      if (parse.source == ParseSource::value) {
        // "parse value with ..." is allowed and leaves the expression null. If the clause ends
        // before WITH is found, that is Error 38.3, whether or not an expression was read.
        if (!at_keyword(Keyword::WITH)) {
          if (at_clause_end()) fail_at(peek(), 38, 3, {});
          clause(index).expr = expression({Keyword::WITH});
        }
        if (!at_keyword(Keyword::WITH)) fail_at(peek(), 38, 3, {});
        next();
      } else if (parse.source == ParseSource::var) {
        clause(index).target = variable_symbol(next());
      }
    }
    template_list(parse.items);
    if (parse.source == ParseSource::var) {
      const Symbol &variable = *clause(index).target;
      // True when no simple target of the template is the parsed variable itself, so storing the
      // targets cannot change the text being parsed. "parse var line word rest" qualifies, and
      // "parse var line word line" does not. A compound or stem source never qualifies.
      parse.source_in_place =
          variable.kind == Symbol::Kind::simple &&
          std::none_of(parse.items.begin(), parse.items.end(), [&](const TemplateItem &item) {
            return item.kind == TemplateItem::Kind::target && item.symbol != nullptr &&
                   item.symbol->kind == Symbol::Kind::simple && item.symbol->name == variable.name;
          });
    }
    finish(index);
  }

  void template_list(std::vector<TemplateItem> &items) {
    while (!at_clause_end()) {
      const Token &token = peek();
      // A fresh item is a target without a symbol, so the branch for a period has only to take its
      // token.
      TemplateItem item;
      if (token.kind == TokenKind::comma) {
        next();
        item.kind = TemplateItem::Kind::comma;
      } else if (token.kind == TokenKind::string) {
        item.kind = TemplateItem::Kind::pattern;
        item.text = next().text;
      } else if (token.kind == TokenKind::left_paren) {
        item.kind = TemplateItem::Kind::pattern;
        item.symbol = pattern_variable();
      } else if (token.kind == TokenKind::symbol && !token.constant) {
        item.symbol = symbol(next());
      } else if (token.kind == TokenKind::symbol && token.text == ".") {
        next();  // a placeholder: a target that keeps nothing
      } else if (token.kind == TokenKind::symbol) {
        item.kind = TemplateItem::Kind::absolute;
        position_number(item, next());
      } else if (token.kind == TokenKind::op &&
                 (token.op == Operator::add || token.op == Operator::subtract ||
                  token.op == Operator::equal) &&
                 token.text.size() == 1) {
        next();
        // "+3" moves forward, "-3" moves backward, and "=3" means the same absolute position as a
        // bare 3. With a variable in parentheses after the sign, item.symbol is set instead of the
        // position, and the kind stays the same.
        item.kind = token.op == Operator::add        ? TemplateItem::Kind::forward
                    : token.op == Operator::subtract ? TemplateItem::Kind::backward
                                                     : TemplateItem::Kind::absolute;
        const Token &position = peek();
        if (position.kind == TokenKind::left_paren) {
          item.symbol = pattern_variable();
        } else if (Number number; position.kind == TokenKind::symbol && position.constant &&
                                  parse_number(position.text, number) == NumberSyntax::number) {
          position_number(item, next());
        } else {
          fail_at(position, 38, 2, {shown(position)});
        }
      } else {
        fail_at(token, 38, 1, {shown(token)});
      }
      items.push_back(std::move(item));
    }
    // Each target knows where its run of targets ends, so that a parse does not look for it.
    for (std::size_t i = items.size(); i > 0; --i) {
      // Going backwards lets each target copy the answer from the one after it. For three targets
      // at 0 to 2 and a pattern at 3, item 2 gets 3, then items 1 and 0 copy it. The end is one
      // past the last target of the run.
      TemplateItem &item = items[i - 1];
      if (item.kind != TemplateItem::Kind::target) continue;
      const bool run_goes_on = i < items.size() && items[i].kind == TemplateItem::Kind::target;
      item.run_end = run_goes_on ? items[i].run_end : static_cast<std::uint32_t>(i);
    }
  }

  // "(name)" in a template.
  const Symbol *pattern_variable() {
    // The token reference taken below is still valid after both calls of next(), so the symbol can
    // be made last, once the closing parenthesis is known to be there.
    next();  // "("
    const Token &name = peek();
    if (name.kind != TokenKind::symbol || name.constant) fail_at(name, 19, 7, {shown(name)});
    next();
    if (peek().kind != TokenKind::right_paren) fail_at(peek(), 46, 1, {shown(peek())});
    next();
    return symbol(name);
  }

  // A number in a template: whole numbers are positions; any other number is Error 26.4
  // when the template is used, as the standard's ParseData raises it.
  void position_number(TemplateItem &item, const Token &token) {
    reserved_check(token);
    item.text = token.text;
    Number number;
    std::optional<long long> value;
    if (parse_number(token.text, number) == NumberSyntax::number) value = whole_value(number);
    // -1 marks text that is no usable whole number, while item.text keeps the spelling for the
    // later message. A 3 gives position 3, and 2.5 gives -1.
    item.position = value.value_or(-1);
  }

  // ---- groups -----------------------------------------------------------------------

  void do_group() {
    const Token &keyword = next();
    Nesting nesting(*this);
    ++group_depth_;
    // A simple DO never goes round, so it is not entered in loops_ and needs no jumps. It still
    // raises group_depth_, which affects labels inside it.
    if (at_clause_end()) {
      const std::uint32_t index = emit(ClauseKind::do_simple, keyword);
      finish(index);
      instruction_list_until_end(keyword, index, nullptr);
      --group_depth_;
      return;
    }
    const std::uint32_t index = emit(ClauseKind::do_loop, keyword);
    LoopDetails &loop = details(index).loop;
    // The number of repetitive loops around this one, read before its own entry is pushed, so an
    // outermost loop has depth 0.
    loop.depth = static_cast<std::uint32_t>(loops_.size());
    const Stops rep_stops{Keyword::TO, Keyword::BY, Keyword::FOR, Keyword::WHILE, Keyword::UNTIL};
    // FOREVER followed by "=" is a control variable: "do forever = 1 to 3" is a counted loop,
    // handled by the next branch.
    if (at_keyword(Keyword::FOREVER) &&
        !(peek(1).kind == TokenKind::op && peek(1).op == Operator::equal)) {
      next();
      loop.forever = true;
      if (!at_clause_end() && !at_keyword(Keyword::WHILE) && !at_keyword(Keyword::UNTIL)) {
        fail_at(peek(), 25, 16, {"UNTIL or WHILE", shown(peek())});
      }
    } else if (peek().kind == TokenKind::symbol && peek(1).kind == TokenKind::op &&
               peek(1).op == Operator::equal && peek(1).text == "=") {
      const Token &control = next();
      loop.control = target_symbol(control);
      next();  // "="
      loop.start = expression(rep_stops);
      // TO, BY and FOR may come in any order but only once each. loop.order keeps the order in
      // which they were written, which the separate expression fields cannot show, and also serves
      // to find a repeated one.
      while (at_keyword(Keyword::TO) || at_keyword(Keyword::BY) || at_keyword(Keyword::FOR)) {
        const Token &part = next();
        const LoopDetails::Part which = part.keyword == Keyword::TO   ? LoopDetails::Part::to
                                        : part.keyword == Keyword::BY ? LoopDetails::Part::by
                                                                      : LoopDetails::Part::for_;
        if (std::find(loop.order.begin(), loop.order.end(), which) != loop.order.end()) {
          fail_at(part, 27, 1, {shown(part)});
        }
        loop.order.push_back(which);
        const Expr *value = expression(rep_stops);
        (which == LoopDetails::Part::to   ? loop.to
         : which == LoopDetails::Part::by ? loop.by
                                          : loop.for_count) = value;
      }
    } else if (!at_keyword(Keyword::WHILE) && !at_keyword(Keyword::UNTIL)) {
      // A repetition count, as in "do 5", shares the start field with controlled loops. A null
      // control tells the two apart.
      loop.start = expression(rep_stops);
      if (at_keyword(Keyword::TO) || at_keyword(Keyword::BY) || at_keyword(Keyword::FOR)) {
        fail_at(peek(), 27, 1, {shown(peek())});
      }
    }
    // One condition at most: in "do while a until b" the expression stops at UNTIL, which is then
    // left over and gives Error 27.1 below.
    if (at_keyword(Keyword::WHILE) || at_keyword(Keyword::UNTIL)) {
      loop.until = next().keyword == Keyword::UNTIL;
      loop.condition = expression(rep_stops);
    }
    if (!at_clause_end()) {
      if (peek().kind == TokenKind::symbol && peek().keyword != Keyword::none) {
        fail_at(peek(), 27, 1, {shown(peek())});
      }
      fail_at(peek(), 21, 1, {shown(peek())});
    }
    finish(index);
    // The loop is entered only after its head is parsed and removed after its END, so it is open
    // for exactly the instructions of its body. A loop without a control variable gets an empty
    // name, which no LEAVE or ITERATE can match.
    loops_.push_back({index, loop.control != nullptr ? loop.control->name : std::string()});
    instruction_list_until_end(keyword, index, loop.control);
    loops_.pop_back();
    --group_depth_;
  }

  // The body of a DO up to its END, whose name must be the loop's control variable.
  void instruction_list_until_end(const Token &keyword, std::uint32_t start,
                                  const Symbol *control) {
    const bool simple = clause(start).kind == ClauseKind::do_simple;
    skip_null_clauses();
    while (!at_keyword(Keyword::END)) {
      // Text that runs out is reported at the line of the DO, which is where the unclosed group
      // began.
      if (peek().kind == TokenKind::end) fail_at(keyword, 14, 1, {});
      instruction();
      skip_null_clauses();
    }
    const Token &end = next();
    const std::uint32_t index = emit(simple ? ClauseKind::end_simple : ClauseKind::end_loop, end);
    if (!at_clause_end()) {
      const Token &name = next();
      // A name after END is allowed only for a controlled loop. "do 3 ... end i" is Error 10.3,
      // and a name other than that of the control is Error 10.2. Both messages give the line of
      // the DO.
      if (control == nullptr) {
        fail_at(name, 10, 3, {std::to_string(keyword.line), shown(name)});
      }
      if (name.kind != TokenKind::symbol || name.text != control->name) {
        fail_at(name, 10, 2, {std::to_string(keyword.line), shown(name)});
      }
      expect_clause_end();
    }
    finish(index);
    // Links both ends of the loop. With DO at 4 and END at 7, END jumps back to 4, the loop's end
    // is 7, and DO jumps to 8 when it is finished.
    if (!simple) {
      clause(index).jump = start;
      details(start).loop.end = index;
      clause(start).jump = index + 1;
    }
  }

  // IF expr THEN instruction [ELSE instruction].
  void if_group() {
    const Token &keyword = next();
    Nesting nesting(*this);
    ++group_depth_;
    // The clauses run IF, THEN, instruction, then with ELSE a jump step, ELSE and its instruction.
    // For "if a then say 1; else say 2" starting at 0, the step is 3 and ELSE is 4, so a false
    // test jumps to 4 and the step jumps to 6.
    const std::uint32_t index = emit(ClauseKind::if_, keyword);
    clause(index).expr = expression({Keyword::THEN});
    finish(index);
    // THEN may stand on a later line, since the semicolon implied by the line's end is skipped
    // here.
    skip_null_clauses();
    if (!at_keyword(Keyword::THEN)) {
      fail_at(peek(), 18, 1, {std::to_string(keyword.line), shown(peek())});
    }
    branch(ClauseKind::then, 3, 5);
    // ELSE may follow after null clauses; labels end the IF.
    std::size_t ahead = 0;
    while (peek(ahead).kind == TokenKind::semicolon) ++ahead;
    if (peek(ahead).kind == TokenKind::symbol && peek(ahead).keyword == Keyword::ELSE) {
      // The position moves only when ELSE was found. Otherwise the semicolons stay for the caller.
      // An inner IF looks first, so an ELSE belongs to the nearest IF that has none yet.
      position_ += ahead;
      // The step must be made before the false target is set. It ends the THEN branch, and a false
      // test has to land behind it.
      const std::uint32_t skip = emit_step(ClauseKind::jump);
      clause(index).jump = here();
      branch(ClauseKind::else_, 4, 6);
      clause(skip).jump = here();
    } else {
      // Without ELSE, a false test goes to whatever clause comes next, which may not have been
      // emitted yet.
      clause(index).jump = here();
    }
    --group_depth_;
  }

  // THEN or ELSE, and the one instruction after it.
  void branch(ClauseKind kind, int incomplete, int end_follows) {
    const Token &keyword = next();
    const std::uint32_t index = emit(kind, keyword);
    finish(index);
    skip_null_clauses();
    // Both tests give a more exact message than instruction() would. At the end of the text it
    // would try to read a command and fail with Error 35.1, and a stray END would give Error 10.1.
    if (peek().kind == TokenKind::end) fail_at(keyword, 14, incomplete, {});
    if (at_keyword(Keyword::END)) fail_at(peek(), 10, end_follows, {});
    instruction();
  }

  void select_group() {
    const Token &keyword = next();
    Nesting nesting(*this);
    ++group_depth_;
    const std::uint32_t index = emit(ClauseKind::select, keyword);
    expect_clause_end();
    finish(index);
    skip_null_clauses();
    const std::string line = std::to_string(keyword.line);
    if (!at_keyword(Keyword::WHEN)) {
      if (peek().kind == TokenKind::end) fail_at(keyword, 14, 2, {});
      fail_at(peek(), 7, 1, {line, shown(peek())});
    }
    // The steps that leave the SELECT after a branch has run. Their target, the END clause, is
    // unknown until everything else is parsed, so the indexes are collected and filled in at the
    // bottom.
    std::vector<std::uint32_t> to_end;
    std::uint32_t last_when = 0;
    while (at_keyword(Keyword::WHEN)) {
      const Token &when = next();
      const std::uint32_t test = emit(ClauseKind::when, when);
      clause(test).expr = expression({Keyword::THEN});
      finish(test);
      skip_null_clauses();
      if (!at_keyword(Keyword::THEN)) {
        fail_at(peek(), 18, 2, {std::to_string(when.line), shown(peek())});
      }
      branch(ClauseKind::then, 3, 5);
      to_end.push_back(emit_step(ClauseKind::jump));
      // A false test goes on to the clause after the branch's jump step: the next WHEN, OTHERWISE,
      // or the failing step. With SELECT at 0, one instruction per branch and two WHENs, these
      // stand at 1 and 5, so the first jumps to 5 and the second to 9.
      clause(test).jump = here();
      last_when = test;
      skip_null_clauses();
    }
    if (at_keyword(Keyword::OTHERWISE)) {
      const std::uint32_t otherwise = emit(ClauseKind::otherwise, next());
      finish(otherwise);
      skip_null_clauses();
      while (!at_keyword(Keyword::END)) {
        if (peek().kind == TokenKind::end) fail_at(keyword, 14, 2, {});
        instruction();
        skip_null_clauses();
      }
    } else {
      // Without OTHERWISE, this step is where a false last WHEN leads, so it is reached only when
      // no test held. It takes the line of that WHEN and keeps the line of the SELECT beside it.
      const std::uint32_t fails = emit_step(ClauseKind::select_fails);
      clause(fails).line = clause(last_when).line;
      details(fails).select_line = static_cast<std::uint32_t>(keyword.line);
    }
    if (!at_keyword(Keyword::END)) {
      if (peek().kind == TokenKind::end) fail_at(keyword, 14, 2, {});
      fail_at(peek(), 7, 2, {line, shown(peek())});
    }
    const std::uint32_t end = emit(ClauseKind::end_select, next());
    // A SELECT has no control variable, so a symbol after its END is Error 10.4, and anything else
    // is reported as plain leftover text.
    if (!at_clause_end()) {
      const Token &name = peek();
      if (name.kind == TokenKind::symbol) fail_at(name, 10, 4, {line, shown(name)});
      fail_at(name, 21, 1, {shown(name)});
    }
    finish(end);
    // The target is the END clause itself, not the one after it, so each branch still passes
    // through END.
    for (std::uint32_t jump : to_end) clause(jump).jump = end;
    --group_depth_;
  }

  // ---- symbols ----------------------------------------------------------------------

  std::uint32_t slot_of(const std::string &name, std::vector<std::string> &names,
                        std::unordered_map<std::string, std::uint32_t> &slots) {
    // Slots are handed out in order of first use, and a slot is also the index of its name in
    // names. The size is read before the name is added, so the first name gets 0. The tables
    // belong to the program, so a variable in an interpreted text shares the slot it has in the
    // main text.
    auto [found, added] = slots.emplace(name, static_cast<std::uint32_t>(names.size()));
    if (added) names.push_back(name);
    return found->second;
  }

  void reserved_check(const Token &token) {
    // Lets through names without a leading period, the lone period and numbers such as .5.
    // Anything else that begins with a period must be in the list: .RC passes, and .FOO is Error
    // 50.1.
    if (!token.constant || token.text.front() != '.' || token.text == ".") return;
    Number number;
    if (parse_number(token.text, number) != NumberSyntax::not_a_number) return;
    if (std::find(std::begin(reserved_symbols), std::end(reserved_symbols), token.text) ==
        std::end(reserved_symbols)) {
      fail_at(token, 50, 1, {shown(token)});
    }
  }

  // The symbol a token names, made once per chunk for each spelling.
  const Symbol *symbol(const Token &token) {
    reserved_check(token);
    // One Symbol for each spelling means that two uses of a name in a chunk have the same address.
    // appends_to() compares pointers on the strength of this.
    auto known = symbols_.find(token.text);
    if (known != symbols_.end()) return known->second;
    Symbol &made = chunk_.symbols.emplace_back();
    symbols_.emplace(token.text, &made);
    const std::string &upper = token.text;
    made.name = upper;
    if (token.constant) {
      const bool reserved = upper.front() == '.' && upper != "." &&
                            std::find(std::begin(reserved_symbols), std::end(reserved_symbols),
                                      upper) != std::end(reserved_symbols);
      made.kind = reserved ? Symbol::Kind::reserved : Symbol::Kind::constant;
      long long value = 0;
      // Gives a constant its integer value once, at parse time, and term() copies it into the
      // literal. Reserved symbols are left out because their value is not their spelling.
      if (!reserved && plain_integer(upper, value)) made.integer = value;
      return &made;
    }
    const auto dot = upper.find('.');
    if (dot == std::string::npos) {
      made.kind = Symbol::Kind::simple;
      made.slot = slot_of(upper, program_.simple_names, program_.simple_slots);
      return &made;
    }
    made.kind = dot + 1 == upper.size() ? Symbol::Kind::stem : Symbol::Kind::compound;
    made.name = upper.substr(0, dot + 1);
    made.slot = slot_of(made.name, program_.stem_names, program_.stem_slots);
    if (made.kind == Symbol::Kind::stem) return &made;
    std::string_view rest = std::string_view(upper).substr(dot + 1);
    // Each round takes one piece of the tail up to the next period. For "A..B" the pieces are an
    // empty one and B.
    for (;;) {
      const auto next_dot = rest.find('.');
      const std::string tail(rest.substr(0, next_dot));
      const bool constant = tail.empty() || is_digit(tail.front());
      made.tails.push_back(
          {constant, tail,
           constant ? 0 : slot_of(tail, program_.simple_names, program_.simple_slots)});
      if (next_dot == std::string_view::npos) break;
      rest.remove_prefix(next_dot + 1);
    }
    return &made;
  }

  // The left side of an assignment or a loop's control variable.
  const Symbol *target_symbol(const Token &token) {
    reserved_check(token);
    // The subcode depends on why the name is no variable: "3 = x" is 31.1, "3x = 1" is 31.2 and
    // ".rc = 1" is 31.3. An unknown name with a leading period has already failed in
    // reserved_check().
    if (token.constant) {
      Number number;
      if (parse_number(token.text, number) == NumberSyntax::number) {
        fail_at(token, 31, 1, {shown(token)});
      }
      fail_at(token, 31, token.text.front() == '.' ? 3 : 2, {shown(token)});
    }
    return symbol(token);
  }

  // ---- expressions ------------------------------------------------------------------

  Expr &make_expr(Expr::Kind kind) {
    // Nodes refer to each other by address, so chunk_.expressions must keep its elements in place
    // as it grows.
    Expr &made = chunk_.expressions.emplace_back();
    made.kind = kind;
    return made;
  }

  // expression := expr, then a stray "," or ")" is an error.
  const Expr *expression(Stops stops) {
    // The operator count starts anew for each expression. Parenthesised parts and arguments go
    // through binary() directly and so add to the count of the expression around them. Any other
    // leftover token is for the caller to judge.
    operators_ = 0;
    const Expr *made = binary(1, stops);
    if (peek().kind == TokenKind::comma) fail_at(peek(), 37, 1, {});
    if (peek().kind == TokenKind::right_paren) fail_at(peek(), 37, 2, {});
    return made;
  }

  // The binary operator that comes next, explicit or inferred, or none.
  std::optional<Operator> binary_operator(Stops stops) const {
    const Token &token = peek();
    if (token.kind == TokenKind::op) {
      // NOT has no binary form, so it ends the expression here. In "a \b" the backslash is left
      // for the caller, which reports it.
      if (token.op == Operator::not_) return std::nullopt;
      return token.op;
    }
    // Concatenation is inferred before an operand that is no keyword here, or "(".
    if (!is_operand_start(token) || stops_at(token, stops)) return std::nullopt;
    // "a b" joins with a blank and "a'x'" without one. The two are separate operators, though
    // neither has a token of its own.
    return token.blank_before ? Operator::blank : Operator::abut;
  }

  void count_operator() {
    // A long chain such as a+b+c+d builds a tree that is deep on its left without any Nesting
    // being made. This limit bounds that depth for code that descends by recursion, as
    // reads_or_calls() does.
    if (++operators_ > max_operators) {
      RexxError error(11, 0);
      error.line = peek().line;
      throw error;
    }
  }

  const Expr *binary(int lowest, Stops stops) {
    const Expr *left = prefix(stops);
    for (;;) {
      const std::optional<Operator> op = binary_operator(stops);
      if (!op) return left;
      const int precedence = info(*op).precedence;
      if (precedence < lowest) return left;
      // An inferred concatenation has no token, and taking one here would lose the operand that
      // follows.
      if (*op != Operator::blank && *op != Operator::abut) next();
      count_operator();
      // Asking for one level higher makes equal operators group to the left. In "a-b-c" the right
      // side stops at the second minus, and the loop then builds (a-b)-c. This holds for powers
      // too: 2**3**2 is (2**3)**2, which is 64.
      const Expr *right = binary(precedence + 1, stops);
      Expr &made = make_expr(Expr::Kind::binary);
      made.op = *op;
      made.left = left;
      made.right = right;
      made.has_call = left->has_call || right->has_call;
      left = &made;
    }
  }

  // Prefix operators bind tighter than any binary one, because the operand is read here and not by
  // binary(): -2**2 is (-2)**2, which is 4. They can be stacked, and each one takes a level of
  // nesting.
  const Expr *prefix(Stops stops) {
    const Token &token = peek();
    if (token.kind == TokenKind::op &&
        (token.op == Operator::add || token.op == Operator::subtract ||
         token.op == Operator::not_) &&
        token.text.size() == 1) {
      next();
      count_operator();
      Nesting nesting(*this);
      const Expr *operand = prefix(stops);
      Expr &made = make_expr(Expr::Kind::prefix);
      made.op = token.op == Operator::add        ? Operator::plus
                : token.op == Operator::subtract ? Operator::minus
                                                 : Operator::not_;
      made.left = operand;
      made.has_call = operand->has_call;
      return &made;
    }
    return term(stops);
  }

  // Counts one level for as long as it lives, shared by groups, parentheses, prefix operators and
  // function calls, since all of them recurse on the same stack. The destructor gives the level
  // back on each way out of a scope, including errors thrown further in.
  class Nesting {
   public:
    explicit Nesting(Parser &parser) : parser_(parser) {
      if (++parser_.depth_ > max_nesting) {
        RexxError error(11, 0);
        error.line = parser_.peek().line;
        throw error;
      }
    }
    ~Nesting() { --parser_.depth_; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

   private:
    Parser &parser_;
  };

  const Expr *term(Stops stops) {
    const Token &token = peek();
    if (token.kind == TokenKind::left_paren) {
      next();
      Nesting nesting(*this);
      // No stops apply within parentheses, where a keyword cannot end the expression: in "if
      // (then) then" the first THEN is a variable. The inner tree is returned as it is, since
      // grouping needs no node.
      const Expr *inner = binary(1, {});
      if (peek().kind == TokenKind::comma) fail_at(peek(), 37, 1, {});
      if (peek().kind != TokenKind::right_paren) fail_at(peek(), 36, 0, {});
      next();
      return inner;
    }
    // A call needs its parenthesis right after the name: "f(x)" calls F, but "f (x)" joins two
    // values with a blank. The test for stops makes "while(x)" in a DO a condition and not a call
    // of a routine WHILE.
    if ((token.kind == TokenKind::symbol || token.kind == TokenKind::string) &&
        peek(1).kind == TokenKind::left_paren && !peek(1).blank_before && !stops_at(token, stops)) {
      return function_call();
    }
    if (token.kind == TokenKind::string) {
      Expr &made = make_expr(Expr::Kind::literal);
      made.text = next().text;
      return &made;
    }
    if (token.kind == TokenKind::symbol && !stops_at(token, stops)) {
      const Symbol *named = symbol(next());
      if (named->kind == Symbol::Kind::constant) {
        Expr &made = make_expr(Expr::Kind::literal);
        made.text = named->name;
        made.integer = named->integer;
        return &made;
      }
      Expr &made = make_expr(Expr::Kind::variable);
      made.symbol = named;
      return &made;
    }
    // Nothing here can begin an operand. A stop keyword gets this far when its expression is
    // missing, as in "if then", and gives Error 35.1.
    if (token.kind == TokenKind::right_paren) fail_at(token, 37, 2, {});
    if (token.kind == TokenKind::comma) fail_at(token, 37, 1, {});
    fail_at(token, 35, 1, {shown(token)});
  }

  CallSite &call_site(const Token &name) {
    CallSite &site = chunk_.calls.emplace_back();
    site.quoted = name.kind == TokenKind::string;
    site.name = name.text;
    if (!site.quoted && site.name.back() == '.') fail_at(name, 51, 1, {shown(name)});
    // An interpreted text has no labels of its own and runs against a program whose labels are all
    // known, so its calls are resolved at once. In the main text a label may still follow, so the
    // call waits for resolve_calls().
    if (chunk_.interpreted) {
      resolve(site);
    } else {
      unresolved_.push_back(&site);
    }
    return site;
  }

  void resolve(CallSite &site) const {
    // A quoted name skips the labels, so a program can define its own routine under a built-in's
    // name and still reach the built-in by quoting it. Unquoted, the label wins.
    if (!site.quoted) {
      if (auto label = program_.labels.find(site.name); label != program_.labels.end()) {
        site.label = static_cast<std::int32_t>(label->second.clause);
        site.trace_only_label = label->second.trace_only;
        return;
      }
    }
    site.builtin = find_builtin(site.name);
  }

  const Expr *function_call() {
    // term() has already checked that a parenthesis follows directly, so both tokens are taken
    // without a test.
    const Token &name = next();
    next();  // "("
    Nesting nesting(*this);
    CallSite &site = call_site(name);
    arguments(site, true);
    if (peek().kind != TokenKind::right_paren) fail_at(peek(), 36, 0, {});
    next();
    Expr &made = make_expr(Expr::Kind::call);
    made.call = &site;
    made.has_call = true;
    return &made;
  }

  // Arguments separated by commas, any left out; a call has as many as the position of the
  // last one present.
  void arguments(CallSite &site, bool in_parentheses) {
    // The same list ends at ")" in a function call and at the end of the clause in a CALL. An
    // empty one returns before anything is added.
    const auto at_end = [&] {
      return in_parentheses ? peek().kind == TokenKind::right_paren : at_clause_end();
    };
    std::vector<const Expr *> &list = site.arguments;
    if (at_end()) return;
    for (;;) {
      // An argument is left out when its place holds a comma or the end. "f(a,,b)" gives three
      // entries with a null in the middle. "f(a,,)" also collects three, but the nulls at the end
      // are dropped and one remains.
      const bool omitted = peek().kind == TokenKind::comma || at_end();
      const int saved = operators_;
      list.push_back(omitted ? nullptr : binary(1, {}));
      operators_ = std::max(saved, operators_);
      if (peek().kind == TokenKind::comma) {
        next();
        continue;
      }
      if (!at_end()) {
        if (peek().kind == TokenKind::right_paren) fail_at(peek(), 37, 2, {});
        fail_at(peek(), 35, 1, {shown(peek())});
      }
      break;
    }
    while (!list.empty() && list.back() == nullptr) list.pop_back();
  }

  // "v = v || ..." where nothing after v reads v or calls a routine.
  static bool reads_or_calls(const Expr &expr, std::uint32_t slot) {
    // A called routine might read or change the variable, so any call counts as a use. has_call is
    // carried up as nodes are built, so one look at the top covers the whole tree.
    if (expr.has_call) return true;
    if (expr.kind == Expr::Kind::variable) {
      const Symbol &s = *expr.symbol;
      if (s.kind == Symbol::Kind::simple) return s.slot == slot;
      // A compound variable reads its tails: "a.v" uses V although it is no plain reference to it.
      return std::any_of(s.tails.begin(), s.tails.end(),
                         [&](const Symbol::Tail &t) { return !t.constant && t.slot == slot; });
    }
    return (expr.left != nullptr && reads_or_calls(*expr.left, slot)) ||
           (expr.right != nullptr && reads_or_calls(*expr.right, slot));
  }
  static bool is_concatenation(const Expr &expr) {
    return expr.kind == Expr::Kind::binary &&
           (expr.op == Operator::concatenate || expr.op == Operator::abut ||
            expr.op == Operator::blank);
  }
  static bool appends_to(const Expr &expr, const Symbol &target) {
    // Concatenations lean to the left, so the loop checks each right operand and moves left until
    // it meets the first operand. "v = v || a || b" checks b, then a, then finds v and qualifies.
    // "v = a || v" and "v = v || f(x)" do not.
    if (target.kind != Symbol::Kind::simple || !is_concatenation(expr)) return false;
    const Expr *chain = &expr;
    while (is_concatenation(*chain)) {
      if (reads_or_calls(*chain->right, target.slot)) return false;
      chain = chain->left;
    }
    return chain->kind == Expr::Kind::variable && chain->symbol == &target;
  }

  // A repetitive DO whose END has not been read yet: the index of its clause and the name by which
  // LEAVE or ITERATE can pick it.
  struct OpenLoop {
    std::uint32_t clause;
    std::string control;
  };

  Program &program_;
  Chunk &chunk_;
  const Limits &limits_;
  std::vector<Token> tokens_;
  std::size_t position_ = 0;
  // Current levels of nesting, changed only by Nesting.
  int depth_ = 0;
  int operators_ = 0;
  // Open groups of any kind, simple DO, IF and SELECT included, unlike loops_. It only decides how
  // a label is marked.
  int group_depth_ = 0;
  std::vector<OpenLoop> loops_;
  std::unordered_map<std::string, const Symbol *> symbols_;
  std::vector<CallSite *> unresolved_;
};

}  // namespace

std::unique_ptr<Program> parse_program(std::string_view source, const Limits &limits) {
  auto program = std::make_unique<Program>();
  program->main.source = std::string(source);
  // The parser is given the copy owned by the chunk, so the text it reads stays alive with the
  // result. Token offsets also refer to that copy, which shown() uses for messages.
  Parser parser(*program, program->main, program->main.source, limits);
  parser.program();
  // Must follow program(): a call to a routine further down would otherwise miss its label and be
  // looked up as a built-in.
  parser.resolve_calls();
  return program;
}

std::unique_ptr<Chunk> parse_interpret(Program &program, std::string_view source,
                                       const Limits &limits) {
  auto chunk = std::make_unique<Chunk>();
  chunk->source = std::string(source);
  // Has to be set before parsing starts, since it decides that labels are refused, that calls are
  // resolved at once and that errors are marked as coming from INTERPRET. New variable names are
  // added to the given program and stay there even if the parse fails.
  chunk->interpreted = true;
  Parser parser(program, *chunk, chunk->source, limits);
  parser.program();
  return chunk;
}

}  // namespace ombrix::rexx
