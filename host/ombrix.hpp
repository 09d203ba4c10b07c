// libombrix: a stand-in SAA REXX host. It keeps the process's function registrations,
// loads external function packages on first call, passes calls to them and serves their
// variable-pool requests against the calling program's variables.
#pragma once

#if !defined(__cplusplus) || __cplusplus < 202002L
#error \
    "ombrix.hpp needs C++20: compile with -std=c++20 or later (a package needs only <ombrix/saa.h>)"
#else  // the whole API, so that an older compiler stops at the #error

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <ombrix/saa.h>

#define OMBRIX_API __attribute__((visibility("default")))

namespace ombrix {

// An argument as a program passes it: a string, or omitted.
using Argument = std::optional<std::string>;

// The variables that a package's RexxVariablePool requests act on, during an external call:
// an interpreter's program, or a host's own table. The host checks the request block, its
// buffers and the name's form, applies its fault plan, and copies values out; a Pool does
// the work on variables. Each request answers the RXSHV_ flags of its outcome.
class OMBRIX_API Pool {
 public:
  virtual ~Pool();

  // name has been checked by the host, which answers RXSHV_BADN itself for any other. A
  // direct name (SET, FETCH, DROPV) is a stem in capitals (a symbol that does not start
  // with a digit or a dot) followed, after its first dot, by any tail, taken as it is:
  // "X", "S." (the stem), "S.1", "S.a b". A symbolic one (SYSET, SYFET, SYDRO) is a symbol
  // of that kind, already upper-cased by the host; the Pool substitutes its tail as the
  // language does: each part of the tail between dots that names a simple variable with a
  // value is replaced by that value, the others stay as they are.
  // set: RXSHV_NEWV when the variable did not exist, RXSHV_MEMFL when it would pass the
  // program's limits (nothing is set then); value none leaves the variable unset (dropped).
  virtual unsigned char set(std::string_view name, bool symbolic,
                            std::optional<std::string_view> value) = 0;
  // fetch: the value, or the name itself and RXSHV_NEWV when the variable has none (the
  // derived name, for a symbolic request).
  virtual unsigned char fetch(std::string_view name, bool symbolic, std::string &value) = 0;
  // drop: RXSHV_NEWV when the variable did not exist.
  virtual unsigned char drop(std::string_view name, bool symbolic) = 0;
  // The next variable of the NEXTV walk that has a value, simple or compound, each returned
  // once, in an order of the pool's choosing; RXSHV_LVAR after the last. restart_walk starts
  // the walk again, as every other request and every external call do.
  virtual unsigned char next(std::string &name, std::string &value) = 0;
  virtual void restart_walk() = 0;
  // RXSHV_PRIV: VERSION, SOURCE, PARM, PARM.n and QUENAME (private_info_of answers them
  // from a ProgramInfo); none for a name the pool does not know (RXSHV_BADN).
  virtual std::optional<std::string> private_info(std::string_view name) = 0;
};

// What RXSHV_PRIV tells of a program.
struct ProgramInfo {
  std::string version;              // PARSE VERSION's string
  std::string source;               // PARSE SOURCE's string
  std::vector<Argument> arguments;  // the program's arguments: PARM and PARM.n
  std::string queue = "SESSION";    // QUENAME: the current queue's name
};

// The answer to RXSHV_PRIV for name: VERSION, SOURCE, QUENAME; PARM, the number of
// arguments; PARM.n for a whole number n from 1, the n-th argument, empty when it is
// omitted or beyond the last (as ARG(n) is). None for any other name.
OMBRIX_API std::optional<std::string> private_info_of(const ProgramInfo &info,
                                                      std::string_view name);
// This library's PARSE VERSION string: "REXX-ombrix_1.0.0 5.00 20 Dec 2026".
OMBRIX_API std::string library_version();

// A host's own variables, for a host that calls packages without running a program: simple
// variables, stems and their compounds by derived name ("S.1"), values being byte strings. An
// assigned stem's value is every compound's that is not set or dropped itself. Its layout is
// a pointer, whatever it holds.
class OMBRIX_API VariablePool : public Pool {
 public:
  VariablePool();
  ~VariablePool() override;
  VariablePool(VariablePool &&) noexcept;
  VariablePool &operator=(VariablePool &&) noexcept;

