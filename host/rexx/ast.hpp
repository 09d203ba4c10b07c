// The parsed form of a program in the subset ombrix runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ombrix::rexx {

// A symbol as the program refers to it.
struct SymbolRef {
  enum class Kind { constant, simple, stem, compound };
  struct Tail {
    bool is_constant;  // a number or empty: taken as written
    std::string text;  // upper-cased
  };
  Kind kind = Kind::simple;
  std::string name;  // upper-cased: the constant's value, the simple name, or the stem with "."
  std::vector<Tail> tails;
};

struct Expression;
using ExpressionPtr = std::unique_ptr<Expression>;

struct Expression {
  enum class Kind { literal, symbol, call, prefix, binary };
  Kind kind;
  int line;
  int depth = 1;     // of the tree below and including this node
  std::string text;  // literal value, operator, or routine name (a quoted one as written)
  SymbolRef symbol;  // for symbol
  std::vector<ExpressionPtr> operands;  // call arguments (null when omitted), or operands
};

struct Instruction;
using Block = std::vector<Instruction>;

struct Instruction {
  enum class Kind { say, assign, call, do_block, if_then, exit, nop, drop };
  enum class Loop { once, repeat, controlled };
  Kind kind;
  int line;
  ExpressionPtr expression;              // say, assign, exit, if condition, do count or start
  SymbolRef target;                      // assign, do control variable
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
};

}  // namespace ombrix::rexx
