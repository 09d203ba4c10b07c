// Runs a program: its clauses in order, with the jumps of its groups, SIGNAL, calls of
// internal routines, built-in functions and the host's external functions, the conditions
// and their traps, tracing, the external data queue and commands to environments. Its
// variables are a package's pool during an external call.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "builtins.hpp"
#include "error.hpp"
#include "limits.hpp"
#include "ombrix.hpp"
#include "program.hpp"
#include "streams.hpp"
#include "variables.hpp"

namespace ombrix::rexx {

using ombrix::CallType;
// What a run is given, and how it ended (ombrix.hpp).
using RunOptions = ombrix::RunSettings;
using RunResult = ombrix::RunOutcome;

class Interpreter : public Context, public ombrix::Pool {
 public:
  Interpreter(Host &host, RunOptions options);
  ~Interpreter() override;
  Interpreter(const Interpreter &) = delete;
  Interpreter &operator=(const Interpreter &) = delete;

  // Parses the program and runs it.
  RunResult run(std::string_view source);

  // Context, for the built-in functions.
  const Limits &limits() const override { return options_.limits; }
  ArithmeticContext arithmetic() override;
  void charge(std::uint64_t units) override {
    work_ += units;
    if (work_ > options_.limits.work) work_limit_passed();
    if (work_ >= seconds_check_at_) seconds_check_due();
  }
  TimeStamp clause_time() override;
  std::optional<TimeStamp> &elapsed_origin() override;
  RandomState &random() override { return random_; }
  Streams &streams() override { return *streams_; }
  void raise_notready(std::string_view stream, std::string_view description) override;

  // Pool, for a package's requests during an external call.
  unsigned char set(std::string_view name, bool symbolic,
                    std::optional<std::string_view> value) override;
  unsigned char fetch(std::string_view name, bool symbolic, std::string &value) override;
  unsigned char drop(std::string_view name, bool symbolic) override;
  unsigned char next(std::string &name, std::string &value) override;
  void restart_walk() override;
  std::optional<std::string> private_info(std::string_view name) override;

  // For the state built-in functions (state_functions.cpp).
  struct ConditionInfo {
    std::string name;  // CONDITION('C'); empty when no condition was trapped
    std::string description;
    std::string extra;
    std::string instruction;  // CALL or SIGNAL
  };
  struct Trap {
    enum class State : std::uint8_t { off, on, delayed };
    State state = State::off;
    bool by_call = false;
    std::string label;
  };
  struct Environment {
    std::string name;
    Redirection input, output, error;
    // The streams or stems redirections name, evaluated when ADDRESS set them.
    std::string input_name, output_name, error_name;
  };
  const std::vector<Argument> &routine_arguments() const;
  const ConditionInfo &condition_info() const;
  Trap::State trap_state(Condition condition) const;
  const NumericSettings &numeric() const;
  // The trace setting as TRACE() gives it, and setting it.
  std::string trace_setting() const;
  void set_trace(std::string_view setting_text);
  const std::string &address_name() const;
  const Environment &address_environment() const;
  std::size_t queued() const { return queue_.size(); }
  std::size_t source_lines() const;
  std::string source_line(std::size_t n) const;
  Host &host() { return host_; }
  const RunOptions &options() const { return options_; }
  // VALUE and SYMBOL: a symbol's variable, tails substituted; with new_value it is assigned.
  // none when it has no value.
  long long stem_line_count(const std::string &stem);
  std::optional<std::string> symbol_value(std::string_view symbol,
                                          std::optional<std::string_view> new_value);
  // The variable a package's request or VALUE names, its tail substituted when symbolic.
  std::optional<struct PoolName> pool_name(std::string_view name, bool symbolic);
  struct PoolName checked_pool_name(std::string_view name, bool symbolic);
  // RXFUNCADD and RXFUNCDROP: a registration is held against the variable bytes while it
  // lasts.
  std::uint32_t register_function(std::string_view name, std::string_view module,
                                  std::string_view entry);
  std::uint32_t deregister_function(std::string_view name);

 private:
  struct LoopState;
  struct Activation;
  struct Frame;
  enum class Completion { end, returned };