  // By name, as the requests name them; the name must be valid (see Pool). Not held to the
  // limits. RXSHV_NEWV when the variable did not exist, RXSHV_BADN for an invalid name.
  unsigned char set(std::string_view name, std::string_view value);
  // A variable's value, or none: a stem's own value for "S.", a compound's (or its stem's).
  std::optional<std::string> find(std::string_view name) const;
  bool drop(std::string_view name);
  // Limits that a package's SET keeps to: at most max_variables variables (an assigned
  // stem's own value counts as one), and at most max_bytes in names and values together;
  // none until they are set.
  void set_limits(std::size_t max_variables, std::size_t max_bytes);
  // The variables that have a value, by name, in order; a stem's own value is not among them.
  std::map<std::string, std::string, std::less<> > variables() const;
  // What RXSHV_PRIV answers; until it is set, library_version(), "LINUX COMMAND ombrix", no
  // arguments and the queue "SESSION".
  void set_program_info(ProgramInfo info);

  unsigned char set(std::string_view name, bool symbolic,
                    std::optional<std::string_view> value) override;
  unsigned char fetch(std::string_view name, bool symbolic, std::string &value) override;
  unsigned char drop(std::string_view name, bool symbolic) override;
  unsigned char next(std::string &name, std::string &value) override;
  void restart_walk() override;
  std::optional<std::string> private_info(std::string_view name) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Makes a program's variables the ones RexxVariablePool serves on this thread while it
// lives, as during an external call: for hosts that call a package's entry points directly.
class OMBRIX_API ActiveVariables {
 public:
  explicit ActiveVariables(Pool &pool);
  ~ActiveVariables();
  ActiveVariables(const ActiveVariables &) = delete;
  ActiveVariables &operator=(const ActiveVariables &) = delete;

 private:
  Pool *saved_;
};

// Whether a name is a valid upper-case REXX symbol that names a variable: symbol
// characters, not starting with a digit or a dot.
OMBRIX_API bool is_valid_variable_name(std::string_view name);

struct CallResult {
  // RXFUNC_OK when the function ran; RXFUNC_NOTREG, RXFUNC_MODNOTFND or RXFUNC_ENTNOTFND when
  // the host could not reach it.
  std::uint32_t status = RXFUNC_OK;
  std::size_t return_code = 0;       // the function's own return value
  std::optional<std::string> value;  // its result, or none
  // Why the host could not reach the function: a whole reason in lower case, such as
  // "module "m" not found: ..." naming each file tried, or "module "m" has no entry point
  // "E"". Empty when the function ran.
  std::string detail;
  // The function ran but its result was longer than the host's result limit: not copied,
  // value none; result_length says how long it was (Error 52 for an interpreter).
  bool result_too_long = false;
  std::size_t result_length = 0;
  // What the package did wrong during the call, found by the host, as a whole sentence
  // without a final stop: "package M, function F: " and what it did, several joined by
  // "; ". A non-empty fault ends the program; value is then none unless the fault is only
  // memory it did not give back. Empty for a sound call.
  std::string fault;
};

// The exit code of a process whose package wrote where it must not (past its result
// buffer, into an argument) during a checked call, after the report on standard error.
inline constexpr int package_fault_exit_code = 70;

enum class LoadScope { local, global };

// Where sound SAA hosts differ, the reading this host takes.
// A SET whose value pointer is null (an omitted argument passed on as received): stored as
// the empty string, or taken as no value, which leaves the variable uninitialised.
enum class NullValueSet { store_empty, leave_unset };
// A registration whose module or entry point cannot be found: registered all the same and
// refused at the first call, or refused at registration with RXFUNC_MODNOTFND or
// RXFUNC_ENTNOTFND.
enum class RegistrationCheck { at_first_call, at_registration };

// The readings a host takes, those given; parse_variants reads them from a comma-separated
// list of null-value=empty|unset and missing-routine=at-call|at-registration.
struct Variants {
  std::optional<NullValueSet> null_value;
  std::optional<RegistrationCheck> registration_check;
};
// Throws std::invalid_argument naming a bad or empty entry.
OMBRIX_API Variants parse_variants(std::string_view text);

// The variable-pool requests a fault plan can make fail.
enum class PoolRequest : unsigned char {
  set,             // RXSHV_SET
  fetch,           // RXSHV_FETCH
  drop,            // RXSHV_DROPV
  symbolic_set,    // RXSHV_SYSET
  symbolic_fetch,  // RXSHV_SYFET
  symbolic_drop,   // RXSHV_SYDRO
  next,            // RXSHV_NEXTV
  private_info,    // RXSHV_PRIV
};

// One planned fault of a variable-pool request: every request of its kind for the name
// (as the request gives it; a symbolic one upper-cased, before its tail is substituted; a
// PRIV one VERSION, SOURCE, PARM, PARM.n or QUENAME), or the nth request of its kind, from
// 1, counted from when the plan is set (nth 0: by name). The request does nothing and
// answers code; code RXSHV_OK lets it through.
struct PoolFault {
  PoolRequest request = PoolRequest::set;
  std::string name;
  std::uint32_t nth = 0;
  unsigned char code = RXSHV_OK;
  bool operator==(const PoolFault &) const = default;
};

// What the host answers on purpose instead of doing what it was asked, so that a package's
// handling of every failure can be tested.
struct FaultPlan {
  std::vector<PoolFault> pool_faults;
  // Registering or dropping the name (matched without regard to case) answers the code and
  // does nothing.
  std::map<std::string, std::uint32_t, std::less<> > registrations;
  std::map<std::string, std::uint32_t, std::less<> > deregistrations;
  // The K-th calls of RexxAllocateMemory, from 1, counted from when the plan is set (the
  // host's own allocations for a FETCH, NEXTV or PRIV without a buffer included), return
  // null.
  std::set<std::uint64_t> failing_allocations;
};

// Reads a plan from a comma-separated list of entries KIND=TARGET:CODE, and alloc=K:
//   set= fetch= drop= syset= syfetch= sydrop= priv=NAME:CODE (CODE 0 to 255)
//   nth-set= nth-fetch= nth-drop= nth-syset= nth-syfetch= nth-sydrop= nth-next=
//   nth-priv=K:CODE (K 1 to 4294967295, CODE 0 to 255)
//   register= deregister=NAME:CODE (CODE 0 to 4294967295)
//   alloc=K (K 1 to 18446744073709551615)
// An empty text is no fault. Throws std::invalid_argument for an entry it cannot read or
// that repeats another's target, naming the entry: "entry "set=A:x": CODE must be ...".
OMBRIX_API FaultPlan parse_fault_plan(std::string_view text);

class OMBRIX_API Host {
 public:
  // The process's host, behind the SAA services.
  static Host &instance();

