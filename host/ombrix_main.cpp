// ombrix PROGRAM [ARGS]: runs a REXX program against the external function packages it
// registers. A thin main over libombrix: the options, the environment, the exit status.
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
#include "text.hpp"
#include "usage.hpp"

namespace {

using ombrix::command::usage;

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

// A bad command line or environment: the message goes to standard error, the exit code is 2.
struct UsageError {
  std::string message;
};

std::uint64_t option_value(std::string_view option, const char *text) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  const std::string range = "a whole number from 0 to " + std::to_string(largest);
  if (text == nullptr) throw UsageError{std::string(option) + " needs a value: " + range};
  if (auto value = ombrix::whole_number(text, 0, largest)) return *value;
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
int parse_options(int argc, char **argv, ombrix::Host &host, ombrix::RunSettings &run) {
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
    const auto rows = ombrix::limit_options();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const ombrix::LimitOption &r) { return r.option == option; });
    if (row == rows.end()) throw UsageError{"unknown option " + option + "\n" + usage()};
    if (!joined && first + 1 < argc) joined = argv[++first];
    run.limits.*row->field = option_value(option, joined ? joined->c_str() : nullptr);
  }
  if (first >= argc) throw UsageError{usage()};
  return first;
}

// The exit status of a program that ended with value: a whole number in digits, modulo 256.
int exit_status(const std::optional<std::string> &value) {
  if (!value) return 0;
  std::string_view text = *value;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
  std::uint64_t magnitude = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (!text.empty() && failure == std::errc() && end == text.data() + text.size()) {
    const std::uint64_t status = negative ? 0 - magnitude : magnitude;
    return static_cast<int>(status & 0xFFu);
  }
  std::fprintf(stderr, "ombrix: the program's EXIT value \"%s\" is no whole number\n",
               value->c_str());
  return 1;
}

extern "C" void on_interrupt(int) {
  ombrix::request_halt();
}

}  // namespace

int main(int argc, char **argv) {
  ombrix::Host &host = ombrix::Host::instance();
  ombrix::RunSettings run;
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
  add_directories_beside_executable(host);
  struct sigaction interrupt {};
  interrupt.sa_handler = on_interrupt;
  sigaction(SIGINT, &interrupt, nullptr);
  try {
    const ombrix::RunOutcome result = ombrix::run_program_file(run.program_name, run, host);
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
