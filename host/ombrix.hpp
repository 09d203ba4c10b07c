// libombrix: a stand-in SAA REXX host. It keeps the process's function registrations,
// loads external function packages on first call, passes calls to them and serves their
// variable-pool requests against the calling program's variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <ombrix/saa.h>

#define OMBRIX_API __attribute__((visibility("default")))

namespace ombrix {

// The variables that a package's RexxVariablePool requests act on, during an external call:
// an interpreter's program, or a host's own table. The host checks the request block and its
// buffers and applies its fault plan; a Pool does the work on variables. Each request answers
// the RXSHV_ flags of its outcome.
class OMBRIX_API Pool {
 public:
  virtual ~Pool();

  // name is as the request gives it. A direct name (SET, FETCH, DROPV) is a variable's name in
  // capitals, or a stem in capitals followed by any tail; a symbolic one (SYSET, SYFET, SYDRO)
  // is a symbol, upper-cased and its tail substituted as the language does. A name that is
  // neither answers RXSHV_BADN.
  // set: RXSHV_NEWV when the variable did not exist, RXSHV_MEMFL when it would pass the
  // program's limits (nothing is set then); value none leaves the variable unset (dropped).
  virtual unsigned char set(std::string_view name, bool symbolic,
                            std::optional<std::string_view> value) = 0;
  // fetch: the value, or the name itself and RXSHV_NEWV when the variable has none.
  virtual unsigned char fetch(std::string_view name, bool symbolic, std::string &value) = 0;
  // drop: RXSHV_NEWV when the variable did not exist.
  virtual unsigned char drop(std::string_view name, bool symbolic) = 0;
  // The next variable of the NEXTV walk that has a value, simple or compound, each returned
  // once, in an order of the pool's choosing; RXSHV_LVAR after the last. restart_walk starts
  // the walk again, as every other request and every external call do.
  virtual unsigned char next(std::string &name, std::string &value) = 0;
  virtual void restart_walk() = 0;
  // RXSHV_PRIV: VERSION, SOURCE, PARM, PARM.n and QUENAME; none for a name the pool does not
  // know (RXSHV_BADN).
  virtual std::optional<std::string> private_info(std::string_view name) = 0;
};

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

  // By name, as the requests name them; the name must be valid (see Pool).
  unsigned char set(std::string_view name, std::string_view value);
  // A variable's value, or none: a stem's own value for "S.", a compound's (or its stem's).
  std::optional<std::string> find(std::string_view name) const;
  bool drop(std::string_view name);
  // Limits that a package's SET keeps to: at most max_variables variables, and at most
  // max_bytes in names and values together; none until they are set.
  void set_limits(std::size_t max_variables, std::size_t max_bytes);
  // The variables that have a value, by name, in order.
  std::map<std::string, std::string, std::less<>> variables() const;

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

// Whether a name is a valid upper-case REXX symbol, as the pool demands of its callers.
OMBRIX_API bool is_valid_variable_name(std::string_view name);

// An argument as a program passes it: a string, or omitted.
using Argument = std::optional<std::string>;

struct CallResult {
  // RXFUNC_OK when the function ran; RXFUNC_NOTREG, RXFUNC_MODNOTFND or RXFUNC_ENTNOTFND when
  // the host could not reach it.
  std::uint32_t status = RXFUNC_OK;
  std::size_t return_code = 0;       // the function's own return value
  std::optional<std::string> value;  // its result, or none
  // Why the host could not reach the function, when it knows more than the status says: a
  // whole reason in lower case, such as "module "m" could not be loaded: ..." with the
  // loader's own message for each file it refused. Empty otherwise.
  std::string detail;
};

enum class LoadScope { local, global };

// Where sound SAA hosts differ, the reading this host takes.
// A SET whose value pointer is null (an omitted argument passed on as received): stored as
// the empty string, or taken as no value, which leaves the variable uninitialised.
enum class NullValueSet { store_empty, leave_unset };
// A registration whose module or entry point cannot be found: registered all the same and
// refused at the first call, or refused at registration with RXFUNC_MODNOTFND or
// RXFUNC_ENTNOTFND.
enum class RegistrationCheck { at_first_call, at_registration };

class OMBRIX_API Host {
 public:
  // The process's host, behind the SAA services.
  static Host &instance();

  std::uint32_t register_function(std::string_view name, std::string_view module,
                                  std::string_view entry);
  std::uint32_t deregister_function(std::string_view name);
  bool is_registered(std::string_view name) const;

  // Calls the registered function name with the program's variables current on this thread.
  // The function is given the argument strings themselves, not copies (std::string keeps each
  // terminated), as the char * of the C form: a function only reads them, but one that
  // writes through them changes these strings. Pass strings of the call's own, such as the
  // values just evaluated for it, never a variable's storage.
  CallResult call(Pool &variables, std::string_view name,
                  std::span<const Argument> arguments);

  // Modules load with RTLD_NOW and this scope; some hosts make every symbol global.
  void set_load_scope(LoadScope scope);
  void set_null_value_set(NullValueSet reading);
  void set_registration_check(RegistrationCheck check);
  // Searched after OMBRIX_PATH and before the loader's default.
  void add_module_directory(std::string directory);
  // Without the loader's default search, only the named directories provide modules.
  void use_loader_search(bool use);

  // Fault injection: a failed request sets no variable and answers with code.
  void fail_nth_set(unsigned nth, unsigned char code);  // counting SETs from 1 from now on
  void fail_sets_of(std::string name, unsigned char code);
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

}  // namespace ombrix
