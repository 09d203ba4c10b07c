// The host's function registry, module loading and calls, and the SAA services; the fault
// plan it consults lives in fault_plan.cpp, its checks of a package in package_checks.cpp.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>

#include "fault_plan.hpp"
#include "ombrix.hpp"
#include "package_checks.hpp"
#include "pool_requests.hpp"
#include "text.hpp"

namespace ombrix {

namespace {

std::vector<std::string> split_path(const char *path) {
  std::vector<std::string> directories;
  if (path == nullptr) return directories;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto directory = rest.substr(0, colon);
    if (!directory.empty()) directories.emplace_back(directory);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return directories;
}

// A module name names a library, never a path: "lib" NAME ".so" in the search directories.
bool is_plain_module_name(std::string_view module) {
  return !module.empty() && module.find('/') == std::string_view::npos;
}

// dlsym also searches a module's dependencies; an entry point must be the module's own.
bool belongs_to(void *symbol, void *module) {
  Dl_info info{};
  link_map *symbol_map = nullptr;
  link_map *module_map = nullptr;
  if (dladdr1(symbol, &info, reinterpret_cast<void **>(&symbol_map), RTLD_DL_LINKMAP) == 0) {
    return false;
  }
  if (dlinfo(module, RTLD_DI_LINKMAP, &module_map) != 0) return false;
  return symbol_map == module_map;
}

// Whether handle is libombrix itself. Its exports are the host's services, not functions of
// the external function form, so a call through one of them runs it on garbage. Compared by
// the loader's own record of the library, whatever name or path found it.
bool is_host_library(void *handle) {
  static link_map *const own = [] {
    Dl_info info{};
    link_map *map = nullptr;
    // A function of this library's own, which nothing outside can interpose.
    if (dladdr1(reinterpret_cast<void *>(&is_host_library), &info, reinterpret_cast<void **>(&map),
                RTLD_DL_LINKMAP) == 0) {
      return static_cast<link_map *>(nullptr);
    }
    return map;
  }();
  link_map *map = nullptr;
  return own != nullptr && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map == own;
}

std::string loader_error() {
  const char *error = dlerror();
  return error != nullptr ? error : "the loader gives no reason";
}

// Where and how modules are looked for.
struct ModuleSearch {
  std::string ombrix_path;  // OMBRIX_PATH as it was, empty when unset
  bool ombrix_path_set = false;
  std::vector<std::string> directories;  // OMBRIX_PATH's, then the host's own
  std::size_t from_ombrix_path = 0;      // how many of them are OMBRIX_PATH's
  bool loader_search = true;
  int flags = RTLD_NOW | RTLD_LOCAL;
};

// A loaded module, or why there is none.
struct LoadedModule {
  void *handle = nullptr;
  std::string why;
};

// Initial-exec, as the other per-thread pointers of a call: the general model costs a
// call into the loader at each use, several times a package call.
thread_local std::uint64_t files_tried_here __attribute__((tls_model("initial-exec"))) = 0;

// What a file that is not a regular file is, for the reason it is passed over.
std::string file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  if (S_ISBLK(mode)) return "is a block device, not a regular file";
  return "is not a regular file";
}

std::string joined(const std::vector<std::string> &parts, std::size_t from, std::size_t to,
                   std::string_view separator) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (!text.empty()) text += separator;
    text += parts[i];
  }
  return text;
}

// Where the search looked, for a module not found: OMBRIX_PATH, the host's directories and
// the loader.
std::string searched(const ModuleSearch &search) {
  std::string text = search.ombrix_path_set ? "OMBRIX_PATH is \"" + search.ombrix_path + "\""
                                            : std::string("OMBRIX_PATH is not set");
  const std::size_t own = search.directories.size() - search.from_ombrix_path;
  text += own == 0 ? "; the host has no directories of its own"
                   : "; the host's own directories are " + joined(search.directories,
                                                                  search.from_ombrix_path,
                                                                  search.directories.size(), ", ");
  if (!search.loader_search) text += "; the loader's own search is not used";
  return text;
}

