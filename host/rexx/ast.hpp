// The parsed form of a program in the subset ombrix runs. Variables are resolved once, when
// the program is parsed: every simple symbol and every stem gets a slot number, which the
// interpreter turns into its variable once before it runs.
#pragma once

#include <cstddef>
#include <cstdint>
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
  bool in_subset;             // whether ombrix runs it
};

// Indexed by Operator.
inline constexpr OperatorInfo operator_table[] = {
    {Operator::or_, "|", 1, true},
    {Operator::exclusive_or, "&&", 1, false},
    {Operator::and_, "&", 2, true},
    {Operator::equal, "=", 3, true},
    {Operator::not_equal, "\\=", 3, true},
    {Operator::greater, ">", 3, true},
    {Operator::less, "<", 3, true},
    {Operator::greater_or_equal, ">=", 3, true},
    {Operator::less_or_equal, "<=", 3, true},
    {Operator::less_or_greater, "<>", 3, false},
    {Operator::greater_or_less, "><", 3, false},
    {Operator::strictly_equal, "==", 3, true},
    {Operator::strictly_not_equal, "\\==", 3, true},
    {Operator::strictly_greater, ">>", 3, false},
    {Operator::strictly_less, "<<", 3, false},
    {Operator::strictly_greater_or_equal, ">>=", 3, false},
    {Operator::strictly_less_or_equal, "<<=", 3, false},
    {Operator::not_greater, "\\>", 3, false},
    {Operator::not_less, "\\<", 3, false},
    {Operator::strictly_not_greater, "\\>>", 3, false},
    {Operator::strictly_not_less, "\\<<", 3, false},
    {Operator::concatenate, "||", 4, true},
    {Operator::abut, "", 4, true},
    {Operator::blank, " ", 4, true},
    {Operator::add, "+", 5, true},
    {Operator::subtract, "-", 5, true},
    {Operator::multiply, "*", 6, true},
    {Operator::divide, "/", 6, true},
    {Operator::integer_divide, "%", 6, true},
    {Operator::remainder, "//", 6, true},
    {Operator::power, "**", 7, true},
    {Operator::not_, "\\", 0, true},
    {Operator::minus, "-", 0, true},
    {Operator::plus, "+", 0, true},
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
  SymbolRef symbol;                     // for symbol
  std::vector<ExpressionPtr> operands;  // call arguments (null when omitted), or operands
};

struct Instruction;
using Block = std::vector<Instruction>;

struct Instruction {
  enum class Kind { say, assign, call, do_block, if_then, exit, nop, drop };
  enum class Loop { once, repeat, controlled };
  Kind kind;
  int line;
  ExpressionPtr expression;  // say, assign, exit, if condition, do count or start
  SymbolRef target;          // assign, do control variable
  // An assignment "v = v || ..." whose other operands neither read v nor call a routine:
  // the value is appended to v in place.
  bool appends_to_target = false;
  std::vector<SymbolRef> names;          // drop
  std::string routine;                   // call: upper-cased, or as written when quoted
  std::vector<ExpressionPtr> arguments;  // call
  Loop loop = Loop::once;
  ExpressionPtr to, by;       // controlled do; either may be null
  bool by_before_to = false;  // they are evaluated in the order written
  Block body;                 // do
  std::unique_ptr<Instruction> then_branch, else_branch;
};

struct Program {
  Block instructions;
  std::vector<std::string> simple_names;  // by slot
  std::vector<std::string> stem_names;    // by slot, each with its "."
};

}  // namespace ombrix::rexx