  // Transfers of control, thrown through evaluation.
  struct SignalTo {
    Activation *activation;
    std::uint32_t clause;
  };
  struct ProgramEnd {
    std::optional<std::string> value;
  };
  struct Reported {
    int code;
  };
  // A package did what it must not during a call: the program ends with the host's report.
  struct PackageFault {
    std::string what;
  };

  // ---- clauses (interpreter.cpp) ----
  Completion run_chunk(const Chunk &chunk, std::uint32_t start, Activation &activation);
  // Inlined in run_chunk, its only caller: a call per clause costs more than most clauses.
  [[gnu::always_inline]] inline std::uint32_t execute(const Chunk &chunk, std::uint32_t pc,
                                                      Activation &activation,
                                                      std::vector<LoopState> &loops,
                                                      Completion &completion, bool &done);
  void count_clause() {
    if (++clauses_ > options_.limits.clauses) limit_passed(Limit::clauses, options_.limits);
  }
  [[noreturn]] void work_limit_passed() const;
  void check_seconds();
  void seconds_check_due();
  void clause_end(Activation &activation);
  // clause_end's work where one of its rare events may be due.
  void clause_events(Activation &activation);
  std::uint32_t signal_target(std::string_view name);
  std::uint32_t syntax_trapped(RexxError &error, Activation &activation);
  void report(const RexxError &error, Activation &activation);
  std::uint32_t start_loop(const Clause &clause, std::uint32_t pc, Activation &activation,
                           std::vector<LoopState> &loops);
  std::uint32_t iterate_loop(const Chunk &chunk, std::uint32_t do_clause, Activation &activation,
                             std::vector<LoopState> &loops);
  bool loop_goes_on(const LoopDetails &loop, LoopState &state, Activation &activation);

  // ---- instructions (instructions.cpp) ----
  void assign_clause(const Clause &clause, Activation &activation);
  void say(const Clause &clause, Activation &activation);
  void call_instruction(const Clause &clause, Activation &activation);
  void trap_instruction(const Clause &clause, Activation &activation);
  void drop_instruction(const Clause &clause, Activation &activation);
  void procedure(const Clause &clause, Activation &activation);
  void numeric_instruction(const Clause &clause, Activation &activation);
  void parse_instruction(const Clause &clause, Activation &activation);
  void parse_template(const std::vector<TemplateItem> &items, std::size_t &at,
                      std::string_view source, bool upper, Activation &activation);
  void push_or_queue(const Clause &clause, Activation &activation, bool push);
  void trace_instruction(const Clause &clause, Activation &activation);
  void address_instruction(const Clause &clause, Activation &activation);
  void command(const std::string &text, const Environment &environment, Activation &activation);
  Completion interpret(const Clause &clause, Activation &activation);
  [[noreturn]] void exit_instruction(const Clause &clause, Activation &activation);
  void return_instruction(const Clause &clause, Activation &activation);
  bool condition_value(const Expr &expr, int subcode, Activation &activation);
  bool comparison_truth(const Expr &expr, Activation &activation);
  std::string pull_line(Activation &activation);

  // ---- conditions ----
  // Raises a condition other than SYNTAX: a SIGNAL trap throws, a CALL trap is delayed to
  // the clause's end, an untrapped one is ignored (HALT stops the program).
  void raise(Condition condition, std::string description, std::string extra = {});
  void call_trap(Condition condition, Activation &activation);

