// Loads qalpik1.dll and qalpik2.dll into one Windows process against OMBRIX.dll and checks
// them as the Linux tests check the shared libraries: every entry point by name and by
// ordinal, the lines each call prints and the variables it leaves, LoadFuncs and DropFuncs
// with their codes, and both DLLs' static and global self-checks apart.
// Usage: windows_host_test CAPTURE_FILE (standard output is sent there and read back).
#include <windows.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/build_stamp.hpp"
#include "support/echo_cases.hpp"
#include "windows_host.hpp"

namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

int passed = 0;
int failed = 0;

void check(bool ok, const std::string &what, const std::string &expected = {},
           const std::string &actual = {}) {
  if (ok) {
    ++passed;
    return;
  }
  ++failed;
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  if (!expected.empty() || !actual.empty()) {
    std::fprintf(stderr, "  expected:\n%s\n  actual:\n%s\n", expected.c_str(), actual.c_str());
  }
}

// Standard output goes to a file, in text mode as a console program's does; the DLLs'
// printf writes to the same C runtime's stdout. Each take() returns what was written since
// the last one, with the CR of each line end removed.
class Capture {
 public:
  explicit Capture(std::string path) : path_(std::move(path)) {}
  bool start() const { return std::freopen(path_.c_str(), "w", stdout) != nullptr; }
  std::string take() {
    std::fflush(stdout);
    std::ifstream file(path_, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(consumed_));
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    consumed_ += text.size();
    std::erase(text, '\r');
    return text;
  }

 private:
  std::string path_;
  std::size_t consumed_ = 0;
};

std::string describe(const Variables &variables) {
  std::string text;
  for (const auto &[name, value] : variables) {
    text.append("  ").append(name).append("=").append(value).append("\n");
  }
  return text;
}

// Every variable in the pool, by NEXTV, as a REXX program's host would list them.
Variables pool_variables() {
  Variables variables;
  for (;;) {
    std::array<char, 1024> name{};
    std::array<char, 1024> value{};
    SHVBLOCK request{};
    request.shvcode = RXSHV_NEXTV;
    request.shvname = {0, name.data()};
    request.shvnamelen = name.size();
    request.shvvalue = {0, value.data()};
    request.shvvaluelen = value.size();
    if (RexxVariablePool(&request) != RXSHV_OK) break;
    variables.emplace(std::string(name.data(), request.shvname.strlength),
                      std::string(value.data(), request.shvvalue.strlength));
  }
  return variables;
}

void clear_pool() {
  for (const auto &[name, value] : pool_variables()) {
    SHVBLOCK request{};
    request.shvcode = RXSHV_DROPV;
    request.shvname = {name.size(), const_cast<char *>(name.c_str())};
    request.shvnamelen = name.size();
    RexxVariablePool(&request);
  }
}

struct CallResult {
  std::size_t return_code;
  std::string value;
};

CallResult call(RexxFunctionHandler *entry, const std::string &invoked,
                const std::vector<std::optional<std::string>> &arguments) {
  std::vector<RXSTRING> argv;
  for (const auto &argument : arguments) {
    if (argument) {
      argv.push_back({argument->size(), const_cast<char *>(argument->c_str())});
    } else {
      argv.push_back({0, nullptr});
    }
  }
  std::array<char, RXAUTOBUFLEN> buffer{};
  RXSTRING result{buffer.size(), buffer.data()};
  const std::size_t code = entry(invoked.c_str(), argv.size(), argv.data(), "SESSION", &result);
  return {code, std::string(result.strptr, result.strlength)};
}

struct Package {
  const char *module;  // and its file, MODULE.dll
  const char *prefix;  // Test1 or Test2
  const char *indent;
  HMODULE library = nullptr;
};

std::array<Package, 2> packages{Package{"qalpik1", "Test1", ""},
                                Package{"qalpik2", "Test2", "   "}};

constexpr std::array<const char *, 4> export_order{"Function1", "Function2", "LoadFuncs",
                                                   "DropFuncs"};

RexxFunctionHandler *as_handler(FARPROC address) {
  return reinterpret_cast<RexxFunctionHandler *>(reinterpret_cast<void *>(address));
}

RexxFunctionHandler *by_name(const Package &package, const std::string &entry) {
  return as_handler(GetProcAddress(package.library, entry.c_str()));
}

RexxFunctionHandler *by_ordinal(const Package &package, unsigned ordinal) {
  return as_handler(GetProcAddress(package.library, MAKEINTRESOURCEA(ordinal)));
}

const Package &package_of(const std::string &entry) {
  return entry.starts_with("Test2") ? packages[1] : packages[0];
}

// The export table: the four entry points at ordinals 1 to 4, and the internal routines not
// reachable at all, neither by name nor past the last ordinal.
void check_exports(const Package &package) {
  for (unsigned ordinal = 1; ordinal <= export_order.size(); ++ordinal) {
    const std::string entry = std::string(package.prefix) + export_order[ordinal - 1];
    RexxFunctionHandler *named = by_name(package, entry);
    check(named != nullptr, std::string(package.module) + " exports " + entry);
    check(named == by_ordinal(package, ordinal), std::string(package.module) + " exports " + entry +
                                                     " at ordinal " + std::to_string(ordinal));
  }
  check(by_ordinal(package, export_order.size() + 1) == nullptr,
        std::string(package.module) + " exports nothing past ordinal 4");
  for (const char *internal :
       {"global_show_parameter", "static_show_parameter", "set_stem_variable", "function_table"}) {
    check(by_name(package, internal) == nullptr,
          std::string(package.module) + " does not export " + internal);
  }
}

