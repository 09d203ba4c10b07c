// Runs a parsed program against the host: its variables live in an ombrix::VariablePool,
// and its external calls go through ombrix::Host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ast.hpp"
#include "ombrix.hpp"

namespace ombrix::rexx {

struct Limits {
  std::uint64_t clauses = 100'000'000;  // clauses executed, so no loop runs forever
  std::size_t string_length = std::size_t{16} * 1024 * 1024;
  std::size_t variables = 1'000'000;
  std::size_t variable_bytes = std::size_t{1} << 30;
};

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
  void say(const Instruction &instruction);
  void assign(const SymbolRef &target, const std::string &value, int line);
  void call(const Instruction &instruction);
  void do_group(const Instruction &instruction);
  void controlled_loop(const Instruction &instruction);
  void if_then(const Instruction &instruction);
  [[noreturn]] void exit_program(const Instruction &instruction);
  void drop(const Instruction &instruction);

  std::string evaluate(const Expression &expression);
  std::string value_of(const SymbolRef &symbol);
  std::string variable_name(const SymbolRef &symbol);
  std::string binary(const Expression &expression);
  std::string prefix(const Expression &expression);
  // The routine's value, or none when it returned none.
  std::optional<std::string> invoke(const std::string &name,
                                    const std::vector<ExpressionPtr> &argument_expressions,
                                    int line);
  std::optional<std::string> builtin(const std::string &name,
                                     const std::vector<std::optional<std::string>> &arguments,
                                     int line, bool &found);
  std::string checked_length(std::string value, int line) const;

  Host &host_;
  std::optional<std::string> argument_;
  Limits limits_;
  VariablePool variables_;
  std::uint64_t clauses_ = 0;
};

}  // namespace ombrix::rexx
