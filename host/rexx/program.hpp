// The parsed form of a program: a list of clauses, each a REXX clause as the standard counts
// them (THEN, ELSE, OTHERWISE and END are clauses of their own, for tracing), with jumps
// where IF, SELECT and DO change the order of execution. SIGNAL then only sets where the
// next clause is. Expressions are trees. Every simple symbol and stem gets a slot number
// when it is parsed, by which the interpreter finds its variable in each scope once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrix::rexx {

struct BuiltinRow;

// Every REXX operator, binary ones first. Abuttal and blank concatenation are operators of
// their own.
enum class Operator : std::uint8_t {
  or_,
  exclusive_or,
  and_,
  equal,
  not_equal,
  greater,
  less,
  greater_or_equal,
  less_or_equal,
  less_or_greater,
  greater_or_less,
  strictly_equal,
  strictly_not_equal,
  strictly_greater,
  strictly_less,
  strictly_greater_or_equal,
  strictly_less_or_equal,
  not_greater,
  not_less,
  strictly_not_greater,
  strictly_not_less,
  concatenate,
  abut,
  blank,
  add,
  subtract,
  multiply,
  divide,
  integer_divide,
  remainder,
  power,
  not_,
  minus,
  plus,
};

struct OperatorInfo {
  Operator op;
  std::string_view spelling;  // as written; abuttal and blank concatenation are never written
  int precedence;             // of a binary operator, loosest 1; 0 for prefix ones
};

// Indexed by Operator.
inline constexpr OperatorInfo operator_table[] = {
    {Operator::or_, "|", 1},
    {Operator::exclusive_or, "&&", 1},
    {Operator::and_, "&", 2},
    {Operator::equal, "=", 3},
    {Operator::not_equal, "\\=", 3},
    {Operator::greater, ">", 3},
    {Operator::less, "<", 3},
    {Operator::greater_or_equal, ">=", 3},
    {Operator::less_or_equal, "<=", 3},
    {Operator::less_or_greater, "<>", 3},
    {Operator::greater_or_less, "><", 3},
    {Operator::strictly_equal, "==", 3},
    {Operator::strictly_not_equal, "\\==", 3},
    {Operator::strictly_greater, ">>", 3},
    {Operator::strictly_less, "<<", 3},
    {Operator::strictly_greater_or_equal, ">>=", 3},
    {Operator::strictly_less_or_equal, "<<=", 3},
    {Operator::not_greater, "\\>", 3},
    {Operator::not_less, "\\<", 3},
    {Operator::strictly_not_greater, "\\>>", 3},
    {Operator::strictly_not_less, "\\<<", 3},
    {Operator::concatenate, "||", 4},
    {Operator::abut, "", 4},
    {Operator::blank, " ", 4},
    {Operator::add, "+", 5},
    {Operator::subtract, "-", 5},
    {Operator::multiply, "*", 6},
    {Operator::divide, "/", 6},
    {Operator::integer_divide, "%", 6},
    {Operator::remainder, "//", 6},
    {Operator::power, "**", 7},
    {Operator::not_, "\\", 0},
    {Operator::minus, "-", 0},
    {Operator::plus, "+", 0},
};

inline const OperatorInfo &info(Operator op) {
  return operator_table[static_cast<std::size_t>(op)];
}

inline bool is_comparison(Operator op) {
  return op >= Operator::equal && op <= Operator::strictly_not_less;
}

inline bool is_arithmetic(Operator op) {
  return op >= Operator::add && op <= Operator::power;
}

// The keywords of the language, each recognised only where the syntax allows it.
enum class Keyword : std::uint8_t {
  none,
  ADDRESS,
  APPEND,
  ARG,
  BY,
  CALL,
  DIGITS,
  DO,
  DROP,
  ELSE,
  END,
  ENGINEERING,
  ERROR,
  EXIT,
  EXPOSE,
  FAILURE,
  FOR,
  FOREVER,
  FORM,
  FUZZ,
  HALT,
  IF,
  INPUT,
  INTERPRET,
  ITERATE,
  LEAVE,
  LINEIN,
  LOSTDIGITS,
  NAME,
  NOP,
  NORMAL,
  NOTREADY,
  NOVALUE,
  NUMERIC,
  OFF,
  ON,
  OPTIONS,
  OTHERWISE,
  OUTPUT,
  PARSE,
  PROCEDURE,
  PULL,
  PUSH,
  QUEUE,
  REPLACE,
  RETURN,
  SAY,
  SCIENTIFIC,
  SELECT,
  SIGNAL,
  SOURCE,
  STEM,
  STREAM,
  SYNTAX,
  THEN,
  TO,
  TRACE,
  UNTIL,
  UPPER,
  VALUE,
  VAR,
  VERSION,
  WHEN,
  WHILE,
  WITH,
};