  // ---- expressions (expressions.cpp) ----
  const std::string &value(const Expr &expr, std::string &scratch, Activation &activation);
  std::string evaluate(const Expr &expr, Activation &activation);
  const std::string &variable_value(const Symbol &symbol, std::string &scratch,
                                    Activation &activation);
  void binary(const Expr &expr, std::string &out, Activation &activation);
  // A binary operation's operands, left to right: the right one returned, the left one set
  // (a copy where a routine the right one calls could change it).
  const std::string &operand_values(const Expr &expr, std::string &left_scratch,
                                    std::string &right_scratch, const std::string *&left,
                                    Activation &activation);
  // An operand that is a whole number known without reading any text: its value, the length
  // of its text, and the work its evaluation is charged.
  struct IntegerOperand {
    long long value = 0;
    std::size_t length = 0;  // not set for an operation taken whole (nested true)
    std::uint64_t cost = 0;
  };
  // An operation is such an operand only when operations is true.
  bool known_integer(const Expr &operand, IntegerOperand &known, Activation &activation,
                     bool operations);
  // An arithmetic operation or a numeric comparison of such operands within machine words,
  // operations among them when nested is true; false when it must take the general path.
  bool integer_operation(const Expr &expr, IntegerOperand &result, Activation &activation,
                         bool nested);
  bool integer_attempt(const Expr &expr, IntegerOperand &result, Activation &activation,
                       bool nested);
  void prefix(const Expr &expr, std::string &out, Activation &activation);
  void arithmetic(Operator op, const std::string &left, const std::string &right, std::string &out,
                  Activation &activation);
  bool compare(Operator op, const std::string &left, const std::string &right,
               Activation &activation);
  std::optional<long long> integer_of(const Expr &expr, Activation &activation);
  std::optional<long long> integer_value(Variable &variable) {
    if (variable.integer_state > 0) return variable.integer;
    return integer_read(variable);
  }
  std::optional<long long> integer_read(Variable &variable);
  void check_length(std::uint64_t length) const {
    if (length > options_.limits.string_length) limit_passed(Limit::string_length, options_.limits);
  }

  // ---- variables ----
  // A simple variable's or a stem's place by its slot in the program, kept for the current
  // scope: found in the pool only on the first use in each scope.
  Variable *simple_at(std::uint32_t slot, bool create) {
    void *place = cached_place(simple_cache_, slot);
    return place != nullptr ? static_cast<Variable *>(place) : simple_found(slot, create);
  }
  Stem *stem_at(std::uint32_t slot, bool create) {
    void *place = cached_place(stem_cache_, slot);
    return place != nullptr ? static_cast<Stem *>(place) : stem_found(slot, create);
  }
  Variable *simple_found(std::uint32_t slot, bool create);
  Stem *stem_found(std::uint32_t slot, bool create);
  // A compound's tail, its parts substituted, charged; without a copy where the tail is one
  // part: the part's own text, which stays as it is while the compound is found or made.
  std::string_view tail_of(const Symbol &symbol);
  // The same, made into tail, uncharged: what it costs.
  std::uint64_t tail_text(const Symbol &symbol, std::string &tail);
  // One part of a tail: its variable's value, or the part as written.
  const std::string &tail_part(const Symbol::Tail &part);
  // What deriving a tail of length bytes is charged: the name is copied, then hashed where
  // it is looked up.
  static std::uint64_t tail_cost(std::size_t length);
  // A compound's one tail when it is a variable holding a whole number from 0 in its own
  // digits: the number and the length of its text (checked as tail_text checks it),
  // uncharged, so that the compound is found without the tail's text.
  bool index_tail(const Symbol &symbol, std::uint64_t &index, std::size_t &length);
  void assign(const Symbol &target, std::string &&value, Activation &activation,
              std::optional<long long> integer = std::nullopt);
  // The same, a simple variable's value copied into its own buffer or a whole number's text
  // written there, so that no string is made for it.
  void assign_text(const Symbol &target, std::string_view value, Activation &activation) {
    // A simple variable, PARSE's usual target, inline.
    if (target.kind != Symbol::Kind::simple) {
      assign_text_elsewhere(target, value, activation);
    } else if (!variables_.assign_text(*simple_at(target.slot, true), value)) {
      variables_full();
    }
  }
  void assign_text_elsewhere(const Symbol &target, std::string_view value, Activation &activation);
  // The variable an assignment to target reaches, made if need be (refused past the limits
  // for a value of value_size bytes); none for a stem.
  Variable *assignment_place(const Symbol &target, std::size_t value_size);
  void assign_integer(const Symbol &target, long long value, Activation &activation);
  void assign_named(std::string_view name, std::string_view value);
  void drop_named(std::string_view name);
  [[noreturn]] void variables_full() const;
  // RC, RESULT, SIGL and the like, and their reserved twins (.RC).
  void set_special(std::string_view name, std::string value);
  bool variable_has_value(const Symbol &symbol);
  std::optional<std::string> pool_value(const struct PoolName &name);
  // false when the entry that marks a compound dropped would pass the limit on bytes.
  bool pool_drop(const struct PoolName &name);
  std::optional<bool> pool_assign(const struct PoolName &name, std::string_view value);
  std::string source_string() const;

