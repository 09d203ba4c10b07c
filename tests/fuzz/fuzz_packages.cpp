// libFuzzer target: both packages' Function1 and Function2, called through the host with
// invoked names and arguments the fuzzer picks. Invariants: the result is "0" with return
// code 0; where the name makes valid variable names, the stem holds exactly the arguments
// and their count; every line printed has one of the packages' forms. The same call made
// directly with a result buffer of a size the fuzzer picks either fits "0" and its NUL or
// is refused with the buffer untouched.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>

#include "entry_points.hpp"
#include "ombrix.hpp"
#include "package_names.hpp"
#include "stdout_capture.hpp"

namespace {

ombrix::Host &prepared_host() {
  static ombrix::Host &host = []() -> ombrix::Host & {
    ombrix::Host &h = ombrix::Host::instance();
    h.add_module_directory(QALPIK_MODULE_DIR);
    h.use_loader_search(false);
    return h;
  }();
  return host;
}

// A line never breaks inside a text the fuzzer gives, so every line stands alone.
std::string without_newlines(std::string text) {
  for (char &c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

[[noreturn]] void broken(const char *invariant) {
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ombrix::Host &host = prepared_host();
  const char *function = qalpik_test::test_functions[input.ConsumeIntegralInRange<int>(0, 3)];
  const std::string name = without_newlines(input.ConsumeRandomLengthString(600));
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 12);
  std::vector<ombrix::Argument> arguments;
  for (std::size_t i = 0; i < count; ++i) {
    if (input.ConsumeBool()) {
      arguments.emplace_back(std::nullopt);
    } else {
      arguments.emplace_back(without_newlines(input.ConsumeRandomLengthString(300)));
    }
  }

  const std::size_t result_size = input.ConsumeIntegralInRange<std::size_t>(0, 3);

  host.reset();
  // The invoked name reaches the package as a C string: it ends at its first NUL.
  const std::string invoked = name.substr(0, name.find('\0'));
  host.register_function(invoked.empty() ? "EMPTY" : invoked, qalpik_test::module_of(function),
                         function);
  ombrix::VariablePool pool;
  qalpik_test::StdoutCapture capture;
  const ombrix::CallResult result = host.call(pool, invoked.empty() ? "EMPTY" : invoked, arguments);
  const std::string output = capture.finish();

  if (result.status != RXFUNC_OK || result.return_code != 0 || result.value != "0") {
    broken("result \"0\" and return code 0");
  }

  const std::string stem = qalpik_test::upper_cased(invoked.empty() ? "EMPTY" : invoked);
  const std::string longest = stem + "." + std::to_string(count);
  if (ombrix::is_valid_variable_name(stem + ".0") && longest.size() < 250) {
    std::map<std::string, std::string, std::less<>> expected{{stem + ".0", std::to_string(count)}};
    for (std::size_t i = 0; i < count; ++i) {
      expected[stem + "." + std::to_string(i + 1)] = arguments[i].value_or("");
    }
    if (pool.variables() != expected) broken("the stem holds the arguments and their count");
  }

  static const std::regex line_form(
      "(   )?qalpik[12]\\(Test[12]Function[12]\\): Arg: [0-9]+ <[\\s\\S]*>|"
      "qalpik[12]\\(Test[12]Function[12]\\): Error setting variable for Arg: [0-9]+ "
      "<[\\s\\S]*\\.[0-9]+>|"
      "qalpik[12]\\(Test([12]Function|12unction)[12]\\): Error setting stem index\\.|"
      "(   )?qalpik[12]\\((static|global)\\): \\*\\*\\* No parameters passed \\*\\*\\*|"
      "(   )?qalpik[12]\\((static|global)\\): \\*\\*\\* Mismatch of parameters: [\\s\\S]* is "
      "NOT expected: Test[12]Function[12] \\*\\*\\*");
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_match(line, line_form)) broken("every line has one of the packages' forms");
  }

  // A heap buffer of exactly result_size bytes, so that the sanitizer sees one byte too far.
  std::vector<RXSTRING> argv;
  for (const ombrix::Argument &argument : arguments) {
    argv.push_back(argument ? RXSTRING{argument->size(), const_cast<char *>(argument->c_str())}
                            : RXSTRING{0, nullptr});
  }
  const auto result_buffer = std::make_unique<char[]>(result_size);
  RXSTRING retstr{result_size, result_buffer.get()};
  std::size_t rc = 0;
  {
    qalpik_test::StdoutCapture direct;
    ombrix::ActiveVariables active(pool);
    rc = qalpik_test::entry_point(function)(
        invoked.c_str(), argv.size(), argv.empty() ? nullptr : argv.data(), "SESSION", &retstr);
  }
  const bool fits = result_size >= 2;
  if (fits && (rc != 0 || std::string(retstr.strptr, retstr.strlength) != "0")) {
    broken("a buffer of two bytes or more holds the result \"0\"");
  }
  if (!fits && (rc == 0 || retstr.strlength != result_size)) {
    broken("a buffer too small for \"0\" and its NUL is refused and left as it was");
  }
  return 0;
}
