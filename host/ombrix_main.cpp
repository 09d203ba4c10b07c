// ombrix PROGRAM [ARGS]: runs a REXX program of the subset in docs/ombrix.md against the
// external function packages it registers.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ombrix.hpp"
#include "rexx/error.hpp"
#include "rexx/interpreter.hpp"
#include "rexx/parser.hpp"

namespace {

constexpr const char *usage =
    "Usage: ombrix [OPTION]... PROGRAM [ARGS]...\n"
    "Run the REXX program PROGRAM with the argument string ARGS against the external\n"
    "function packages it registers with RXFUNCADD. PROGRAM may be any file or stream\n"
    "that reads, such as a pipe; - reads the program from standard input.\n"
    "\n"
    "  --global          load packages with RTLD_GLOBAL, as some hosts do\n"
    "  --max-clauses N   stop with Error 5 after N clauses (default 100000000)\n"
    "  --max-work N      stop with Error 5 after N bytes of strings copied, compared or\n"
    "                    scanned (default 17179869184)\n"
    "  --max-string N    refuse strings longer than N characters (default 16777216)\n"
    "  --max-variables N         refuse a variable past the N-th (default 1000000)\n"
    "  --max-variable-bytes N    refuse variables, with the arguments of a call being\n"
    "                            made, of more than N bytes (default 1073741824)\n"
    "  --max-program-bytes N     refuse a program longer than N bytes (default 4194304)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Environment:\n"
    "  OMBRIX_PATH=DIR[:DIR]...\n"
    "      Packages are found as libMODULE.so in these directories, then beside ombrix\n"
    "      and in its library directory, then by the loader.\n"
    "  OMBRIX_FAULTS=FAULT[,FAULT]...\n"
    "      The host misbehaves on purpose, to check a checker. Each FAULT is one of\n"
    "        set=NAME:CODE         every SET of the variable NAME answers CODE (0 to 255)\n"
    "        nth-set=K:CODE        the K-th SET (K from 1) answers CODE (0 to 255)\n"
    "        register=NAME:CODE    registering NAME answers CODE (0 to 4294967295)\n"
    "        deregister=NAME:CODE  dropping NAME answers CODE (0 to 4294967295)\n"
    "      A failed request does nothing; CODE 0 lets it through.\n"
    "  OMBRIX_VARIANTS=VARIANT[,VARIANT]...\n"
    "      The host takes the other reading where sound SAA hosts differ:\n"
    "        null-value=empty|unset                 a SET without a value stores the\n"
    "                                               empty string, or leaves it unset\n"
    "        missing-routine=at-call|at-registration  when a registered function's module\n"
    "                                               and entry point are looked for\n"
    "\n"
    "Exit status: the program's EXIT value (modulo 256), 0 when it ends without one, the\n"
    "REXX error number when it stops on an error, 1 when standard output cannot be\n"
    "written, 2 for a bad command line or environment.\n";

// The exit code when standard output cannot be written, as coreutils' commands exit.
constexpr int output_failure = 1;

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

// The whole of text as a whole number from smallest to largest, or none: no sign, no blanks,
// nothing after the digits.
std::optional<std::uint64_t> whole_number(std::string_view text, std::uint64_t smallest,
                                          std::uint64_t largest) {
  std::uint64_t value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < smallest || value > largest) {
    return std::nullopt;
  }
  return value;
}

// A bad command line or environment: the message goes to standard error, the exit code is 2.
struct UsageError {
  std::string message;
};

// OMBRIX_VARIANTS makes the host take the other reading where sound SAA hosts differ, so that
// a checker can be run against each: a comma-separated list of null-value=empty|unset and
// missing-routine=at-call|at-registration.
void choose_variants(ombrix::Host &host, const char *variants) {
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
      throw UsageError{"OMBRIX_VARIANTS: unknown variant \"" + std::string(variant) +
                       "\"; known are null-value=empty|unset and "
                       "missing-routine=at-call|at-registration"};
    }
  }
}

std::uint64_t option_value(std::string_view option, const char *text) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  const std::string range = "a whole number from 0 to " + std::to_string(largest);
  if (text == nullptr) throw UsageError{std::string(option) + " needs a value: " + range};
  if (auto value = whole_number(text, 0, largest)) return *value;
  throw UsageError{std::string(option) + " needs " + range + "; found \"" + text + "\""};
}