  // ---- calls ----
  std::optional<std::string> invoke(const CallSite &site, bool as_function, Activation &activation);
  std::optional<std::string> invoke_external(const CallSite &site, Activation &activation);
  std::optional<std::string> call_routine(std::uint32_t label, const std::string &name,
                                          std::vector<Argument> arguments, bool as_function,
                                          Activation &caller, const Condition *condition);
  void check_stack() const;

  // ---- tracing ----
  void trace_clause(const Chunk &chunk, const Clause &clause, Activation &activation,
                    std::string_view tag = "*-*");
  void trace_value(std::string_view tag, std::string_view value, Activation &activation);
  void write_trace(const std::string &line);
  // Lines of trace or of an error message: to the trace exit, or standard error.
  void write_lines(std::string_view text);
  // Flushes standard output before something goes to standard error, so that the two keep
  // their order; a failure is said once, with its reason.
  void flush_output();
  std::string trace_prefix(int line, std::string_view tag);
  bool tracing_clauses(const Activation &activation) const;
  bool tracing_results(const Activation &activation) const;
  bool tracing_intermediates(const Activation &activation) const;

  Host &host_;
  RunOptions options_;
  std::unique_ptr<Program> program_;
  Variables variables_;
  std::unique_ptr<Streams> streams_;
  std::deque<std::string> queue_;
  RandomState random_;
  Activation *current_ = nullptr;
  Activation *top_ = nullptr;
  // Slots' places in the current scope: a place found in a scope is kept with its serial.
  struct SlotCache {
    std::uint64_t serial = 0;
    void *place = nullptr;
  };
  // A slot's place kept for the current scope, or null.
  void *cached_place(const std::vector<SlotCache> &caches, std::uint32_t slot) const {
    if (slot >= caches.size()) return nullptr;
    const SlotCache &cache = caches[slot];
    return cache.serial == variables_.scope_serial() ? cache.place : nullptr;
  }
  std::vector<SlotCache> simple_cache_;
  std::vector<SlotCache> stem_cache_;
  std::string tail_;          // a compound's tail, made anew for each use
  std::string parse_buffer_;  // PARSE VAR's copy of its variable, its buffer kept
  // The whole number the last arithmetic operation gave, when it gave one: an assignment of
  // its result keeps it with the variable.
  std::optional<long long> integer_result_;
  // The last decimal result with its text, unless it was zero (written "0" whatever its
  // exponent): a sum in a loop takes it as its next operand, which is then not read again.
  struct LastDecimal {
    std::string text;
    Number number;
  };
  LastDecimal last_decimal_;
  int interpret_depth_ = 0;
  std::uint64_t clauses_ = 0;
  std::uint64_t work_ = 0;
  std::uint64_t clause_serial_ = 0;
  std::uint64_t time_serial_ = 0;
  TimeStamp time_ = 0;
  std::uintptr_t stack_limit_ = 0;  // the lowest frame address recursion may reach
  std::uint64_t cpu_check_ = 0;
  // The processor time is read again when the work reaches this, so that clauses that each
  // take long are stopped near the limit too, not after a thousand of them.
  std::uint64_t seconds_check_at_ = UINT64_MAX;
  int last_traced_line_ = -1;
  int line_width_ = 1;
  bool in_external_call_ = false;
  // The arguments of the external calls being made, innermost last: their room is kept from
  // call to call, so that a call's arguments are neither allocated nor cleared each time.
  std::vector<Argument> external_arguments_;
  bool output_lost_ = false;
  // The condition a CALL ON's handler is called for, for the activation it starts.
  const ConditionInfo *pending_information_ = nullptr;
  // The reserved symbols' values (.RC, .RESULT, .SIGL, .MN, .RS).
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> reserved_;
  // The slots of RC, RESULT and SIGL (special_variables), made for every program.
  struct SpecialVariable {
    std::string_view name;
    std::string_view twin;
  };
  static constexpr SpecialVariable special_variables[] = {
      {"RC", ".RC"}, {"RESULT", ".RESULT"}, {"SIGL", ".SIGL"}};
  std::array<std::uint32_t, std::size(special_variables)> special_slots_{};
  // The bytes of each registration RXFUNCADD made, by upper-cased name, held against the
  // variable bytes until RXFUNCDROP.
  std::unordered_map<std::string, std::uint64_t> registrations_held_;
};

}  // namespace ombrix::rexx