// Indexed by Keyword; none's spelling is empty.
inline constexpr std::string_view keyword_spellings[] = {
    "",          "ADDRESS", "APPEND", "ARG",         "BY",      "CALL",      "DIGITS", "DO",
    "DROP",      "ELSE",    "END",    "ENGINEERING", "ERROR",   "EXIT",      "EXPOSE", "FAILURE",
    "FOR",       "FOREVER", "FORM",   "FUZZ",        "HALT",    "IF",        "INPUT",  "INTERPRET",
    "ITERATE",   "LEAVE",   "LINEIN", "LOSTDIGITS",  "NAME",    "NOP",       "NORMAL", "NOTREADY",
    "NOVALUE",   "NUMERIC", "OFF",    "ON",          "OPTIONS", "OTHERWISE", "OUTPUT", "PARSE",
    "PROCEDURE", "PULL",    "PUSH",   "QUEUE",       "REPLACE", "RETURN",    "SAY",    "SCIENTIFIC",
    "SELECT",    "SIGNAL",  "SOURCE", "STEM",        "STREAM",  "SYNTAX",    "THEN",   "TO",
    "TRACE",     "UNTIL",   "UPPER",  "VALUE",       "VAR",     "VERSION",   "WHEN",   "WHILE",
    "WITH",
};

inline std::string_view spelling(Keyword keyword) {
  return keyword_spellings[static_cast<std::size_t>(keyword)];
}

// The conditions a program can trap, in the order of the standard's tables.
enum class Condition : std::uint8_t { syntax, halt, error, failure, notready, novalue, lostdigits };
inline constexpr std::size_t condition_count = 7;
inline constexpr std::string_view condition_names[condition_count] = {
    "SYNTAX", "HALT", "ERROR", "FAILURE", "NOTREADY", "NOVALUE", "LOSTDIGITS"};

// A symbol as the program refers to it.
struct Symbol {
  enum class Kind : std::uint8_t { constant, simple, stem, compound, reserved };
  struct Tail {
    bool constant;       // a number, or empty: taken as written
    std::string text;    // in capitals
    std::uint32_t slot;  // a simple symbol's slot
  };
  Kind kind = Kind::simple;
  // In capitals: a constant's value, a simple name, the stem (with its ".") of a stem or a
  // compound, or a reserved symbol (".RC").
  std::string name;
  std::uint32_t slot = 0;  // a simple symbol's, or the stem's of a stem or a compound
  std::vector<Tail> tails;
  std::optional<long long> integer;  // a constant's value, when it is a plain integer
};

struct Expr;

// Where a call goes, found once, when it is parsed: an internal routine (a label of the
// program), else a built-in function, else an external one through the host.
struct CallSite {
  std::string name;  // a symbol in capitals, a string as written
  bool quoted = false;
  std::int32_t label = -1;  // the clause index of the label, when the call reaches one
  bool trace_only_label = false;
  const BuiltinRow *builtin = nullptr;
  std::vector<const Expr *> arguments;  // null where an argument is omitted
};

struct Expr {
  enum class Kind : std::uint8_t { literal, variable, call, prefix, binary };
  Kind kind = Kind::literal;
  Operator op = Operator::concatenate;  // prefix and binary
  bool has_call = false;                // a routine is called within it, which may change variables
  std::string text;                     // a literal's value
  std::optional<long long> integer;     // a literal's value when it is a plain integer
  const Symbol *symbol = nullptr;       // variable
  const CallSite *call = nullptr;
  const Expr *left = nullptr;  // the operand of a prefix operator
  const Expr *right = nullptr;
  // The whole-number path's failures in a row on this operation (interpreter.cpp), so that
  // it rests where the operands are decimals.
  mutable std::uint32_t integer_misses = 0;
};

// One piece of a parsing template.
struct TemplateItem {
  enum class Kind : std::uint8_t {
    target,    // a variable, or "." (symbol null)
    pattern,   // a string, or "(variable)": searched for
    absolute,  // "n", "=n" or "=(variable)"
    forward,   // "+n" or "+(variable)"
    backward,  // "-n" or "-(variable)"
    comma,     // ends a template of the list
  };
  Kind kind = Kind::target;
  const Symbol *symbol = nullptr;  // a target, or a pattern's or position's variable
  std::string text;                // a literal pattern, or a position's number as written
  long long position = 0;          // a position's number
  std::uint32_t run_end = 0;       // a target's: one past the last target of its run
};

enum class ParseSource : std::uint8_t { arg, pull, linein, source, version, value, var };

struct ParseDetails {
  ParseSource source = ParseSource::arg;
  bool upper = false;
  // PARSE VAR of a simple variable that no target assigns: its text is parsed where it is,
  // as nothing the template does can change it.
  bool source_in_place = false;
  std::vector<TemplateItem> items;
};

