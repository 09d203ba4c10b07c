// ombrix PROGRAM [ARGS]: runs a REXX program against the external function packages it
// registers.
#include <signal.h>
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
#include "rexx/limits.hpp"
#include "rexx/numbers.hpp"

namespace {

constexpr const char *usage_head =
    "Usage: ombrix [OPTION]... PROGRAM [ARGS]...\n"
    "Run the REXX program PROGRAM with the argument string ARGS against the external\n"
    "function packages it registers with RXFUNCADD. PROGRAM may be any file or stream\n"
    "that reads, such as a pipe; - reads the program from standard input.\n"
    "\n"
    "  --global             load packages with RTLD_GLOBAL, as some hosts do\n"
    "  --no-commands        run no command (each raises FAILURE, RC -5) and open no named\n"
    "                       file: the program reaches only the standard streams\n";

constexpr const char *usage_tail =
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "An option's value may follow it, or be joined to it by \"=\".\n"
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
    "written or the EXIT value is no whole number, 2 for a bad command line or\n"
    "environment.\n";

// The help text: the options of the limits come from their table, with their defaults.
std::string usage() {
  std::string text = usage_head;
  const ombrix::rexx::Limits defaults;
  for (const ombrix::rexx::LimitRow &row : ombrix::rexx::limit_rows()) {
    std::string option = "  " + std::string(row.option) + " N";
    option.resize(std::max<std::size_t>(option.size() + 1, 23), ' ');
    text += option + std::string(row.help) + " (default " +
            std::to_string(defaults.*row.field) + ")\n";
  }
  text += usage_tail;
  return text;
}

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

// The options before PROGRAM; the index of PROGRAM, or 0 when ombrix is done already.
int parse_options(int argc, char **argv, ombrix::Host &host, ombrix::rexx::RunOptions &run) {
  int first = 1;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] != '\0'; ++first) {
    std::string option = argv[first];
    std::optional<std::string> joined;
    if (const auto equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
      joined = option.substr(equals + 1);
      option.resize(equals);
    }
    const auto flag = [&](std::string_view name) {
      if (option != name) return false;
      if (joined) throw UsageError{option + " takes no value"};
      return true;
    };
    if (flag("--help") || flag("-h")) {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
    if (flag("--version")) {
      std::printf("ombrix %s\n", OMBRIX_VERSION);
      return 0;
    }
    if (flag("--global")) {
      host.set_load_scope(ombrix::LoadScope::global);
      continue;
    }
    if (flag("--no-commands")) {
      run.commands = false;
      continue;
    }
    if (flag("--")) {
      ++first;
      break;
    }
    const auto rows = ombrix::rexx::limit_rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ombrix::rexx::LimitRow &r) {
      return r.option == option;
    });
    if (row == rows.end()) throw UsageError{"unknown option " + option + "\n" + usage()};
    if (!joined && first + 1 < argc) joined = argv[++first];
    run.limits.*row->field = option_value(option, joined ? joined->c_str() : nullptr);
  }
  if (first >= argc) throw UsageError{usage()};
  return first;
}

// The exit status of a program that ended with value: a whole number, modulo 256.
int exit_status(const std::optional<std::string> &value) {
  if (!value) return 0;
  ombrix::rexx::Number number;
  if (ombrix::rexx::parse_number(*value, number) == ombrix::rexx::NumberSyntax::number) {
    if (const auto whole = ombrix::rexx::whole_value(number, 18)) {
      return static_cast<int>(static_cast<unsigned long long>(*whole) & 0xFFu);
    }
  }
  std::fprintf(stderr, "ombrix: the program's EXIT value \"%s\" is no whole number\n",
               value->c_str());
  return 1;
}

extern "C" void on_interrupt(int) {
  ombrix::rexx::request_halt();
}

}  // namespace

int main(int argc, char **argv) {
  ombrix::Host &host = ombrix::Host::instance();
  ombrix::rexx::RunOptions run;
  int first = 0;
  try {
    first = parse_options(argc, argv, host, run);
    if (first == 0) return output_written() ? 0 : output_failure;
    inject_faults(host, std::getenv("OMBRIX_FAULTS"));
    choose_variants(host, std::getenv("OMBRIX_VARIANTS"));
  } catch (const UsageError &error) {
    // The bare usage text needs no prefix; every other message names ombrix.
    if (error.message != usage()) std::fputs("ombrix: ", stderr);
    std::fputs(error.message.c_str(), stderr);
    if (error.message.back() != '\n') std::fputc('\n', stderr);
    return 2;
  }
  run.program_name = argv[first];
  // The program's one argument string: ARGS joined by single blanks.
  if (first + 1 < argc) {
    std::string argument;
    for (int i = first + 1; i < argc; ++i) {
      if (i > first + 1) argument += ' ';
      argument += argv[i];
    }
    run.arguments.emplace_back(std::move(argument));
  }

  const std::optional<std::string> source = read_program(run.program_name, run.limits.program_bytes);
  if (!source) {
    ombrix::rexx::RexxError error(3, 1, {"program \"" + run.program_name + "\" cannot be read"});
    ombrix::rexx::write_error_message(error, run.program_name);
    return 3;
  }
  add_directories_beside_executable(host);
  struct sigaction interrupt {};
  interrupt.sa_handler = on_interrupt;
  sigaction(SIGINT, &interrupt, nullptr);
  try {
    ombrix::rexx::Interpreter interpreter(host, run);
    const ombrix::rexx::RunResult result = interpreter.run(*source);
    const bool written = output_written();
    if (result.error != 0) return result.error;
    const int status = exit_status(result.value);
    return written ? status : output_failure;
  } catch (const std::system_error &failure) {
    // SAY could not write: the program stops there.
    std::fprintf(stderr, "ombrix: %s\n", failure.what());
    return output_failure;
  }
}