// OMBRIX_FAULTS makes the host misbehave on purpose, for checking a checker: a comma-
// separated list of set=NAME:CODE, nth-set=K:CODE, register=NAME:CODE, deregister=NAME:CODE.
enum class FaultKind { set, nth_set, registration, deregistration };

struct FaultSyntax {
  std::string_view kind;
  FaultKind form;
  std::uint64_t largest_code;
};

constexpr FaultSyntax fault_kinds[] = {
    {"set", FaultKind::set, 255},
    {"nth-set", FaultKind::nth_set, 255},
    {"register", FaultKind::registration, std::numeric_limits<std::uint32_t>::max()},
    {"deregister", FaultKind::deregistration, std::numeric_limits<std::uint32_t>::max()},
};

struct Fault {
  FaultKind form;
  std::string target;
  unsigned nth;
  std::uint64_t code;
};

Fault parsed_fault(std::string_view entry) {
  const auto refuse = [entry](const std::string &why) {
    return UsageError{"OMBRIX_FAULTS entry \"" + std::string(entry) + "\": " + why};
  };
  if (entry.empty()) {
    throw UsageError{"OMBRIX_FAULTS has an empty entry; entries are separated by single commas"};
  }
  const auto equals = entry.find('=');
  const auto colon = entry.rfind(':');
  if (equals == std::string_view::npos || colon == std::string_view::npos || colon < equals) {
    throw refuse("not KIND=TARGET:CODE");
  }
  const std::string_view kind = entry.substr(0, equals);
  const std::string_view target = entry.substr(equals + 1, colon - equals - 1);
  const std::string_view code = entry.substr(colon + 1);
  const auto *syntax = std::find_if(std::begin(fault_kinds), std::end(fault_kinds),
                                    [kind](const FaultSyntax &row) { return row.kind == kind; });
  if (syntax == std::end(fault_kinds)) {
    throw refuse("unknown kind \"" + std::string(kind) +
                 "\"; the kinds are set, nth-set, register and deregister");
  }
  Fault fault{syntax->form, std::string(target), 0, 0};
  if (target.empty()) throw refuse("the target is empty");
  // A SET names its variable as the pool sees it; any other name would never fail.
  if (syntax->form == FaultKind::set && !ombrix::is_valid_variable_name(target)) {
    throw refuse("NAME must be a variable name in capitals, as the variable pool sees it");
  }
  if (syntax->form == FaultKind::nth_set) {
    const auto nth = whole_number(target, 1, std::numeric_limits<unsigned>::max());
    if (!nth) {
      throw refuse("K must be a whole number from 1 to " +
                   std::to_string(std::numeric_limits<unsigned>::max()));
    }
    fault.nth = static_cast<unsigned>(*nth);
  }
  const auto value = whole_number(code, 0, syntax->largest_code);
  if (!value) {
    throw refuse("CODE must be a whole number from 0 to " + std::to_string(syntax->largest_code));
  }
  fault.code = *value;
  return fault;
}