// Loads "lib" MODULE ".so" from the first directory where it loads, else through the loader's
// search. Only regular files are tried: a FIFO would block the loader for ever, a directory
// cannot load. A file that is there but does not load is passed over, as a shell passes over
// a file on PATH that it cannot run, and its reason kept for when nothing loads.
LoadedModule open_module(const std::string &module, const ModuleSearch &search) {
  LoadedModule loaded;
  if (module.empty()) {
    loaded.why = "the module name is empty";
    return loaded;
  }
  if (!is_plain_module_name(module)) {
    loaded.why = "module name \"" + module + "\" is a path, not the name of a module";
    return loaded;
  }
  const std::string file = "lib" + module + ".so";
  const std::string not_there = std::generic_category().message(ENOENT);
  std::vector<std::string> tried;
  bool refused = false;  // a file was there but could not be loaded
  for (const std::string &directory : search.directories) {
    std::string path = directory;
    path += '/';
    path += file;
    ++files_tried_here;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      const int error = errno;
      tried.push_back(path + ": " + std::generic_category().message(error));
      if (error != ENOENT && error != ENOTDIR) refused = true;
      continue;
    }
    if (!S_ISREG(status.st_mode)) {
      tried.push_back(path + ": " + file_kind(status.st_mode));
      refused = true;
      continue;
    }
    loaded.handle = dlopen(path.c_str(), search.flags);
    if (loaded.handle != nullptr) break;
    tried.push_back(loader_error());
    refused = true;
  }
  if (loaded.handle == nullptr && search.loader_search) {
    ++files_tried_here;
    loaded.handle = dlopen(file.c_str(), search.flags);
    if (loaded.handle == nullptr) {
      const std::string error = loader_error();
      if (error.ends_with(not_there)) {
        tried.push_back(file + ": not found by the loader's own search");
      } else {
        tried.push_back(error);
        refused = true;
      }
    }
  }
  if (loaded.handle != nullptr && is_host_library(loaded.handle)) {
    dlclose(loaded.handle);
    loaded.handle = nullptr;
    loaded.why = "module \"" + module + "\" is the host's own library, not a package";
  } else if (loaded.handle == nullptr) {
    loaded.why =
        "module \"" + module + (refused ? "\" could not be loaded: " : "\" not found: ") +
        (tried.empty() ? std::string("no file was tried") : joined(tried, 0, tried.size(), "; ")) +
        "; " + searched(search);
  }
  return loaded;
}

thread_local Pool *current_pool __attribute__((tls_model("initial-exec"))) = nullptr;

// The process's host's fault plan, which RexxAllocateMemory consults.
detail::FaultState *process_faults = nullptr;

struct Registration {
  std::string name;  // as it was registered, for reports
  std::string module;
  std::string entry;
  RexxFunctionHandler *handler = nullptr;
};

// What a registration takes of the registration limit: its texts and a map node's share.
constexpr std::size_t registration_overhead = 64;
std::size_t registration_cost(const Registration &registration) {
  return registration.name.size() + registration.module.size() + registration.entry.size() +
         registration_overhead;
}

constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

// Says on standard error that a package wrote where it must not, and ends the process: the
// package's state is unknown, and it may have written more than the host could see.
std::string package_label(const Registration &registration) {
  if (registration.module.empty()) return "the embedding program's function " + registration.name;
  return "package " + registration.module + ", function " + registration.name;
}

[[noreturn]] void report_caught_write(const Registration &registration,
                                      const detail::CheckedCall &call) {
  std::string what;
  switch (call.hit()) {
    case detail::CheckedCall::Hit::result:
      what = "wrote past the end of its " + std::to_string(RXAUTOBUFLEN) + "-byte result buffer";
      break;
    case detail::CheckedCall::Hit::argument:
      what = "wrote into its argument " + std::to_string(call.argument());
      break;
    case detail::CheckedCall::Hit::name:
      what = "wrote into the name it was called by";
      break;
    case detail::CheckedCall::Hit::queue:
      what = "wrote into the queue name";
      break;
    default:
      what = "wrote into the read-only pages of its arguments";
      break;
  }
  const std::string message = "ombrix: " + package_label(registration) + ": " + what + "\n";
  std::fflush(stdout);
  const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
  static_cast<void>(written);
  _exit(package_fault_exit_code);
}