  std::uint32_t register_function(std::string_view name, std::string_view module,
                                  std::string_view entry);
  // A function of the embedding program itself, as RexxRegisterFunctionExe registers it.
  std::uint32_t register_handler(std::string_view name, RexxFunctionHandler *handler);
  std::uint32_t deregister_function(std::string_view name);
  bool is_registered(std::string_view name) const;

  // Calls the registered function name with the variables of pool serving its requests on
  // this thread, and starts their NEXTV walk afresh. Checked (the default), the function is
  // given copies of the arguments in read-only pages and a result buffer that ends at an
  // inaccessible page; a write into either ends the process with a report on standard
  // error and package_fault_exit_code. Unchecked, it is given the argument strings
  // themselves (std::string keeps each terminated): a function only reads them, but one
  // that writes through them changes these strings, so pass strings of the call's own.
  CallResult call(Pool &variables, std::string_view name, std::span<const Argument> arguments);

  // Checked calls (see call) cost a copy of the arguments and two system calls; a host
  // that trusts its packages may turn them off.
  void set_checked_calls(bool checked);
  // Registrations take their names' bytes and 64 more each; a registration past this many
  // bytes in all answers RXFUNC_NOMEM. None until it is set.
  void set_registration_limit(std::size_t bytes);
  // A result longer than this is not copied (CallResult::result_too_long). None until set.
  void set_result_limit(std::size_t bytes);
  // How many files the module search has tried on the calling thread, from its start.
  static std::uint64_t files_tried();

  // Modules load with RTLD_NOW and this scope; some hosts make every symbol global.
  void set_load_scope(LoadScope scope);
  void set_null_value_set(NullValueSet reading);
  void set_registration_check(RegistrationCheck check);
  void set_variants(const Variants &variants);
  // Searched after OMBRIX_PATH and before the loader's default, in the order added; a
  // directory added again keeps its first place.
  void add_module_directory(std::string directory);
  // Without the loader's default search, only the named directories provide modules.
  void use_loader_search(bool use);

  // Fault injection: the plan replaces the one before, its counts start from 1. Throws
  // std::invalid_argument for a fault it cannot hold (an invalid name, nth 0 with no name,
  // two faults of one target).
  void set_fault_plan(const FaultPlan &plan);
  // Adds to the plan in force.
  void answer_registration(std::string_view name, std::uint32_t code);
  void answer_deregistration(std::string_view name, std::uint32_t code);
  void clear_faults();

