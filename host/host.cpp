// The host's function registry, module loading and calls; the fault plan it consults lives in
// fault_plan.cpp.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include "fault_plan.hpp"
#include "ombrix.hpp"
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
  std::vector<std::string> directories;  // OMBRIX_PATH's, then the host's own
  bool loader_search = true;
  int flags = RTLD_NOW | RTLD_LOCAL;
};

// A loaded module, or why there is none: empty when no file of that name was found at all.
struct LoadedModule {
  void *handle = nullptr;
  std::string why;
};

// Loads "lib" MODULE ".so" from the first directory where it loads, else through the loader's
// search. A file that is there but does not load is passed over, as a shell passes over a
// file on PATH that it cannot run, and its reason kept for when nothing loads.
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
  std::string rejected;
  const auto reject = [&rejected](const std::string &why) {
    if (!rejected.empty()) rejected += "; ";
    rejected += why;
  };
  for (const std::string &directory : search.directories) {
    std::string path = directory;
    path += '/';
    path += file;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        reject(path + ": " + std::generic_category().message(errno));
      }
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      reject(path + ": is a directory");
      continue;
    }
    loaded.handle = dlopen(path.c_str(), search.flags);
    if (loaded.handle != nullptr) break;
    reject(loader_error());
  }
  if (loaded.handle == nullptr && search.loader_search) {
    loaded.handle = dlopen(file.c_str(), search.flags);
    if (loaded.handle == nullptr) {
      // Only a file the loader found and refused is worth naming.
      const std::string error = loader_error();
      if (!error.ends_with(not_there)) reject(error);
    }
  }
  if (loaded.handle != nullptr && is_host_library(loaded.handle)) {
    dlclose(loaded.handle);
    loaded.handle = nullptr;
    loaded.why = "module \"" + module + "\" is the host's own library, not a package";
  } else if (loaded.handle == nullptr && !rejected.empty()) {
    loaded.why = "module \"" + module + "\" could not be loaded: " + rejected;
  }
  return loaded;
}

thread_local VariablePool *current_pool = nullptr;

struct Registration {
  std::string module;
  std::string entry;
  RexxFunctionHandler *handler = nullptr;
};

struct FreeWithHost {
  void operator()(char *memory) const { RexxFreeMemory(memory); }
};

}  // namespace

ActiveVariables::ActiveVariables(VariablePool &pool) : saved_(current_pool) {
  current_pool = &pool;
}
ActiveVariables::~ActiveVariables() {
  current_pool = saved_;
}

struct Host::State {
  mutable std::mutex mutex;
  std::map<std::string, Registration, std::less<>> functions;  // by upper-cased name
  std::map<std::string, void *, std::less<>> modules;          // by module name
  LoadScope scope = LoadScope::local;
  std::atomic<NullValueSet> null_value{NullValueSet::store_empty};
  RegistrationCheck registration_check = RegistrationCheck::at_first_call;
  std::vector<std::string> directories;
  bool loader_search = true;
  // Its own lock: consulted on every request, and never while the registry's is held.
  detail::FaultPlan faults;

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
    ModuleSearch where{split_path(std::getenv("OMBRIX_PATH")), loader_search,
                       RTLD_NOW | (scope == LoadScope::global ? RTLD_GLOBAL : RTLD_LOCAL)};
    where.directories.insert(where.directories.end(), directories.begin(), directories.end());
    return where;
  }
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
    return resolution;
  }
  resolution.handler = reinterpret_cast<RexxFunctionHandler *>(symbol);
  return resolution;
}

Host::Host() : state_(new State) {}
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
  Registration registration{std::string(module), std::string(entry)};
  bool check_now = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->functions.contains(key)) return RXFUNC_DEFINED;
    check_now = state_->registration_check == RegistrationCheck::at_registration;
  }
  if (check_now) {
    const State::Resolution found = state_->resolve(registration.module, registration.entry);
    if (found.status != RXFUNC_OK) return found.status;
    registration.handler = found.handler;
  }
  std::lock_guard lock(state_->mutex);
  // Registered meanwhile, while the module loaded.
  if (!state_->functions.emplace(std::move(key), std::move(registration)).second) {
    return RXFUNC_DEFINED;
  }
  return RXFUNC_OK;
}

std::uint32_t Host::deregister_function(std::string_view name) {
  const std::string key = upper_cased(name);
  if (auto answer = state_->faults.deregistration_answer(key)) return *answer;
  std::lock_guard lock(state_->mutex);
  // Only the registration goes; the module stays loaded, so a function that drops itself
  // returns into code that is still there.
  return state_->functions.erase(key) == 1 ? RXFUNC_OK : RXFUNC_NOTREG;
}

