// What the benchmarks call: a package's test function as a host calls it, with libombrix
// serving its variable-pool requests, and a baseline that does only the work the call is
// required to do (the same lines, the same formats, the same SET requests), without the
// package.
#pragma once

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ombrix.hpp"

namespace qalpik_bench {

struct TestFunction {
  const char *name;
  const char *module;
  // The package's lines, printed with its own formats: host texts bounded by their length.
  void (*arg_line)(int index, int length, const char *text);
  void (*no_parameters)();  // the static and the global self-check's line
};

inline const TestFunction test1_function1{
    "Test1Function1", "qalpik1",
    [](int index, int length, const char *text) {
      std::printf("%s(Test1Function1): Arg: %d <%.*s>\n", "qalpik1", index, length, text);
    },
    [] {
      std::printf("%s(static): *** No parameters passed ***\n", "qalpik1");
      std::printf("%s(global): *** No parameters passed ***\n", "qalpik1");
    }};
inline const TestFunction test2_function2{
    "Test2Function2", "qalpik2",
    [](int index, int length, const char *text) {
      std::printf("   %s(Test2Function2): Arg: %d <%.*s>\n", "qalpik2", index, length, text);
    },
    [] {
      std::printf("   %s(static): *** No parameters passed ***\n", "qalpik2");
      std::printf("   %s(global): *** No parameters passed ***\n", "qalpik2");
    }};

// One SET request through the host, as the packages make it.
inline void set_variable(std::string &name, char *value, std::size_t length) {
  SHVBLOCK request{};
  request.shvname = {name.size(), name.data()};
  request.shvnamelen = name.size();
  request.shvvalue = {length, value};
  request.shvvaluelen = length;
  request.shvcode = RXSHV_SET;
  RexxVariablePool(&request);
}

inline RexxFunctionHandler *entry_point(const char *module, const char *entry) {
  const std::string path = std::string(QALPIK_MODULE_DIR "/lib") + module + ".so";
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error(dlerror());
  void *symbol = dlsym(library, entry);
  if (symbol == nullptr) throw std::runtime_error(std::string("no entry point ") + entry);
  return reinterpret_cast<RexxFunctionHandler *>(symbol);
}

// One call's arguments, the function's own name first so that its self-checks stay
// silent, and the variable names they are stored under.
class CallSetup {
 public:
  CallSetup(const TestFunction &function, std::size_t count) : function_(function) {
    std::string stem = function.name;
    for (char &c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < count; ++i) {
      texts_.push_back(i == 0 ? std::string(function.name) : "argument-" + std::to_string(i));
      names_.push_back(stem + "." + std::to_string(i + 1));
    }
    for (std::string &text : texts_) argv_.push_back({text.size(), text.data()});
    count_name_ = stem + ".0";
    count_text_ = std::to_string(count);
  }

  std::size_t call_package(RexxFunctionHandler *entry) {
    char result[RXAUTOBUFLEN];
    RXSTRING retstr{sizeof result, result};
    return entry(function_.name, argv_.size(), argv_.empty() ? nullptr : argv_.data(), "SESSION",
                 &retstr);
  }

  // The mandated work alone: one line and one SET per argument, the SET of NAME.0, and the
  // self-checks' lines when there are no arguments.
  void call_baseline() {
    for (std::size_t i = 0; i < argv_.size(); ++i) {
      function_.arg_line(static_cast<int>(i), static_cast<int>(argv_[i].strlength),
                         argv_[i].strptr);
      set_variable(names_[i], argv_[i].strptr, argv_[i].strlength);
    }
    set_variable(count_name_, count_text_.data(), count_text_.size());
    if (argv_.empty()) {
      function_.no_parameters();
    }
  }

 private:
  const TestFunction &function_;
  std::vector<std::string> texts_;
  std::vector<RXSTRING> argv_;
  std::vector<std::string> names_;
  std::string count_name_;
  std::string count_text_;
};

// A pool of count variables and a spread of existing names to request.
class FilledPool {
 public:
  explicit FilledPool(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      pool_.set("VARIABLE." + std::to_string(i), "value " + std::to_string(i));
    }
    // Every 1024th of the pool, in an order that jumps about.
    for (std::size_t k = 0; k < requests; ++k) {
      names_.push_back("VARIABLE." + std::to_string((k * 7919 * (count / requests + 1)) % count));
    }
  }
  static constexpr std::size_t requests = 1024;

  ombrix::VariablePool &pool() { return pool_; }

  void set(std::size_t k) {
    char value[] = "new value";
    set_variable(names_[k % requests], value, sizeof value - 1);
  }

  void fetch(std::size_t k) {
    std::string &name = names_[k % requests];
    char value[64];
    SHVBLOCK request{};
    request.shvname = {name.size(), name.data()};
    request.shvnamelen = name.size();
    request.shvvalue = {0, value};
    request.shvvaluelen = sizeof value;
    request.shvcode = RXSHV_FETCH;
    RexxVariablePool(&request);
  }

 private:
  ombrix::VariablePool pool_;
  std::vector<std::string> names_;
};

}  // namespace qalpik_bench