// Each row through the entry point found by name, then through the one found by ordinal.
void check_echo_case(Capture &capture, const qalpik_cases::EchoCase &row, bool through_ordinal) {
  const Package &package = package_of(row.entry);
  const std::string entry = row.entry;
  unsigned ordinal = 0;
  for (unsigned i = 0; i < export_order.size(); ++i) {
    if (entry == std::string(package.prefix) + export_order[i]) ordinal = i + 1;
  }
  RexxFunctionHandler *handler =
      through_ordinal ? by_ordinal(package, ordinal) : by_name(package, entry);
  const std::string what =
      std::string(row.label) +
      (through_ordinal ? " (by ordinal " + std::to_string(ordinal) + ")" : " (by name)");
  if (handler == nullptr) {
    check(false, what + ": no entry point");
    return;
  }
  clear_pool();
  capture.take();
  const CallResult result = call(handler, row.invoked, row.arguments);
  const std::string output = capture.take();
  check(result.return_code == 0 && result.value == "0", what + ": result", "0 \"0\"",
        std::to_string(result.return_code) + " \"" + result.value + "\"");
  check(output == row.output, what + ": lines", row.output, output);
  const Variables variables = pool_variables();
  check(variables == row.variables, what + ": variables", describe(row.variables),
        describe(variables));
}

const std::regex build_line("( {3})?qalpik[12] built " + qalpik_test::build_stamp_pattern + "\n");

// DropFuncs before LoadFuncs, LoadFuncs twice, DropFuncs twice: the codes each answers and
// the build line; in between, the registered functions are reached through the host by the
// module and entry point names LoadFuncs gave it.
void check_registration(Capture &capture, const Package &package) {
  const std::string module = package.module;
  const std::string load = std::string(package.prefix) + "LoadFuncs";
  const std::string drop = std::string(package.prefix) + "DropFuncs";
  const std::string function1 = std::string(package.prefix) + "Function1";
  const std::string expected_build = std::string(package.indent) + module + " built ";
  clear_pool();
  capture.take();

  CallResult result = call(by_name(package, drop), drop, {});
  check(result.value == "30" && capture.take().empty(),
        module + ": DropFuncs before LoadFuncs answers 30 and prints nothing", "30", result.value);

  for (const char *code : {"0", "10"}) {
    result = call(by_name(package, load), load, {});
    const std::string output = capture.take();
    check(result.return_code == 0 && result.value == code, module + ": LoadFuncs answers " + code,
          code, result.value);
    check(std::regex_match(output, build_line) && output.starts_with(expected_build),
          module + ": LoadFuncs prints its build line", expected_build + "DATE TIME", output);
  }

  std::array<char, RXAUTOBUFLEN> buffer{};
  RXSTRING value{buffer.size(), buffer.data()};
  std::string argument = function1;
  RXSTRING argv[] = {{argument.size(), argument.data()}};
  std::size_t return_code = 1;
  const std::uint32_t status = OmbrixCallFunction(function1.c_str(), 1, argv, &value, &return_code);
  const std::string expected_line =
      std::string(package.indent) + module + "(" + function1 + "): Arg: 0 <" + function1 + ">\n";
  check(status == RXFUNC_OK && return_code == 0 && capture.take() == expected_line,
        module + ": " + function1 + " is reached through its registration");

  result = call(by_name(package, drop), drop, {});
  check(result.value == "0" && capture.take().empty(),
        module + ": DropFuncs after LoadFuncs answers 0 and prints nothing", "0", result.value);
  check(OmbrixCallFunction(function1.c_str(), 1, argv, &value, &return_code) == RXFUNC_NOTREG,
        module + ": " + function1 + " is no longer registered after DropFuncs");
  result = call(by_name(package, drop), drop, {});
  check(result.value == "30", module + ": DropFuncs again answers 30", "30", result.value);
  clear_pool();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: windows_host_test CAPTURE_FILE\n");
    return 2;
  }
  Capture capture(argv[1]);
  if (!capture.start()) {
    std::fprintf(stderr, "windows_host_test: cannot write %s\n", argv[1]);
    return 2;
  }
  // Both DLLs stay loaded for every check: a call of one package never reaches the other's
  // same-named global_show_parameter, so every mismatch line names the module that runs.
  for (Package &package : packages) {
    const std::string file = std::string(package.module) + ".dll";
    package.library = LoadLibraryA(file.c_str());
    if (package.library == nullptr) {
      std::fprintf(stderr, "windows_host_test: cannot load %s (error %lu)\n", file.c_str(),
                   GetLastError());
      return 2;
    }
  }

  for (const Package &package : packages) check_exports(package);
  std::vector<qalpik_cases::EchoCase> rows = qalpik_cases::argument_echo_cases();
  for (auto &row : qalpik_cases::refused_assignment_cases()) rows.push_back(std::move(row));
  for (const bool through_ordinal : {false, true}) {
    for (const auto &row : rows) check_echo_case(capture, row, through_ordinal);
  }
  for (const Package &package : packages) check_registration(capture, package);

  std::fprintf(stderr, "windows host test: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
