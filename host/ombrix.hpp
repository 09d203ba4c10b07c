// libombrix: a stand-in SAA REXX host. It keeps the process's function registrations,
// loads external function packages on first call, passes calls to them and serves their
// variable-pool requests against the calling program's variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ombrix/saa.h>

#define OMBRIX_API __attribute__((visibility("default")))

namespace ombrix {

// One program's variables: names as the pool sees them (simple, or a compound's derived
// name), values as byte strings.
class OMBRIX_API VariablePool {
 public:
  // RXSHV_NEWV when the variable did not exist, RXSHV_OK otherwise.
  unsigned char set(std::string_view name, std::string_view value);
  const std::string *find(std::string_view name) const;
  bool drop(std::string_view name);
  // Drops the variables whose names begin with prefix, as dropping a stem does.
  void drop_prefixed(std::string_view prefix);
  const std::map<std::string, std::string, std::less<>> &variables() const { return values_; }
  // What the names and values take together, in bytes.
  std::size_t bytes() const { return bytes_; }

  // The NEXTV walk: the variable after the last one returned; any other request restarts it.
  const std::pair<const std::string, std::string> *next_in_walk();
  void restart_walk() { walk_after_.reset(); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::optional<std::string> walk_after_;
  std::size_t bytes_ = 0;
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
};

enum class LoadScope { local, global };

class OMBRIX_API Host {
 public:
  // The process's host, behind the SAA services.
  static Host &instance();

  std::uint32_t register_function(std::string_view name, std::string_view module,
                                  std::string_view entry);
  std::uint32_t deregister_function(std::string_view name);
  bool is_registered(std::string_view name) const;

  // Calls the registered function name with the program's variables current on this thread.
  CallResult call(VariablePool &variables, std::string_view name,
                  std::span<const Argument> arguments);

  // Modules load with RTLD_NOW and this scope; some hosts make every symbol global.
  void set_load_scope(LoadScope scope);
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
