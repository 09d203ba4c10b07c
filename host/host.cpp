// The host's function registry, module loading, calls and fault injection.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "ombrix.hpp"
#include "pool_requests.hpp"

namespace ombrix {

namespace {

std::string upper_cased(std::string_view name) {
  std::string key(name);
  for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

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

thread_local VariablePool *current_pool = nullptr;

struct Registration {
  std::string module;
  std::string entry;
  RexxFunctionHandler *handler = nullptr;
};

struct FreeWithHost {
  void operator()(char *memory) const { RexxFreeMemory(memory); }
};

template <typename Code>
using Answers = std::map<std::string, Code, std::less<>>;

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
  std::vector<std::string> directories;
  bool loader_search = true;

  std::atomic<bool> faults_armed{false};
  unsigned sets_seen = 0;
  unsigned failing_set = 0;
  unsigned char failing_set_code = RXSHV_OK;
  Answers<unsigned char> failing_set_names;
  Answers<std::uint32_t> registration_answers;    // by upper-cased name
  Answers<std::uint32_t> deregistration_answers;  // by upper-cased name

  void *load_module(const std::string &module);
  std::uint32_t resolve(Registration &registration);
  unsigned char injected_set_failure(std::string_view name);
  void rearm_faults() { faults_armed = failing_set != 0 || !failing_set_names.empty(); }
};

void *Host::State::load_module(const std::string &module) {
  if (auto cached = modules.find(module); cached != modules.end()) return cached->second;
  if (!is_plain_module_name(module)) return nullptr;
  const std::string file = "lib" + module + ".so";
  const int flags = RTLD_NOW | (scope == LoadScope::global ? RTLD_GLOBAL : RTLD_LOCAL);
  std::vector<std::string> search = split_path(std::getenv("OMBRIX_PATH"));
  search.insert(search.end(), directories.begin(), directories.end());
  void *handle = nullptr;
  for (const std::string &directory : search) {
    std::string path = directory;
    path += '/';
    path += file;
    if (access(path.c_str(), F_OK) == 0 && (handle = dlopen(path.c_str(), flags)) != nullptr) {
      break;
    }
  }
  if (handle == nullptr && loader_search) handle = dlopen(file.c_str(), flags);
  if (handle != nullptr) modules.emplace(module, handle);
  return handle;
}

std::uint32_t Host::State::resolve(Registration &registration) {
  if (registration.handler != nullptr) return RXFUNC_OK;
  void *module = load_module(registration.module);
  if (module == nullptr) return RXFUNC_MODNOTFND;
  void *symbol = dlsym(module, registration.entry.c_str());
  if (symbol == nullptr || !belongs_to(symbol, module)) return RXFUNC_ENTNOTFND;
  registration.handler = reinterpret_cast<RexxFunctionHandler *>(symbol);
  return RXFUNC_OK;
}

unsigned char Host::State::injected_set_failure(std::string_view name) {
  if (!faults_armed) return RXSHV_OK;
  std::lock_guard lock(mutex);
  ++sets_seen;
  if (failing_set != 0 && sets_seen == failing_set) return failing_set_code;
  if (auto found = failing_set_names.find(name); found != failing_set_names.end()) {
    return found->second;
  }
  return RXSHV_OK;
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
  std::lock_guard lock(state_->mutex);
  if (auto answer = state_->registration_answers.find(key);
      answer != state_->registration_answers.end()) {
    return answer->second;
  }
  if (key.empty()) return RXFUNC_NOTREG;
  if (state_->functions.contains(key)) return RXFUNC_DEFINED;
  state_->functions.emplace(std::move(key), Registration{std::string(module), std::string(entry)});
  return RXFUNC_OK;
}

std::uint32_t Host::deregister_function(std::string_view name) {
  const std::string key = upper_cased(name);
  std::lock_guard lock(state_->mutex);
  if (auto answer = state_->deregistration_answers.find(key);
      answer != state_->deregistration_answers.end()) {
    return answer->second;
  }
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
  RexxFunctionHandler *handler = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->functions.find(upper_cased(name));
    if (found == state_->functions.end()) {
      result.status = RXFUNC_NOTREG;
      return result;
    }
    result.status = state_->resolve(found->second);
    if (result.status != RXFUNC_OK) return result;
    handler = found->second.handler;
  }

  // The function gets terminated copies it may read but the program's values never alias.
  const std::string invoked(name);
  std::vector<std::string> texts;
  texts.reserve(arguments.size());
  std::vector<RXSTRING> argv;
  argv.reserve(arguments.size());
  for (const Argument &argument : arguments) {
    if (!argument) {
      argv.push_back({0, nullptr});
      continue;
    }
    texts.push_back(*argument);
    argv.push_back({texts.back().size(), texts.back().data()});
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

void Host::add_module_directory(std::string directory) {
  std::lock_guard lock(state_->mutex);
  state_->directories.push_back(std::move(directory));
}

void Host::use_loader_search(bool use) {
  std::lock_guard lock(state_->mutex);
  state_->loader_search = use;
}

void Host::fail_nth_set(unsigned nth, unsigned char code) {
  std::lock_guard lock(state_->mutex);
  state_->sets_seen = 0;
  state_->failing_set = nth;
  state_->failing_set_code = code;
  state_->rearm_faults();
}

void Host::fail_sets_of(std::string name, unsigned char code) {
  std::lock_guard lock(state_->mutex);
  state_->failing_set_names[std::move(name)] = code;
  state_->rearm_faults();
}

void Host::answer_registration(std::string_view name, std::uint32_t code) {
  std::lock_guard lock(state_->mutex);
  state_->registration_answers[upper_cased(name)] = code;
}

void Host::answer_deregistration(std::string_view name, std::uint32_t code) {
  std::lock_guard lock(state_->mutex);
  state_->deregistration_answers[upper_cased(name)] = code;
}

void Host::clear_faults() {
  std::lock_guard lock(state_->mutex);
  state_->sets_seen = 0;
  state_->failing_set = 0;
  state_->failing_set_names.clear();
  state_->registration_answers.clear();
  state_->deregistration_answers.clear();
  state_->rearm_faults();
}

void Host::reset() {
  clear_faults();
  std::lock_guard lock(state_->mutex);
  state_->functions.clear();
}

std::uint32_t Host::serve_variable_pool(SHVBLOCK *request) {
  VariablePool *pool = current_pool;
  if (pool == nullptr) return RXSHV_NOAVL;
  std::uint32_t flags = RXSHV_OK;
  for (SHVBLOCK *block = request; block != nullptr; block = block->shvnext) {
    if (block->shvcode == RXSHV_SET) {
      const unsigned char injected = state_->injected_set_failure(detail::set_name(*block));
      block->shvret = detail::serve_set(*pool, *block, injected);
    } else {
      block->shvret = detail::serve_other(*pool, *block);
    }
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