// Runs the handler while the checked call's pages catch its writes. sigsetjmp is here, in the
// frame that stays while the package runs. It keeps no signal mask, which would take a system
// call at each call: a caught write ends the process.
std::size_t run_checked(detail::CheckedCall &checked, const Registration &registration,
                        RexxFunctionHandler *handler, RXSTRING *retstr) {
  std::vector<RXSTRING> &argv = checked.argv();
  if (sigsetjmp(checked.jump(), 0) != 0) {
    checked.disarm();
    report_caught_write(registration, checked);
  }
  checked.arm();
  struct Disarm {
    detail::CheckedCall &call;
    ~Disarm() { call.disarm(); }
  } disarm{checked};
  return handler(checked.name(), argv.size(), argv.empty() ? nullptr : argv.data(), checked.queue(),
                 retstr);
}

std::string plural(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ActiveVariables::ActiveVariables(Pool &pool) : saved_(current_pool) {
  current_pool = &pool;
}
ActiveVariables::~ActiveVariables() {
  current_pool = saved_;
}

struct Host::State {
  mutable std::mutex mutex;
  // By upper-cased name. Shared, so that a call holds its registration for its reports
  // without copying its texts, even if the function is dropped while it runs.
  std::map<std::string, std::shared_ptr<Registration>, std::less<>> functions;
  std::map<std::string, void *, std::less<>> modules;  // by module name
  LoadScope scope = LoadScope::local;
  std::atomic<NullValueSet> null_value{NullValueSet::store_empty};
  RegistrationCheck registration_check = RegistrationCheck::at_first_call;
  std::vector<std::string> directories;
  bool loader_search = true;
  std::atomic<bool> checked_calls{true};
  std::atomic<std::size_t> result_limit{no_limit};
  std::size_t registration_limit = no_limit;
  std::size_t registration_bytes = 0;
  // Its own lock: consulted on every request, and never while the registry's is held.
  detail::FaultState faults;

  // The entry point of a module, loading the module if need be; none, with the status and
  // its reason, when it cannot be found.
  struct Resolution {
    RexxFunctionHandler *handler = nullptr;
    std::uint32_t status = RXFUNC_OK;
    std::string detail;
  };
  Resolution resolve(const std::string &module_name, const std::string &entry);

  // Where a module is looked for now; with the lock held.
  ModuleSearch search() const {
    ModuleSearch where;
    const char *path = std::getenv("OMBRIX_PATH");
    where.ombrix_path_set = path != nullptr;
    where.ombrix_path = path != nullptr ? path : "";
    where.directories = split_path(path);
    where.from_ombrix_path = where.directories.size();
    where.loader_search = loader_search;
    where.flags = RTLD_NOW | (scope == LoadScope::global ? RTLD_GLOBAL : RTLD_LOCAL);
    where.directories.insert(where.directories.end(), directories.begin(), directories.end());
    return where;
  }

  // What the call's result was, into result: copied from the host's buffer or from a block
  // of RexxAllocateMemory (which is then freed), or refused as the package's fault.
  void take_result(const RXSTRING &retstr, const char *buffer, CallResult &result,
                   std::vector<std::string> &problems) const;
};

Host::State::Resolution Host::State::resolve(const std::string &module_name,
                                             const std::string &entry) {
  Resolution resolution;
  void *module = nullptr;
  ModuleSearch where;
  {
    std::lock_guard lock(mutex);
    if (auto cached = modules.find(module_name); cached != modules.end()) {
      module = cached->second;
    } else {
      where = search();
    }
  }
  // Not under the lock: loading runs the module's constructors, which may register
  // functions.
  if (module == nullptr) {
    LoadedModule loaded = open_module(module_name, where);
    if (loaded.handle == nullptr) {
      resolution.status = RXFUNC_MODNOTFND;
      resolution.detail = std::move(loaded.why);
      return resolution;
    }
    module = loaded.handle;
    std::lock_guard lock(mutex);
    // Loaded meanwhile by another thread, the module kept the same handle.
    modules.emplace(module_name, module);
  }
  void *symbol = dlsym(module, entry.c_str());
  if (symbol == nullptr || !belongs_to(symbol, module)) {
    resolution.status = RXFUNC_ENTNOTFND;
    resolution.detail = "module \"" + module_name + "\" has no entry point \"" + entry + "\"";
    return resolution;
  }
  resolution.handler = reinterpret_cast<RexxFunctionHandler *>(symbol);
  return resolution;
}

void Host::State::take_result(const RXSTRING &retstr, const char *buffer, CallResult &result,
                              std::vector<std::string> &problems) const {
  if (retstr.strptr == nullptr) return;
  const std::size_t length = retstr.strlength;
  result.result_length = length;
  const std::size_t limit = result_limit.load(std::memory_order_relaxed);
  const char *const end = buffer + RXAUTOBUFLEN;
  if (retstr.strptr >= buffer && retstr.strptr <= end) {
    if (length > static_cast<std::size_t>(end - retstr.strptr)) {
      problems.push_back("returned a result of " + std::to_string(length) + " bytes in its " +
                         std::to_string(RXAUTOBUFLEN) + "-byte result buffer");
    } else if (length > limit) {
      result.result_too_long = true;
    } else {
      result.value.emplace(retstr.strptr, length);
    }
    return;
  }
  const std::optional<std::size_t> block = detail::block_size(retstr.strptr);
  if (!block) {
    // Not the host's: freeing it would corrupt the heap, and reading it may fault.
    problems.emplace_back(
        "returned a result pointer that is neither its result buffer nor memory from "
        "RexxAllocateMemory");
    return;
  }
  if (length > *block) {
    problems.push_back("returned a result of " + std::to_string(length) + " bytes in a " +
                       std::to_string(*block) + "-byte block from RexxAllocateMemory");
  } else if (length > limit) {
    result.result_too_long = true;
  } else {
    result.value.emplace(retstr.strptr, length);
  }
  detail::free_block(retstr.strptr);
}

Host::Host() : state_(new State) {
  process_faults = &state_->faults;
}
Host::~Host() {
  delete state_;
}

Host &Host::instance() {
  // Never destroyed: package code may still run from other threads' calls at exit.
  static Host *host = new Host;
  return *host;
}

std::uint32_t Host::register_function(std::string_view name, std::string_view module,
                                      std::string_view entry) {
  std::string key = upper_cased(name);
  if (auto answer = state_->faults.registration_answer(key)) return *answer;
  if (key.empty()) return RXFUNC_NOTREG;
  Registration registration{std::string(name), std::string(module), std::string(entry)};
  const std::size_t cost = registration_cost(registration);
  bool check_now = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->functions.contains(key)) return RXFUNC_DEFINED;
    if (cost > state_->registration_limit - state_->registration_bytes) return RXFUNC_NOMEM;
    check_now = state_->registration_check == RegistrationCheck::at_registration;
  }
  if (check_now) {
    const State::Resolution found = state_->resolve(registration.module, registration.entry);
    if (found.status != RXFUNC_OK) return found.status;
    registration.handler = found.handler;
  }
  std::lock_guard lock(state_->mutex);
  // Registered meanwhile, while the module loaded.
  if (state_->functions.contains(key)) return RXFUNC_DEFINED;
  if (cost > state_->registration_limit - state_->registration_bytes) return RXFUNC_NOMEM;
  state_->functions.emplace(std::move(key),
                            std::make_shared<Registration>(std::move(registration)));
  state_->registration_bytes += cost;
  return RXFUNC_OK;
}

