// The parsed form of a program in the subset ombrix runs. Variables are resolved once, when
// the program is parsed: every simple symbol and every stem gets a slot number, which the
// interpreter turns into its variable once before it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix::rexx {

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

// A symbol as the program refers to it.
struct SymbolRef {
  enum class Kind { constant, simple, stem, compound };
  struct Tail {
    bool is_constant;  // a number or empty: taken as written
    std::string text;  // upper-cased
    std::size_t slot;  // a simple symbol's slot
  };
  Kind kind = Kind::simple;
  std::string name;      // upper-cased: the constant's value, the simple name, or the stem with "."
  std::size_t slot = 0;  // a simple symbol's slot, or the stem's slot of a stem or compound
  std::vector<Tail> tails;
};

struct Expression;
using ExpressionPtr = std::unique_ptr<Expression>;

struct Expression {
  enum class Kind { literal, symbol, call, prefix, binary };
  Kind kind;
  int line;
  bool has_call = false;  // whether a routine is called in it, which may change variables
  Operator op = Operator::concatenate;  // prefix and binary
  std::optional<long long> whole;       // a literal's or constant symbol's value as a whole number
  std::string text;                     // literal value, or routine name (a quoted one as written)
  bool quoted = false;                  // a call whose name is a string, which skips labels
  SymbolRef symbol;                     // for symbol
  std::vector<ExpressionPtr> operands;  // call arguments (null when omitted), or operands
};

struct Instruction;
using Block = std::vector<Instruction>;

// One piece of a parsing template.
struct TemplateItem {
  enum class Kind {
    target,    // a variable, or "." to take a word and keep it nowhere
    literal,   // a string, or "(variable)": its value, searched for
    absolute,  // "n", "=n" or "=(variable)"
    forward,   // "+n" or "+(variable)", from where the last pattern matched
    backward,  // "-n" or "-(variable)"
  };
  Kind kind;
  int line;
  bool placeholder = false;    // target "."
  bool from_variable = false;  // a pattern's value is the variable's
  SymbolRef symbol;            // the target, or a pattern's variable
  std::string text;            // a literal pattern
  long long position = 0;      // a positional pattern's number
};
using Template = std::vector<TemplateItem>;

struct Instruction {
  enum class Kind {
    say,
    assign,
    call,
    do_block,
    if_then,
    exit,
    nop,
    drop,
    label,
    return_,
    procedure,
    parse,
    leave,
    iterate,
    select,
  };
  enum class Loop { once, repeat, forever, controlled };
  enum class Source { arg, var, value };  // what PARSE parses
  enum class LoopPart : char { to, by, for_ };
  Kind kind;
  int line;
  // say, assign, exit, return, if and when conditions, do count or start, parse value
  ExpressionPtr expression;
  // assign, do control variable, parse var; leave and iterate: the loop named, if any
  SymbolRef target;
  // An assignment "v = v || ..." whose other operands neither read v nor call a routine:
  // the value is appended to v in place.
  bool appends_to_target = false;
  std::vector<SymbolRef> names;          // drop, procedure expose; a "(list)" has is_list
  std::vector<bool> is_list;             // procedure expose, by name
  std::string routine;                   // call: upper-cased, or as written when quoted; label
  bool quoted = false;                   // call
  std::vector<ExpressionPtr> arguments;  // call
  Loop loop = Loop::once;
  ExpressionPtr to, by, for_count;  // do; any may be null
  std::vector<LoopPart> order;      // of to, by and for as written, which is how they are evaluated
  ExpressionPtr condition;          // do while or until
  bool until = false;
  Block body;  // do, otherwise
  std::unique_ptr<Instruction> then_branch, else_branch;
  std::vector<Instruction> whens;  // select: each with its condition and then_branch
  bool has_otherwise = false;
  int end_line = 0;  // select
  // do: the control variable as written, upper-cased; leave and iterate: the loop's name
  std::string control;
  Source source = Source::arg;  // parse
  bool upper = false;
  std::vector<Template> templates;
};

struct Program {
  Block instructions;
  // Labels at the program's top level, by name: the first instruction's index of each one
  // written first.
  std::map<std::string, std::size_t, std::less<>> labels;
  std::vector<std::string> simple_names;  // by slot
  std::vector<std::string> stem_names;    // by slot, each with its "."
};

}  // namespace ombrix::rexx
