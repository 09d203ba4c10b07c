// ombrix PROGRAM [ARGS]: runs a REXX program of the subset in docs/ombrix.md against the
// external function packages it registers.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ombrix.hpp"
#include "rexx/error.hpp"
#include "rexx/interpreter.hpp"
#include "rexx/parser.hpp"

namespace {

constexpr const char *usage =
    "Usage: ombrix [OPTION]... PROGRAM [ARGS]...\n"
    "Run the REXX program PROGRAM with the argument string ARGS against the external\n"
    "function packages it registers with RXFUNCADD.\n"
    "\n"
    "  --global          load packages with RTLD_GLOBAL, as some hosts do\n"
    "  --max-clauses N   stop with Error 5 after N clauses (default 100000000)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Packages are found as libMODULE.so in the directories of OMBRIX_PATH (separated by\n"
    "colons), then beside ombrix and in its library directory, then by the loader.\n"
    "OMBRIX_VARIANTS chooses the host's reading where SAA hosts differ: null-value=empty\n"
    "or unset (a SET without a value), missing-routine=at-call or at-registration (when a\n"
    "registered function's module and entry point are looked for).\n";

// Where the packages lie relative to ombrix itself, in the build tree and once installed.
void add_directories_beside_executable(ombrix::Host &host) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return;
  path[length] = '\0';
  std::string directory(path);
  directory.erase(directory.rfind('/'));
  host.add_module_directory(directory);
  host.add_module_directory(directory + "/../" OMBRIX_RELATIVE_LIBDIR);
}

// OMBRIX_FAULTS makes the host misbehave on purpose, for checking a checker: a comma-
// separated list of set=NAME:CODE, nth-set=K:CODE, register=NAME:CODE, deregister=NAME:CODE.
bool inject_faults(ombrix::Host &host, const char *faults) {
  std::string_view rest = faults == nullptr ? "" : faults;
  while (!rest.empty()) {
    const std::string_view fault = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), fault.size() + 1));
    const auto equals = fault.find('=');
    const auto colon = fault.rfind(':');
    if (equals == std::string_view::npos || colon == std::string_view::npos || colon < equals) {
      return false;
    }
    const std::string kind(fault.substr(0, equals));
    const std::string target(fault.substr(equals + 1, colon - equals - 1));
    const unsigned long code =
        std::strtoul(std::string(fault.substr(colon + 1)).c_str(), nullptr, 10);
    if (kind == "set") {
      host.fail_sets_of(target, static_cast<unsigned char>(code));
    } else if (kind == "nth-set") {
      host.fail_nth_set(static_cast<unsigned>(std::strtoul(target.c_str(), nullptr, 10)),
                        static_cast<unsigned char>(code));
    } else if (kind == "register") {
      host.answer_registration(target, static_cast<std::uint32_t>(code));
    } else if (kind == "deregister") {
      host.answer_deregistration(target, static_cast<std::uint32_t>(code));
    } else {
      return false;
    }
  }
  return true;
}

// OMBRIX_VARIANTS makes the host take the other reading where sound SAA hosts differ, so that
// a checker can be run against each: a comma-separated list of null-value=empty|unset and
// missing-routine=at-call|at-registration.
bool choose_variants(ombrix::Host &host, const char *variants) {
  std::string_view rest = variants == nullptr ? "" : variants;
  while (!rest.empty()) {
    const std::string_view variant = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), variant.size() + 1));
    if (variant == "null-value=empty") {
      host.set_null_value_set(ombrix::NullValueSet::store_empty);
    } else if (variant == "null-value=unset") {
      host.set_null_value_set(ombrix::NullValueSet::leave_unset);
    } else if (variant == "missing-routine=at-call") {
      host.set_registration_check(ombrix::RegistrationCheck::at_first_call);
    } else if (variant == "missing-routine=at-registration") {
      host.set_registration_check(ombrix::RegistrationCheck::at_registration);
    } else {
      std::fprintf(stderr,
                   "ombrix: OMBRIX_VARIANTS: unknown variant \"%.*s\"; known are "
                   "null-value=empty|unset and missing-routine=at-call|at-registration\n",
                   static_cast<int>(variant.size()), variant.data());
      return false;
    }
  }
  return true;
}

bool read_program(const std::string &path, std::string &text) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  text = contents.str();
  return true;
}

int report(const std::string &program, const ombrix::rexx::RexxError &error) {
  std::fflush(stdout);
  const std::string message = ombrix::rexx::error_message(program, error);
  std::fwrite(message.data(), 1, message.size(), stderr);
  return error.number();
}

}  // namespace

int main(int argc, char **argv) {
  ombrix::Host &host = ombrix::Host::instance();
  ombrix::rexx::Limits limits;
  int first = 1;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
    const std::string option = argv[first];
    if (option == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (option == "--version") {
      std::printf("ombrix %s\n", OMBRIX_VERSION);
      return 0;
    }
    if (option == "--global") {
      host.set_load_scope(ombrix::LoadScope::global);
    } else if (option == "--max-clauses" && first + 1 < argc) {
      limits.clauses = std::strtoull(argv[++first], nullptr, 10);
    } else if (option == "--") {
      ++first;
      break;
    } else {
      std::fprintf(stderr, "ombrix: unknown option %s\n%s", option.c_str(), usage);
      return 2;
    }
  }
  if (first >= argc) {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::string program_path = argv[first];
  std::optional<std::string> argument;
  for (int i = first + 1; i < argc; ++i) {
    argument = argument ? *argument + " " + argv[i] : std::string(argv[i]);
  }

  std::string source;
  if (!read_program(program_path, source)) {
    return report(program_path,
                  ombrix::rexx::RexxError(3, 0, "Program \"" + program_path + "\" cannot be read"));
  }
  add_directories_beside_executable(host);
  if (!inject_faults(host, std::getenv("OMBRIX_FAULTS"))) {
    std::fprintf(stderr, "ombrix: OMBRIX_FAULTS is not a list of KIND=TARGET:CODE\n");
    return 2;
  }
  if (!choose_variants(host, std::getenv("OMBRIX_VARIANTS"))) return 2;
  try {
    const ombrix::rexx::Program program = ombrix::rexx::parse(source);
    ombrix::rexx::Interpreter interpreter(host, argument, limits);
    const int code = interpreter.run(program);
    std::fflush(stdout);
    return code;
  } catch (const ombrix::rexx::RexxError &error) {
    return report(program_path, error);
  } catch (const std::bad_alloc &) {
    return report(program_path, ombrix::rexx::RexxError(5, 0, "Out of memory"));
  } catch (const std::exception &failure) {
    return report(program_path, ombrix::rexx::RexxError(49, 0, failure.what()));
  }
}