bool Host::is_registered(std::string_view name) const {
  const std::string key = upper_cased(name);
  std::lock_guard lock(state_->mutex);
  return state_->functions.contains(key);
}

CallResult Host::call(VariablePool &variables, std::string_view name,
                      std::span<const Argument> arguments) {
  CallResult result;
  const std::string key = upper_cased(name);
  RexxFunctionHandler *handler = nullptr;
  std::string module_name;
  std::string entry;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->functions.find(key);
    if (found == state_->functions.end()) {
      result.status = RXFUNC_NOTREG;
      return result;
    }
    handler = found->second.handler;
    module_name = found->second.module;
    entry = found->second.entry;
  }
  if (handler == nullptr) {
    State::Resolution resolution = state_->resolve(module_name, entry);
    if (resolution.status != RXFUNC_OK) {
      result.status = resolution.status;
      result.detail = std::move(resolution.detail);
      return result;
    }
    handler = resolution.handler;
    std::lock_guard lock(state_->mutex);
    // Unless the registration changed meanwhile, later calls find the entry point resolved.
    if (auto found = state_->functions.find(key); found != state_->functions.end() &&
                                                  found->second.module == module_name &&
                                                  found->second.entry == entry) {
      found->second.handler = handler;
    }
  }

  // The caller's strings themselves, not copies, so a call with large arguments costs no
  // second copy of them (see call() in ombrix.hpp).
  const std::string invoked(name);
  std::vector<RXSTRING> argv;
  argv.reserve(arguments.size());
  for (const Argument &argument : arguments) {
    if (!argument) {
      argv.push_back({0, nullptr});
      continue;
    }
    argv.push_back({argument->size(), const_cast<char *>(argument->c_str())});
  }
  char buffer[RXAUTOBUFLEN];
  RXSTRING retstr{sizeof buffer, buffer};
  {
    ActiveVariables current(variables);
    result.return_code = handler(invoked.c_str(), argv.size(), argv.empty() ? nullptr : argv.data(),
                                 "SESSION", &retstr);
  }
  if (retstr.strptr == buffer) {
    // A length beyond our own buffer cannot be believed, so it is cut to the buffer.
    result.value.emplace(buffer, std::min(retstr.strlength, sizeof buffer));
  } else if (retstr.strptr != nullptr) {
    // A result the package put in memory of its own came from RexxAllocateMemory and is
    // ours to free once copied.
    const std::unique_ptr<char, FreeWithHost> owned(retstr.strptr);
    result.value.emplace(owned.get(), retstr.strlength);
  }
  return result;
}

void Host::set_load_scope(LoadScope scope) {
  std::lock_guard lock(state_->mutex);
  state_->scope = scope;
}

void Host::set_null_value_set(NullValueSet reading) {
  std::lock_guard lock(state_->mutex);
  state_->null_value = reading;
}

void Host::set_registration_check(RegistrationCheck check) {
  std::lock_guard lock(state_->mutex);
  state_->registration_check = check;
}

void Host::add_module_directory(std::string directory) {
  std::lock_guard lock(state_->mutex);
  state_->directories.push_back(std::move(directory));
}

void Host::use_loader_search(bool use) {
  std::lock_guard lock(state_->mutex);
  state_->loader_search = use;
}

void Host::fail_nth_set(unsigned nth, unsigned char code) {
  state_->faults.fail_nth_set(nth, code);
}

void Host::fail_sets_of(std::string name, unsigned char code) {
  state_->faults.fail_sets_of(std::move(name), code);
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
}

std::uint32_t Host::serve_variable_pool(SHVBLOCK *request) {
  VariablePool *pool = current_pool;
  if (pool == nullptr) return RXSHV_NOAVL;
  // A chain that loops is refused whole, before any of it is served.
  if (detail::is_cyclic(request)) return RXSHV_BADF;
  std::uint32_t flags = RXSHV_OK;
  for (SHVBLOCK *block = request; block != nullptr; block = block->shvnext) {
    block->shvret = detail::serve_request(*pool, *block, state_->faults.pool_answer(*block),
                                          state_->null_value);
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

// malloc and free. A package still uses these two for memory it hands to the host, since
// where a package's C library is not the host's, their heaps are not one. A request for
// nothing gets a block of its own, so that null always means the memory ran short.
void *RexxAllocateMemory(std::size_t size) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

unsigned int RexxFreeMemory(void *memory) noexcept {
  std::free(memory);
  return 0;
}
}
