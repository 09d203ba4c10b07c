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
    "        REQUEST=NAME:CODE     every such request for the variable NAME answers CODE\n"
    "        nth-REQUEST=K:CODE    the K-th such request (K from 1) answers CODE\n"
    "          REQUEST: set fetch drop syset syfetch sydrop priv, and nth-next;\n"
    "          CODE 0 to 255\n"
    "        register=NAME:CODE    registering NAME answers CODE (0 to 4294967295)\n"
    "        deregister=NAME:CODE  dropping NAME answers CODE (0 to 4294967295)\n"
    "        alloc=K               the K-th RexxAllocateMemory returns null\n"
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
    "environment, 70 when a package wrote where it must not.\n";

// The help text: the options of the limits come from their table, with their defaults.
std::string usage() {
  std::string text = usage_head;
  const ombrix::rexx::Limits defaults;
  for (const ombrix::rexx::LimitRow &row : ombrix::rexx::limit_rows()) {
    std::string option = "  " + std::string(row.option) + " N";
    option.resize(std::max<std::size_t>(option.size() + 1, 23), ' ');
    text +=
        option + std::string(row.help) + " (default " + std::to_string(defaults.*row.field) + ")\n";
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

std::uint64_t option_value(std::string_view option, const char *text) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  const std::string range = "a whole number from 0 to " + std::to_string(largest);
  if (text == nullptr) throw UsageError{std::string(option) + " needs a value: " + range};
  if (auto value = whole_number(text, 0, largest)) return *value;
  throw UsageError{std::string(option) + " needs " + range + "; found \"" + text + "\""};
}

// OMBRIX_FAULTS and OMBRIX_VARIANTS, read as the library reads a fault plan and variants.
void configure_from_environment(ombrix::Host &host) {
  const char *faults = std::getenv("OMBRIX_FAULTS");
  try {
    host.set_fault_plan(ombrix::parse_fault_plan(faults != nullptr ? faults : ""));
  } catch (const std::invalid_argument &error) {
    throw UsageError{std::string("OMBRIX_FAULTS ") + error.what()};
  }
  const char *variants = std::getenv("OMBRIX_VARIANTS");
  try {
    host.set_variants(ombrix::parse_variants(variants != nullptr ? variants : ""));
  } catch (const std::invalid_argument &error) {
    throw UsageError{std::string("OMBRIX_VARIANTS: ") + error.what()};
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
    if (const auto equals = option.find('=');
        option.starts_with("--") && equals != std::string::npos) {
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
    configure_from_environment(host);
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

  const std::optional<std::string> source =
      read_program(run.program_name, run.limits.program_bytes);
  if (!source) {
    ombrix::rexx::RexxError error(3, 1, {"program \"" + run.program_name + "\" cannot be read"});
    output_written();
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
    // Output lost is said once: by the interpreter while it ran, or here at its end.
    const bool written = !result.output_lost && output_written();
    if (result.error != 0) return result.error;
    const int status = exit_status(result.value);
    return written ? status : output_failure;
  } catch (const std::system_error &failure) {
    // SAY could not write: the program stops there.
    std::fprintf(stderr, "ombrix: %s\n", failure.what());
    return output_failure;
  }
}
