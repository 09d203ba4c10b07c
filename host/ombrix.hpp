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

// One program's variables: simple variables, stems, and the compounds of each stem by their
// derived names ("S.1", and "S." for a compound whose tail is empty); values are byte
// strings. An assigned stem's value is every compound's that is not set or dropped itself.
class OMBRIX_API VariablePool {
 public:
  // A variable's place. Once asked for, it stays where it is for the pool's life, set or
  // not: an interpreter finds the places of a program's symbols once, before it runs.
  struct Variable {
    std::string value;
    bool exists = false;
    bool dropped = false;  // a compound dropped since its stem was assigned
    std::size_t name_size = 0;
    // The whole number the value stands for, where a host that computes with it knows it;
    // every change of the value through the pool forgets it.
    std::optional<long long> whole;
    bool whole_written = false;  // the value is that number written plainly
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Places = std::unordered_map<std::string, Variable, Hash, std::equal_to<>>;
  struct Stem {
    std::optional<std::string> value;  // once the stem is assigned
    Places compounds;                  // by derived name
    // Places of compounds whose one tail is a small whole number, by that number, as far as
    // a host has found them: a loop over a stem then needs no name and no hashing.
    std::vector<Variable *> numbered;
  };

  VariablePool();

  // By name, as the variable-pool interface names them.
  // RXSHV_NEWV when the variable did not exist, RXSHV_OK otherwise. Not held to the limits:
  // the program's own assignments are its interpreter's to check.
  unsigned char set(std::string_view name, std::string_view value);
  // Limits that a package's SET must keep to: at most max_variables variables, which only a
  // SET that creates a variable can pass, and at most max_bytes in names and values together.
  // None until they are set.
  void set_limits(std::size_t max_variables, std::size_t max_bytes);
  // As set, unless the variable would pass the limits: then RXSHV_MEMFL, and nothing is set.
  unsigned char set_within_limits(std::string_view name, std::string_view value);
  // A simple or compound variable's own value, or none.
  const std::string *find(std::string_view name) const;
  bool drop(std::string_view name);
  // Assigning to a stem gives every compound of it this value; dropping a stem drops them all.
  void set_stem(std::string_view stem, std::string_view value);
  void drop_stem(std::string_view stem);
  const std::string *stem_value(std::string_view stem) const;
  // A compound's value: its own, else its stem's unless it was dropped after the stem was
  // assigned, which leaves it uninitialised.
  const std::string *compound_value(std::string_view name, std::string_view stem) const;

  // By place, as an interpreter uses them.
  Variable &simple_place(std::string_view name);
  Stem &stem_place(std::string_view stem);
  // whole, when given, is the whole number value writes plainly.
  unsigned char assign(Variable &variable, std::string value,
                       std::optional<long long> whole = std::nullopt);
  // Appends to a variable that exists.
  void append(Variable &variable, std::string_view text);
  void drop(Variable &variable);
  Variable &compound_place(Stem &stem, std::string_view name);
  const std::string *compound_value(const Stem &stem, std::string_view name) const;
  void assign_stem(Stem &stem, std::string value);
  void drop_stem(Stem &stem);

  // A procedure's variables, in place of its caller's until pop_scope. expose_simple and
  // expose_stem make a name of the caller's the same variable in the new scope; they are
  // called before the procedure runs, and tell whether the caller's scope got a new place
  // for it. Popping a scope drops the variables of its own.
  void push_scope();
  void pop_scope();
  bool expose_simple(std::string_view name);
  bool expose_stem(std::string_view stem);

  // The variables of the current scope that exist, by name, in order.
  std::map<std::string, std::string, std::less<>> variables() const;
  std::size_t count() const { return count_; }
  // What the names and values take together, in bytes.
  std::size_t bytes() const { return bytes_; }

  // The NEXTV walk, over the variables in the order of their names: the one after the last
  // returned; any other request restarts it.
  std::optional<std::pair<std::string, std::string>> next_in_walk();
  void restart_walk() { walk_.reset(); }

 private:
  const Variable *find_variable(std::string_view name) const;
  bool fits_limits(std::string_view name, std::string_view value, const std::string *old_value,
                   bool is_new) const;

  struct Scope {
    Places simple;
    std::unordered_map<std::string, Stem, Hash, std::equal_to<>> stems;
    // The caller's places of the names a procedure exposes.
    std::unordered_map<std::string, Variable *, Hash, std::equal_to<>> exposed;
    std::unordered_map<std::string, Stem *, Hash, std::equal_to<>> exposed_stems;
  };
  Scope &scope() { return *scopes_.back(); }
  const Scope &scope() const { return *scopes_.back(); }
  static Variable &place_in(Scope &scope, std::string_view name);
  static Stem &stem_in(Scope &scope, std::string_view stem);
  const Stem *find_stem(std::string_view stem) const;

  // The program's own variables first; each active procedure's above them.
  std::vector<std::unique_ptr<Scope>> scopes_;
  std::optional<std::vector<std::string>> walk_;  // the names still to return, last first
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
  std::size_t max_variables_ = std::numeric_limits<std::size_t>::max();
  std::size_t max_bytes_ = std::numeric_limits<std::size_t>::max();
};

// Makes a program's variables the ones RexxVariablePool serves on this thread while it
// lives, as during an external call: for hosts that call a package's entry points directly.
class OMBRIX_API ActiveVariables {
 public:
  explicit ActiveVariables(VariablePool &pool);
  ~ActiveVariables();
  ActiveVariables(const ActiveVariables &) = delete;
  ActiveVariables &operator=(const ActiveVariables &) = delete;

 private:
  VariablePool *saved_;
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
  CallResult call(VariablePool &variables, std::string_view name,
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
