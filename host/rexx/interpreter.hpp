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
  // How an instruction ends: on to the next one, or out of the groups around it up to the
  // loop that LEAVE or ITERATE named, or out of the routine.
  enum class Flow { next, leave, iterate, return_ };
  // An active routine, or the program itself (which has no caller).
  struct Frame {
    Frame *caller = nullptr;
    std::string name;
    std::vector<Argument> arguments;
    bool as_function = false;
    bool has_scope = false;
    std::size_t held_bytes = 0;  // its arguments and its procedure's places
    // The caller's variables by slot, while a procedure has variables of its own.
    std::vector<VariablePool::Variable *> caller_simple;
    std::vector<VariablePool::Stem *> caller_stems;
    std::vector<const Instruction *> loops;  // repetitive loops active in it, innermost last
  };

  Flow execute(const Block &block, std::size_t first = 0);
  Flow execute(const Instruction &instruction);
  // Inline, with the error made out of line: they run for every clause and operation.
  void count_clause(int line) {
    line_ = line;
    if (++clauses_ > limits_.clauses) clause_limit_passed(line);
  }
  [[noreturn]] void clause_limit_passed(int line) const;
  // Counts bytes of strings copied, compared or scanned against the work limit.
  void charge(std::size_t bytes) {
    work_ += bytes;
    if (work_ > limits_.work) work_limit_passed();
  }
  [[noreturn]] void work_limit_passed() const;
  void say(const Instruction &instruction);
  // whole: the whole number the value stands for, where it is known.
  void assign(const SymbolRef &target, std::string value, int line,
              std::optional<long long> whole = std::nullopt);
  // Held to the variable limits, as every assignment is.
  // Inline, as every assignment comes here.
  void assign_place(VariablePool::Variable &variable, std::string &&value, int line,
                    std::optional<long long> whole = std::nullopt) {
    if (!variable.exists && variables_.count() >= limits_.variables) variable_count_passed(line);
    variables_.assign(variable, std::move(value), whole);
    check_variable_bytes(line);
  }
  [[noreturn]] void variable_count_passed(int line) const;
  void check_variable_bytes(int line) const {
    if (variables_.bytes() > limits_.variable_bytes) variable_bytes_passed(line);
  }
  [[noreturn]] void variable_bytes_passed(int line) const;
  void append_to_target(const Instruction &instruction);
  void call(const Instruction &instruction);
  Flow do_group(const Instruction &instruction);
  // Whether a loop goes on after its body ended with flow, which becomes the loop's own.
  bool loop_goes_on(const Instruction &loop, Flow &flow) const;
  Flow select(const Instruction &instruction);
  bool condition(const Expression &expression, const char *keyword);
  [[noreturn]] void exit_program(const Instruction &instruction);
  Flow return_from_routine(const Instruction &instruction);
  void procedure(const Instruction &instruction);
  // Whether bytes more fit beside the variables and what the active routines hold.
  void check_room(std::size_t bytes, int line) const;
  // Memory a routine's frame holds while it runs, against the variable bytes.
  void hold(std::size_t bytes, Frame &owner, int line);
  Flow leave_or_iterate(const Instruction &instruction);
  void drop(const Instruction &instruction);
  void parse(const Instruction &instruction);
  void parse_template(const Template &items, std::string_view data);
  void parse_words(const Template &items, std::size_t first, std::size_t end,
                   std::string_view section);
  // An internal routine's value, or none when it returned none.
  std::optional<std::string> call_routine(std::size_t label, const std::string &name,
                                          std::vector<Argument> arguments, bool as_function,
                                          int line);

  // A slot's variable in the current scope, found when first used.
  VariablePool::Variable *simple_at(std::size_t slot);
  VariablePool::Stem *stem_at(std::size_t slot);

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
  std::optional<std::string> invoke(const std::string &name, bool quoted,
                                    const std::vector<ExpressionPtr> &argument_expressions,
                                    bool as_function, int line);
  void check_length(std::size_t length, int line) const;

  Host &host_;
  std::optional<std::string> argument_;
  Limits limits_;
  VariablePool variables_;
  const Program *program_ = nullptr;
  // The current scope's simple variables and stems, by the slots the parser gave them; null
  // until first used.
  std::vector<VariablePool::Variable *> simple_;
  std::vector<VariablePool::Stem *> stems_;
  Frame *frame_ = nullptr;
  const Instruction *flow_loop_ = nullptr;  // the loop a LEAVE or ITERATE is for
  std::optional<std::string> returned_;     // by the RETURN being carried out
  std::uintptr_t stack_base_ = 0;
  std::size_t held_bytes_ = 0;  // by the routines active: their arguments and places
  std::string name_;            // a compound's derived name, made anew for each use
  std::uint64_t clauses_ = 0;
  std::uint64_t work_ = 0;
  int line_ = 0;  // of the clause being executed
};

}  // namespace ombrix::rexx
