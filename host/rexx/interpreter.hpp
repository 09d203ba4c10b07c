// Runs a parsed program against the host: its variables live in an ombrix::VariablePool,
// and its external calls go through ombrix::Host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ast.hpp"
#include "limits.hpp"
#include "ombrix.hpp"

namespace ombrix::rexx {

class Interpreter {
 public:
  // argument: the program's one argument string, or none.
  Interpreter(Host &host, std::optional<std::string> argument, Limits limits = {});

  // The program's exit code. Throws RexxError when the program stops on an error.
  int run(const Program &program);

 private:
  struct Exit {
    int code;
  };

  void execute(const Block &block);
  void execute(const Instruction &instruction);
  void count_clause(int line);
  // Counts bytes of strings copied, compared or scanned against the work limit.
  void charge(std::size_t bytes);
  void say(const Instruction &instruction);
  // whole: the whole number the value stands for, where it is known.
  void assign(const SymbolRef &target, std::string value, int line,
              std::optional<long long> whole = std::nullopt);
  void append_to_target(const Instruction &instruction);
  void call(const Instruction &instruction);
  void do_group(const Instruction &instruction);
  void controlled_loop(const Instruction &instruction);
  void if_then(const Instruction &instruction);
  [[noreturn]] void exit_program(const Instruction &instruction);
  void drop(const Instruction &instruction);

  std::string evaluate(const Expression &expression);
  // The value of an operand, without a copy where it is a literal or a variable: the
  // reference lasts until the program's variables change. Other values go to scratch.
  const std::string &operand(const Expression &expression, std::string &scratch);
  const std::string &value_of(const SymbolRef &symbol, std::string &scratch);
  // A compound's derived name, in name.
  void derived_name(const SymbolRef &symbol, std::string &name);
  // A compound's place, made when create is set; none when it has none and create is not.
  // name is its derived name unless its place was found by number (then it is untouched).
  VariablePool::Variable *compound_place(const SymbolRef &symbol, std::string &name, bool create);
  // The value of an arithmetic expression without routine calls whose operands are whole
  // numbers and whose result has at most nine digits, computed without strings; none where
  // it needs the general way, which also reports the errors.
  std::optional<long long> whole_of(const Expression &expression);
  std::optional<long long> whole_of(const SymbolRef &symbol);
  std::string binary(const Expression &expression);
  std::string prefix(const Expression &expression);
  // The routine's value, or none when it returned none.
  std::optional<std::string> invoke(const std::string &name,
                                    const std::vector<ExpressionPtr> &argument_expressions,
                                    int line);
  void check_length(std::size_t length, int line) const;

  Host &host_;
  std::optional<std::string> argument_;
  Limits limits_;
  VariablePool variables_;
  // The program's simple variables and stems, by the slots the parser gave them.
  std::vector<VariablePool::Variable *> simple_;
  std::vector<VariablePool::Stem *> stems_;
  std::string name_;  // a compound's derived name, made anew for each use
  std::uint64_t clauses_ = 0;
  std::uint64_t work_ = 0;
  int line_ = 0;  // of the clause being executed
};

}  // namespace ombrix::rexx