  // Forgets every registration and fault; loaded modules stay, as running code may be theirs.
  void reset();

  // Serves one RexxVariablePool call for the pool current on this thread.
  std::uint32_t serve_variable_pool(SHVBLOCK *request);

  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

 private:
  Host();
  ~Host();
  struct State;
  State *state_;
};

// ---- running programs ----------------------------------------------------------------

// What a program may take. Each limit passed stops it with Error 5.1 naming the limit (Error
// 11 for nesting and for recursion deeper than the stack allows).
struct Limits {
  std::uint64_t clauses = 100'000'000;  // clauses executed, so no loop runs forever
  // Units of work (docs/ombrix.md says what one is), so that no loop over long strings or
  // many digits runs for long within its clauses.
  std::uint64_t work = std::uint64_t{1} << 34;
  std::uint64_t string_length = std::uint64_t{16} * 1024 * 1024;
  std::uint64_t variables = 1'000'000;
  // Names and values of the variables, with what else a program holds while it runs: the
  // arguments of calls being made, the queue, its pools' entries.
  std::uint64_t variable_bytes = std::uint64_t{1} << 29;
  std::uint64_t program_bytes = std::uint64_t{4} * 1024 * 1024;
  std::uint64_t seconds = 0;    // of processor time; 0 for none
  std::uint64_t streams = 100;  // streams open at once
};

// One limit as a command line sets it: its option ("--max-clauses"), what it bounds for a
// help text ("stop after N clauses"), what its error says was passed ("more than N
// clauses"), and its field. One table, for ombrix --help, its manual page and the errors.
struct LimitOption {
  std::string_view option;
  std::string_view help;
  std::string_view passed;
  std::uint64_t Limits::*field;
};
OMBRIX_API std::span<const LimitOption> limit_options();

// How a program is invoked, as PARSE SOURCE tells it.
enum class CallType { command, subroutine, function };

// Where a program's output and input go instead of standard output, standard error and
// standard input, as an embedding program's exits take them. A function that is not set,
// or that returns false (none for pull), leaves the line to the standard stream.
struct ProgramIo {
  std::function<bool(std::string_view line)> say;    // a line of SAY
  std::function<bool(std::string_view line)> trace;  // a line of trace or of an error message
  // A line for PULL and PARSE PULL when the queue is empty.
  std::function<std::optional<std::string>()> pull;
  // Before the first clause and after the last, with the program's variables in the pool.
  std::function<void()> initialization;
  std::function<void()> termination;
};

struct RunSettings {
  std::string program_name = "-";  // in messages and PARSE SOURCE
  std::vector<Argument> arguments;
  CallType call_type = CallType::command;
  std::string environment = "SYSTEM";  // where commands go at first
  Limits limits;
  // false: every command raises FAILURE without running, and named files are refused, so
  // that an untrusted program reaches nothing outside.
  bool commands = true;
  ProgramIo io;
  // When given, set on the host, where they stay for later runs and calls.
  std::optional<Variants> variants;
  std::optional<bool> checked_calls;
  // When given, the run's plan of faults, which the host clears when the run ends; when not
  // given, the host's plan in force (OMBRIX_FAULTS's in the ombrix command).
  std::optional<FaultPlan> faults;
};

struct RunOutcome {
  std::optional<std::string> value;  // of the EXIT or RETURN that ended it
  // The REXX error number that stopped the program (reported on standard error, or to the
  // trace exit), or package_fault_exit_code; 0 when it ended well.
  int error = 0;
  // Standard output could not be written, and that was said on standard error already.
  bool output_lost = false;
};

// Parses and runs a program's text with the host's registrations and the settings.
OMBRIX_API RunOutcome run_program(std::string_view source, const RunSettings &settings,
                                  Host &host = Host::instance());
// The same for the program in a file, or any stream that reads to its end such as a pipe or
// a FIFO, or standard input for "-": one that cannot be read, as a directory cannot, is
// Error 3.1.
OMBRIX_API RunOutcome run_program_file(const std::string &path, const RunSettings &settings,
                                       Host &host = Host::instance());

// Asks the program running (in any thread) to stop with the HALT condition at its next
// clause's end, as SIGINT does in the ombrix command. Safe in a signal handler.
OMBRIX_API void request_halt() noexcept;

}  // namespace ombrix

#endif  // C++20
