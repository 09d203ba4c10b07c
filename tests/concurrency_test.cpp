// Many programs on many threads calling both packages through the host at once: every line
// stays whole and every program keeps its own variables.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/packages.hpp"

namespace qalpik_test {
namespace {

// Drives both packages from 16 threads at once and judges the outcome after all have joined. The
// first test sends the output of every call through one captured stdout and checks each line's
// shape, the number of lines and each thread's final variables. The second checks long results and
// pool listings. Threads never share a variable pool, while the host is common to them all.
constexpr int threads = 16;
constexpr int calls_per_thread = 2000;

// Unique to one call, "3:17" for call 17 of thread 3, so a lost call shows as a missing tag.
std::string tag(int thread, int call) {
  return std::to_string(thread) + ":" + std::to_string(call);
}

TEST(Concurrency, LinesStayWholeAndVariablesStayApart) {
  ombrix::Host &host = host_with_packages();
  host.reset();
  for (const char *function : test_functions)
    host.register_function(function, module_of(function), function);

  std::vector<ombrix::VariablePool> pools(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  StdoutCapture capture;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < calls_per_thread; ++i) {
        // Mismatches fall on odd calls, so functions 1 and 3 always get "other", and 0 and 2
        // always their own name.
        const std::string function = test_functions[i % 4];
        // Every other call has a mismatching first argument, so both self-checks print too.
        const std::string first = i % 2 == 0 ? function : "other";
        host.call(pools[static_cast<std::size_t>(t)], function,
                  std::vector<Argument>{first, tag(t, i)});
      }
    });
  }
  for (std::thread &worker : workers) worker.join();
  const std::string output = capture.finish();

  // The back-references tie the module's digit to the function's, so an argument line pieced
  // together from qalpik1 and Test2Function1 fails.
  static const std::regex line_form(
      "(   )?qalpik([12])\\(Test\\2Function[12]\\): Arg: 0 <(Test\\2Function[12]|other)>|"
      "(   )?qalpik([12])\\(Test\\5Function[12]\\): Arg: 1 <[0-9]+:[0-9]+>|"
      "(   )?qalpik[12]\\((static|global)\\): \\*\\*\\* Mismatch of parameters: other is NOT "
      "expected: Test[12]Function[12] \\*\\*\\*");
  std::istringstream lines(output);
  std::set<std::string> tags_seen;
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_TRUE(std::regex_match(line, line_form)) << "line " << count << ": " << line;
    const auto open = line.find(": Arg: 1 <");
    if (open != std::string::npos) {
      // Skips the 10 characters of ": Arg: 1 <" and drops the closing ">", which makes 11 in all.
      tags_seen.insert(line.substr(open + 10, line.size() - open - 11));
    }
  }
  // Two argument lines per call and two mismatch lines on every other call average three: 32000
  // calls give 96000 lines.
  EXPECT_EQ(count, static_cast<std::size_t>(threads * calls_per_thread * 3));
  EXPECT_EQ(tags_seen.size(), static_cast<std::size_t>(threads * calls_per_thread));

  for (int t = 0; t < threads; ++t) {
    Variables expected;
    for (int f = 0; f < 4; ++f) {
      // The last call of function f, as long as calls_per_thread is a multiple of 4: f = 1 gives
      // 1997, an odd call, hence "other".
      const int last = calls_per_thread - 4 + f;
      const std::string stem = upper_cased(test_functions[f]);
      expected[stem + ".0"] = "2";
      expected[stem + ".1"] = last % 2 == 0 ? test_functions[f] : "other";
      expected[stem + ".2"] = tag(t, last);
    }
    EXPECT_EQ(pools[static_cast<std::size_t>(t)].variables(), expected) << "thread " << t;
  }
  host.reset();
}

// Calls on many threads at once that take and give back memory of the host's, list the
// variables with NEXTV and set them through the checked calls' pages: every result whole,
// no call charged with another's memory.
TEST(Concurrency, ChecksAndMemoryStayPerCall) {
  ombrix::Host &host = host_with_packages();
  host.reset();
  host.add_module_directory(POOL_PROBE_DIR);
  host.register_function("LongResult", "pool_probe", "LongResult");
  host.register_function("PoolRequest", "pool_probe", "PoolRequest");
  constexpr int calls = 500;
  // Each worker writes its own element alone, so no lock is needed; the main thread reads them
  // after the joins.
  std::vector<std::string> problems(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::string &problem = problems[static_cast<std::size_t>(t)];
      ombrix::VariablePool pool;
      pool.set("MINE", std::to_string(t));
      for (int i = 0; i < calls && problem.empty(); ++i) {
        // Lengths run from 200 to 1254 (t = 15, i = 499), and the threads differ in length at the
        // same step.
        const std::size_t length = 200 + static_cast<std::size_t>(t * 37 + i) % 2000;
        const ombrix::CallResult long_result =
            host.call(pool, "LongResult", std::vector<Argument>{std::to_string(length)});
        if (!long_result.fault.empty()) problem = long_result.fault;
        if (!long_result.value || long_result.value->size() != length) problem = "short result";
        const ombrix::CallResult listed = host.call(
            pool, "PoolRequest", std::vector<Argument>{"6", "", "8", "0", "N", std::to_string(i)});
        // N is new to the pool in the first iteration alone, so the answer is 1 then and 0
        // afterwards; MINE must show this thread's own number.
        const std::string expected = std::string(i == 0 ? "1" : "0") +
                                     " 0:MINE=" + std::to_string(t) + (i == 0 ? " 1:N=" : " 0:N=");
        if (listed.value != expected) problem = "listed " + listed.value.value_or("nothing");
      }
    });
  }
  for (std::thread &worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(problems[static_cast<std::size_t>(t)], "") << t;
  host.reset();
}

}  // namespace
}  // namespace qalpik_test