void inject_faults(ombrix::Host &host, const char *faults) {
  if (faults == nullptr || *faults == '\0') return;
  std::vector<Fault> plan;
  std::string_view rest = faults;
  for (;;) {
    const auto comma = rest.find(',');
    plan.push_back(parsed_fault(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  for (const Fault &fault : plan) {
    switch (fault.form) {
      case FaultKind::set:
        host.fail_sets_of(fault.target, static_cast<unsigned char>(fault.code));
        break;
      case FaultKind::nth_set:
        host.fail_nth_set(fault.nth, static_cast<unsigned char>(fault.code));
        break;
      case FaultKind::registration:
        host.answer_registration(fault.target, static_cast<std::uint32_t>(fault.code));
        break;
      case FaultKind::deregistration:
        host.answer_deregistration(fault.target, static_cast<std::uint32_t>(fault.code));
        break;
    }
  }
}

// The program's text: from a file or any stream that reads, such as a pipe or a FIFO, and from
// standard input for "-". None when it cannot be read to its end, as a directory cannot.
// Reads at most one byte more than limit, which is enough to tell that a program is too long.
std::optional<std::string> read_program(const std::string &path, std::size_t limit) {
  std::FILE *file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  std::array<char, 65536> chunk{};
  std::size_t got = 0;
  while (text.size() <= limit && (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
    text.append(chunk.data(), got);
  const bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}

// Whether everything written to standard output got there; if not, says so on standard error.
bool output_written() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && std::ferror(stdout) == 0) return true;
  std::fputs("ombrix: cannot write to standard output", stderr);
  // A package's lost write leaves only the stream's error flag, without its reason.
  if (!flushed && error != 0) {
    std::fprintf(stderr, ": %s", std::generic_category().message(error).c_str());
  }
  std::fputc('\n', stderr);
  return false;
}

int report(const std::string &program, const ombrix::rexx::RexxError &error) {
  output_written();
  const std::string message = ombrix::rexx::error_message(program, error);
  std::fwrite(message.data(), 1, message.size(), stderr);
  return error.number();
}

// The options that set a limit, each with the field it sets.
struct LimitOption {
  std::string_view option;
  void (*set)(ombrix::rexx::Limits &limits, std::uint64_t value);
};

// A size beyond what the machine can address is no limit at all.
std::size_t as_size(std::uint64_t value) {
  return value > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                         : static_cast<std::size_t>(value);
}

constexpr LimitOption limit_options[] = {
    {"--max-clauses", [](ombrix::rexx::Limits &l, std::uint64_t v) { l.clauses = v; }},
    {"--max-work", [](ombrix::rexx::Limits &l, std::uint64_t v) { l.work = v; }},
    {"--max-string",
     [](ombrix::rexx::Limits &l, std::uint64_t v) { l.string_length = as_size(v); }},
    {"--max-variables", [](ombrix::rexx::Limits &l, std::uint64_t v) { l.variables = as_size(v); }},
    {"--max-variable-bytes",
     [](ombrix::rexx::Limits &l, std::uint64_t v) { l.variable_bytes = as_size(v); }},
    {"--max-program-bytes",
     [](ombrix::rexx::Limits &l, std::uint64_t v) { l.program_bytes = as_size(v); }},
};

const LimitOption *limit_option(std::string_view option) {
  for (const LimitOption &row : limit_options) {
    if (row.option == option) return &row;
  }
  return nullptr;
}

// The options before PROGRAM; the index of PROGRAM, or 0 when ombrix is done already.
int parse_options(int argc, char **argv, ombrix::Host &host, ombrix::rexx::Limits &limits) {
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
    } else if (const LimitOption *limit = limit_option(option)) {
      const std::uint64_t value = option_value(option, first + 1 < argc ? argv[++first] : nullptr);
      limit->set(limits, value);
    } else if (option == "--") {
      ++first;
      break;
    } else {
      throw UsageError{"unknown option " + option + "\n" + usage};
    }
  }
  if (first >= argc) throw UsageError{usage};
  return first;
}

}  // namespace

int main(int argc, char **argv) {
  ombrix::Host &host = ombrix::Host::instance();
  ombrix::rexx::Limits limits;
  int first = 0;
  try {
    first = parse_options(argc, argv, host, limits);
    if (first == 0) return output_written() ? 0 : output_failure;
    inject_faults(host, std::getenv("OMBRIX_FAULTS"));
    choose_variants(host, std::getenv("OMBRIX_VARIANTS"));
  } catch (const UsageError &error) {
    // The bare usage text needs no prefix; every other message names ombrix.
    if (error.message != usage) std::fputs("ombrix: ", stderr);
    std::fputs(error.message.c_str(), stderr);
    if (error.message.back() != '\n') std::fputc('\n', stderr);
    return 2;
  }
  const std::string program_path = argv[first];
  std::optional<std::string> argument;
  for (int i = first + 1; i < argc; ++i) {
    argument = argument ? *argument + " " + argv[i] : std::string(argv[i]);
  }

  const std::optional<std::string> source = read_program(program_path, limits.program_bytes);
  if (!source) {
    return report(program_path,
                  ombrix::rexx::RexxError(3, 0, "Program \"" + program_path + "\" cannot be read"));
  }
  add_directories_beside_executable(host);
  try {
    const ombrix::rexx::Program program = ombrix::rexx::parse(*source, limits);
    ombrix::rexx::Interpreter interpreter(host, argument, limits);
    const int code = interpreter.run(program);
    return output_written() ? code : output_failure;
  } catch (const ombrix::rexx::RexxError &error) {
    return report(program_path, error);
  } catch (const std::system_error &failure) {
    // SAY could not write: the program stops there.
    std::fprintf(stderr, "ombrix: %s\n", failure.what());
    return output_failure;
  } catch (const std::bad_alloc &) {
    return report(program_path, ombrix::rexx::RexxError(5, 0, "Out of memory"));
  } catch (const std::exception &failure) {
    return report(program_path, ombrix::rexx::RexxError(49, 0, failure.what()));
  }
}
