// The interpreter's own structures, shared by its files: an activation (the program, or an
// internal routine being run) and the helpers they all use.
#pragma once

#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interpreter.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace ombrix::rexx {

// A chunk being run in an activation, for the traceback of an error.
struct Interpreter::Frame {
  const Chunk *chunk;
  const std::uint32_t *pc;
  Frame *outer;
};

// A repetitive DO's state while it runs: its TO, BY and FOR, or its count.
struct Interpreter::LoopState {
  std::optional<std::string> to;
  std::string by = "1";
  bool descending = false;
  std::optional<long long> repeat;
  std::optional<long long> for_count;
  // TO and BY as whole numbers, for the loops that count with machine integers.
  std::optional<long long> integer_to;
  std::optional<long long> integer_by = 1;
  // A simple control variable, whole-number TO and BY, no FOR, WHILE or UNTIL.
  bool counting = false;
};

// A condition a CALL ON delayed to the end of its clause.
struct Pending {
  bool waiting = false;
  std::string description;
  std::string extra;
  int line = 0;
};

// A value that activations share until one changes it: a routine call copies a pointer
// instead of its caller's traps and environments with their texts, and the first change
// gives the activation that makes it a copy of its own.
template <typename T>
class Shared {
 public:
  Shared() = default;
  explicit Shared(T value) : value_(std::make_shared<T>(std::move(value))) {}
  const T &operator*() const { return value_ ? *value_ : none_; }
  const T *operator->() const { return &**this; }
  T &own() {
    if (!value_) {
      value_ = std::make_shared<T>();
    } else if (value_.use_count() > 1) {
      value_ = std::make_shared<T>(*value_);
    }
    return *value_;
  }

 private:
  // What an activation that has none yet sees: made once, before the program runs.
  static inline const T none_{};
  std::shared_ptr<T> value_;
};

// The program, or an internal routine being run: what the standard keeps per #Level.
struct Interpreter::Activation {
  Activation *caller = nullptr;
  std::string name;
  std::vector<Argument> arguments;
  bool as_function = false;
  bool allow_procedure = false;  // until its first clause that is no label
  bool has_scope = false;        // it ran PROCEDURE
  NumericSettings numeric;
  char trace = 'N';
  bool interactive = false;
  Shared<std::array<Trap, condition_count>> traps;
  Shared<Environment> active, alternate;
  std::optional<TimeStamp> elapsed;
  ConditionInfo condition;
  // Made when a CALL ON first delays a condition: most activations never need it.
  std::unique_ptr<std::array<Pending, condition_count>> pending_events;
  bool any_pending = false;
  Pending &pending(Condition which) {
    if (!pending_events) pending_events = std::make_unique<std::array<Pending, condition_count>>();
    return (*pending_events)[static_cast<std::size_t>(which)];
  }
  bool waiting(Condition which) const {
    return pending_events && (*pending_events)[static_cast<std::size_t>(which)].waiting;
  }
  std::optional<std::string> result;  // RETURN's value
  int line = 0;                       // of the clause of the program being executed
  Frame *frame = nullptr;             // the innermost chunk being run
  std::uint64_t held = 0;             // bytes held for its arguments and its pool's entries
};

// What an operation costs besides its operands' bytes, so that many operations on short
// strings are bounded as much as a few on long ones: about the nanoseconds it takes.
inline constexpr std::uint64_t operation_cost = 32;

inline std::uint64_t Interpreter::tail_cost(std::size_t length) {
  return 2 * length + operation_cost;
}

// Set by request_halt, from any thread or a signal handler.
extern std::atomic<bool> halt_requested;

// At the end of each clause: one test on most clauses. The processor time is read every
// 1024th (it costs a system call); a HALT asked for and a delayed condition are rare.
inline void Interpreter::clause_end(Activation &activation) {
  if ((++cpu_check_ & 0x3FF) != 0 && !activation.any_pending &&
      !halt_requested.load(std::memory_order_relaxed)) {
    return;
  }
  clause_events(activation);
}

// Asked on every clause and operation: inline, so that a program not traced pays a compare.
inline bool Interpreter::tracing_clauses(const Activation &activation) const {
  return activation.trace == 'A' || activation.trace == 'I' || activation.trace == 'R';
}

inline bool Interpreter::tracing_results(const Activation &activation) const {
  return activation.trace == 'I' || activation.trace == 'R';
}

inline bool Interpreter::tracing_intermediates(const Activation &activation) const {
  return activation.trace == 'I';
}

// A variable a package's request names, as the pool finds it: a simple variable or stem
// (tail empty, stem holding the name), or a compound (stem with its "." and the tail). The
// stem and a tail taken as it is are views of the name given, which outlives the request; a
// substituted tail is made.
struct PoolName {
  std::string_view stem;
  std::string_view given_tail;
  std::string substituted_tail;
  bool substituted = false;
  bool compound = false;
  std::string_view tail() const {
    return substituted ? std::string_view(substituted_tail) : given_tail;
  }
  std::string whole() const {
    std::string name(stem);
    name += tail();
    return name;
  }
};

// The work of each file the module search tries: a stat, a load, or the loader's own search
// of its directories, which takes tens of microseconds.
inline constexpr std::uint64_t module_file_cost = 8192;

// A limit as a size: beyond what the machine can address it is no limit at all.
inline std::size_t as_size(std::uint64_t value) {
  return value > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(value);
}

inline std::string integer_text(long long value) {
  char digits[24];
  return std::string(integer_digits(value, digits));
}

// The length of integer_text(value).
inline std::size_t integer_length(long long value) {
  std::size_t length = value < 0 ? 2 : 1;
  // Negated in unsigned arithmetic, so that the most negative value is no overflow.
  for (unsigned long long rest = value < 0 ? 0 - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
       rest >= 10; rest /= 10) {
    ++length;
  }
  return length;
}

// Whether value has at most digits digits.
inline bool fits_digits(long long value, int digits) {
  static constexpr long long powers[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000};
  if (digits >= 19) return true;
  const long long bound = powers[digits];
  return value < bound && value > -bound;
}

// A compound symbol as written: "A.I.J", its stem and tails.
inline std::string symbol_spelling(const Symbol &symbol) {
  std::string spelling = symbol.name;
  for (std::size_t i = 0; i < symbol.tails.size(); ++i) {
    if (i > 0) spelling += '.';
    spelling += symbol.tails[i].text;
  }
  return spelling;
}

// PARSE SOURCE's system name.
inline constexpr std::string_view system_name = "LINUX";

}  // namespace ombrix::rexx