struct LoopDetails {
  enum class Part : std::uint8_t { to, by, for_ };
  const Symbol *control = nullptr;  // a controlled loop's variable
  const Expr *start = nullptr;      // its start, or the repetition count of "DO expr"
  const Expr *to = nullptr;
  const Expr *by = nullptr;
  const Expr *for_count = nullptr;
  std::vector<Part> order;  // of TO, BY and FOR as written: the order they are evaluated in
  const Expr *condition = nullptr;
  bool until = false;
  bool forever = false;
  std::uint32_t depth = 0;  // repetitive loops around it within the same clause list
  std::uint32_t end = 0;    // the clause index of its END
};

// A resource of ADDRESS ... WITH: a stream or a stem, or the environment's normal one.
struct Redirection {
  enum class Kind : std::uint8_t { normal, stream, stem };
  Kind kind = Kind::normal;
  bool append = false;             // OUTPUT and ERROR: APPEND rather than REPLACE
  const Symbol *symbol = nullptr;  // a stream's name is the variable's value; a stem's name
};

struct AddressDetails {
  bool swap = false;                        // ADDRESS alone
  std::string environment;                  // as written, when a taken constant
  const Expr *environment_value = nullptr;  // ADDRESS VALUE expr
  const Expr *command = nullptr;
  bool with = false;
  Redirection input, output, error;
};

struct TrapDetails {
  Condition condition = Condition::syntax;
  bool on = true;
  std::string trap_name;  // the label, as written (in capitals unless a string)
};

// A name of DROP or PROCEDURE EXPOSE: a variable, or "(variable)", whose value lists more.
struct NameItem {
  const Symbol *symbol;
  bool list;
};

enum class ClauseKind : std::uint8_t {
  null,  // an empty clause; never in the list, but a kind for the parser
  label,
  assign,
  command,
  address,
  call,
  call_on,    // CALL ON and CALL OFF
  signal,     // SIGNAL label and SIGNAL VALUE
  signal_on,  // SIGNAL ON and SIGNAL OFF
  drop,
  exit,
  return_,
  interpret,
  iterate,
  leave,
  nop,
  numeric_digits,
  numeric_fuzz,
  numeric_form,
  options,
  parse,
  procedure,
  push,
  queue,
  say,
  trace,
  if_,  // jump: where to go when the condition is 0
  then,
  else_,
  do_simple,
  end_simple,
  do_loop,   // jump: past its END, where a loop that never runs goes
  end_loop,  // jump: the DO it ends
  select,
  when,  // jump: the next WHEN, OTHERWISE or the failure
  otherwise,
  end_select,
  // Not clauses of the program, only steps of the list: never traced or counted.
  jump,         // jump: where the group that ends here goes on
  select_fails  // every WHEN was false and there is no OTHERWISE
};

// Details a clause kind needs beyond the common fields.
struct ClauseDetails {
  ParseDetails parse;
  LoopDetails loop;
  AddressDetails address;
  TrapDetails trap;
  std::vector<NameItem> names;
  CallSite *call = nullptr;
  std::string label;                // SIGNAL's target as written
  Keyword keyword = Keyword::none;  // NUMERIC FORM's, TRACE's constant...
  std::string setting;              // TRACE's constant setting
  std::uint32_t select_line = 0;    // select_fails: the SELECT's line
};

struct Clause {
  ClauseKind kind;
  // assign: the value is appended to the target in place ("v = v || ..."), nothing else in
  // it reading v.
  bool appends = false;
  std::int32_t line = 0;
  // The clause's text in the source, for tracing: from its first token to its last.
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t jump = 0;
  const Expr *expr = nullptr;
  const Symbol *target = nullptr;  // assign, PARSE VAR, ITERATE and LEAVE's loop variable
  std::uint32_t loop = 0;          // ITERATE and LEAVE: the clause index of their DO
  ClauseDetails *details = nullptr;
};

// A list of clauses parsed from one text: the program, or the string of an INTERPRET. It
// owns its clauses' expressions, symbols and details.
struct Chunk {
  std::string source;
  std::vector<Clause> clauses;
  std::deque<Expr> expressions;
  std::deque<Symbol> symbols;
  std::deque<CallSite> calls;
  std::deque<ClauseDetails> details;
  // Offsets of the lines' starts in source, for tracing and SOURCELINE.
  std::vector<std::uint32_t> line_starts;
  bool interpreted = false;
};

struct Label {
  std::uint32_t clause;  // index in the program's clauses
  bool trace_only;
};

// The program: its clauses, its labels (the first of each name) and the names of its slots,
// to which the text of each INTERPRET adds.
struct Program {
  Chunk main;
  std::unordered_map<std::string, Label> labels;
  std::vector<std::string> simple_names;  // by slot
  std::vector<std::string> stem_names;    // by slot, each with its "."
  std::unordered_map<std::string, std::uint32_t> simple_slots;
  std::unordered_map<std::string, std::uint32_t> stem_slots;
};

}  // namespace ombrix::rexx