std::uint32_t Host::register_handler(std::string_view name, RexxFunctionHandler *handler) {
  std::string key = upper_cased(name);
  if (auto answer = state_->faults.registration_answer(key)) return *answer;
  if (key.empty() || handler == nullptr) return RXFUNC_NOTREG;
  Registration registration{std::string(name), std::string(), std::string(name), handler};
  const std::size_t cost = registration_cost(registration);
  std::lock_guard lock(state_->mutex);
  if (state_->functions.contains(key)) return RXFUNC_DEFINED;
  if (cost > state_->registration_limit - state_->registration_bytes) return RXFUNC_NOMEM;
  state_->functions.emplace(std::move(key),
                            std::make_shared<Registration>(std::move(registration)));
  state_->registration_bytes += cost;
  return RXFUNC_OK;
}

std::uint32_t Host::deregister_function(std::string_view name) {
  const std::string key = upper_cased(name);
  if (auto answer = state_->faults.deregistration_answer(key)) return *answer;
  std::lock_guard lock(state_->mutex);
  // Only the registration goes; the module stays loaded, so a function that drops itself
  // returns into code that is still there.
  auto found = state_->functions.find(key);
  if (found == state_->functions.end()) return RXFUNC_NOTREG;
  state_->registration_bytes -= registration_cost(*found->second);
  state_->functions.erase(found);
  return RXFUNC_OK;
}

bool Host::is_registered(std::string_view name) const {
  const std::string key = upper_cased(name);
  std::lock_guard lock(state_->mutex);
  return state_->functions.contains(key);
}

CallResult Host::call(Pool &variables, std::string_view name, std::span<const Argument> arguments) {
  CallResult result;
  std::shared_ptr<Registration> held;
  RexxFunctionHandler *handler = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    // A name already in capitals, as a symbol's is, is looked up without a copy.
    const bool upper =
        std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    auto found = upper ? state_->functions.find(name) : state_->functions.find(upper_cased(name));
    if (found == state_->functions.end()) {
      result.status = RXFUNC_NOTREG;
      return result;
    }
    held = found->second;
    handler = held->handler;
  }
  const Registration &registration = *held;
  if (handler == nullptr) {
    State::Resolution resolution = state_->resolve(registration.module, registration.entry);
    if (resolution.status != RXFUNC_OK) {
      result.status = resolution.status;
      result.detail = std::move(resolution.detail);
      return result;
    }
    handler = resolution.handler;
    // Later calls find the entry point resolved; a registration dropped meanwhile is only
    // this call's.
    std::lock_guard lock(state_->mutex);
    held->handler = handler;
  }
  // A package that lists the variables with NEXTV sees them all on every call.
  variables.restart_walk();

  static const char queue[] = "SESSION";
  std::vector<std::string> faults;
  detail::CallMemory memory;
  char own_buffer[RXAUTOBUFLEN];
  const char *buffer = own_buffer;
  RXSTRING retstr{RXAUTOBUFLEN, own_buffer};
  const auto run = [&] {
    try {
      ActiveVariables current(variables);
      detail::MemoryRecord record(memory);
      if (state_->checked_calls.load(std::memory_order_relaxed)) {
        detail::CheckedCall checked(name, queue, arguments);
        buffer = checked.result_buffer();
        retstr = {RXAUTOBUFLEN, checked.result_buffer()};
        result.return_code = run_checked(checked, registration, handler, &retstr);
        return;
      }
      // The caller's strings themselves, not copies (see call() in ombrix.hpp).
      std::vector<RXSTRING> argv;
      argv.reserve(arguments.size());
      for (const Argument &argument : arguments) {
        argv.push_back(argument ? RXSTRING{argument->size(), const_cast<char *>(argument->c_str())}
                                : RXSTRING{0, nullptr});
      }
      const std::string invoked(name);
      result.return_code = handler(invoked.c_str(), argv.size(),
                                   argv.empty() ? nullptr : argv.data(), queue, &retstr);
    } catch (const std::bad_alloc &) {
      throw;
    } catch (const std::exception &thrown) {
      faults.push_back(std::string("threw an exception: ") + thrown.what());
    } catch (...) {
      faults.emplace_back("threw an exception that is not a std::exception");
    }
  };
  run();
  // The checked call's pages stay the thread's, so its buffer still holds the result.
  if (faults.empty()) state_->take_result(retstr, buffer, result, faults);
  const detail::Kept kept = detail::disown(memory);
  if (kept.blocks > 0) {
    faults.push_back("did not give back " + plural(kept.blocks, "block", "blocks") + " (" +
                     plural(kept.bytes, "byte", "bytes") + ") taken with RexxAllocateMemory");
  }
  if (memory.foreign_frees > 0) {
    faults.push_back("gave RexxFreeMemory " + plural(memory.foreign_frees, "pointer", "pointers") +
                     " that RexxAllocateMemory did not give");
  }
  for (const std::string &fault : faults) {
    result.fault += result.fault.empty() ? package_label(registration) + ": " : "; ";
    result.fault += fault;
  }
  return result;
}

void Host::set_checked_calls(bool checked) {
  state_->checked_calls = checked;
}

void Host::set_registration_limit(std::size_t bytes) {
  std::lock_guard lock(state_->mutex);
  state_->registration_limit = bytes;
}

void Host::set_result_limit(std::size_t bytes) {
  state_->result_limit = bytes;
}

std::uint64_t Host::files_tried() {
  return files_tried_here;
}

void Host::set_load_scope(LoadScope scope) {
  std::lock_guard lock(state_->mutex);
  state_->scope = scope;
}

void Host::set_null_value_set(NullValueSet reading) {
  state_->null_value = reading;
}

void Host::set_registration_check(RegistrationCheck check) {
  std::lock_guard lock(state_->mutex);
  state_->registration_check = check;
}

void Host::set_variants(const Variants &variants) {
  if (variants.null_value) set_null_value_set(*variants.null_value);
  if (variants.registration_check) set_registration_check(*variants.registration_check);
}

void Host::add_module_directory(std::string directory) {
  std::lock_guard lock(state_->mutex);
  // Each directory is searched once, however often it is added.
  if (std::find(state_->directories.begin(), state_->directories.end(), directory) !=
      state_->directories.end()) {
    return;
  }
  state_->directories.push_back(std::move(directory));
}

void Host::use_loader_search(bool use) {
  std::lock_guard lock(state_->mutex);
  state_->loader_search = use;
}

void Host::set_fault_plan(const FaultPlan &plan) {
  state_->faults.set(plan);
}

void Host::answer_registration(std::string_view name, std::uint32_t code) {
  state_->faults.answer_registration(upper_cased(name), code);
}

void Host::answer_deregistration(std::string_view name, std::uint32_t code) {
  state_->faults.answer_deregistration(upper_cased(name), code);
}

void Host::clear_faults() {
  state_->faults.clear();
}

void Host::reset() {
  clear_faults();
  std::lock_guard lock(state_->mutex);
  state_->functions.clear();
  state_->registration_bytes = 0;
}

std::uint32_t Host::serve_variable_pool(SHVBLOCK *request) {
  Pool *pool = current_pool;
  if (pool == nullptr) return RXSHV_NOAVL;
  // A chain that loops is refused whole, before any of it is served.
  if (detail::is_cyclic(request)) return RXSHV_BADF;
  std::uint32_t flags = RXSHV_OK;
  const NullValueSet null_value = state_->null_value;
  for (SHVBLOCK *block = request; block != nullptr; block = block->shvnext) {
    block->shvret = detail::serve_request(*pool, *block, state_->faults, null_value);
    flags |= block->shvret;
  }
  return flags;
}

}  // namespace ombrix

extern "C" {

unsigned int RexxRegisterFunctionDll(const char *name, const char *module,
                                     const char *entry) noexcept {
  if (name == nullptr || module == nullptr || entry == nullptr) return RXFUNC_NOTREG;
  try {
    return ombrix::Host::instance().register_function(name, module, entry);
  } catch (...) {
    return RXFUNC_NOMEM;
  }
}

unsigned int RexxDeregisterFunction(const char *name) noexcept {
  if (name == nullptr) return RXFUNC_NOTREG;
  try {
    return ombrix::Host::instance().deregister_function(name);
  } catch (...) {
    return RXFUNC_NOMEM;
  }
}

unsigned int RexxVariablePool(SHVBLOCK *request) noexcept {
  try {
    return ombrix::Host::instance().serve_variable_pool(request);
  } catch (...) {
    return RXSHV_MEMFL;
  }
}

// The host's own blocks, which it knows by address: a package's long result and the buffers
// the host fills for it are among them, so that the host frees only its own memory. A
// package never mixes these with its own allocator, as other hosts' heaps may not be its C
// library's.
void *RexxAllocateMemory(std::size_t size) noexcept {
  try {
    ombrix::Host::instance();
    if (ombrix::process_faults->allocation_fails()) return nullptr;
  } catch (...) {
    return nullptr;
  }
  return ombrix::detail::allocate_block(size);
}

unsigned int RexxFreeMemory(void *memory) noexcept {
  return ombrix::detail::free_block(memory);
}
}
