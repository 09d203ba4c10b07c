// qalpik_bench: the cost of a package call against the work the call must do, a LoadFuncs
// and DropFuncs cycle, the host's variable pool at growing sizes, ombrix running the demo,
// and ombrix's REXX arithmetic on whole numbers and on decimals. (The REXX programs of
// bench/programs are timed as whole processes by scripts/bench.) The packages' lines go to
// /dev/null; the report goes to standard output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <streambuf>

#include "call_cost.hpp"
#include "rexx/numbers.hpp"

namespace qalpik_bench {
namespace {

// Times package calls, pool requests, whole ombrix runs and single arithmetic operations, then
// prints tables built from those times. register_benchmarks gives each run a name made of its
// kind, function and argument count or pool size, and SummaryReporter::summarize builds the same
// names again to find the times, so the two must change together. main moves the real standard
// output to a spare descriptor before it silences descriptor 1, and the report travels through
// DescriptorBuffer to that spare one. The tables can be printed only after the run, once
// ReportRuns has filled the map of times.
const std::size_t argument_counts[] = {0, 1, 4, 16, 64};
const TestFunction *const functions[] = {&test1_function1, &test2_function2};

// The entry point, the arguments and the pool are made before the timed loop, so only the call
// itself is measured. The pool outlives the iterations: later ones set variables that already
// exist.
void package_call(benchmark::State &state, const TestFunction *function, std::size_t count) {
  RexxFunctionHandler *entry = entry_point(function->module, function->name);
  CallSetup call(*function, count);
  ombrix::VariablePool pool;
  ombrix::ActiveVariables active(pool);
  for (auto _ : state) benchmark::DoNotOptimize(call.call_package(entry));
}

// The pool is arranged exactly as in package_call, so that the ratio of the two times compares the
// calls and not their surroundings.
void baseline_call(benchmark::State &state, const TestFunction *function, std::size_t count) {
  CallSetup call(*function, count);
  ombrix::VariablePool pool;
  ombrix::ActiveVariables active(pool);
  for (auto _ : state) call.call_baseline();
}

// One iteration covers both calls, so the reported time is that of the pair.
void load_drop_cycle(benchmark::State &state) {
  RexxFunctionHandler *load = entry_point("qalpik1", "Test1LoadFuncs");
  RexxFunctionHandler *drop = entry_point("qalpik1", "Test1DropFuncs");
  char result[RXAUTOBUFLEN];
  RXSTRING retstr{sizeof result, result};
  for (auto _ : state) {
    load("Test1LoadFuncs", 0, nullptr, "SESSION", &retstr);
    drop("Test1DropFuncs", 0, nullptr, "SESSION", &retstr);
  }
}

// The pool's size is the benchmark's Arg. FilledPool takes k modulo its 1024 names, so k may grow
// without limit, and those names are all in the pool already, so a SET overwrites and the size
// under test stays the same. With 100000 variables the names step by 7919 * 98 mod 100000:
// VARIABLE.0, VARIABLE.76062, VARIABLE.52124 and so on.
void pool_request(benchmark::State &state, bool fetch) {
  FilledPool filled(static_cast<std::size_t>(state.range(0)));
  ombrix::ActiveVariables active(filled.pool());
  std::size_t k = 0;
  for (auto _ : state) {
    if (fetch) {
      filled.fetch(k++);
    } else {
      filled.set(k++);
    }
  }
}

// Runs an ombrix command on a program, its output to /dev/null, once per iteration.
void ombrix_run(benchmark::State &state, const std::string &command, const std::string &program) {
  const char *argv[] = {command.c_str(), program.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirection happens in the child alone; this process keeps its own descriptors, and the
  // child's standard error is still seen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t child = 0;
    posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
    int status = 0;
    // Waiting inside the loop makes the time run from the spawn to the program's end, and reaps
    // each child before the next starts.
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// One operation as the interpreter does it: both operands parsed, the result formatted.
void rexx_arithmetic(benchmark::State &state, ombrix::rexx::Operation op, const char *left,
                     const char *right) {
  const ombrix::rexx::ArithmeticContext context;
  std::string result;
  for (auto _ : state) {
    ombrix::rexx::Number a;
    ombrix::rexx::Number b;
    ombrix::rexx::parse_number(left, a);
    ombrix::rexx::parse_number(right, b);
    // The string keeps its capacity in practice, so after the first iteration the time is that of
    // the arithmetic and not of growing the result.
    result.clear();
    ombrix::rexx::format_to(result, ombrix::rexx::compute(op, a, b, context), context.settings);
    benchmark::DoNotOptimize(result);
  }
}

// Writes straight to a file descriptor. Reopening /proc/self/fd/N instead would open a file
// that standard output names anew, at its start, over what was written to it before.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

 protected:
  // No put area is ever set up, so single characters arrive here and go out at once, with nothing
  // left to flush. An eof argument carries no character and is answered with a value that means
  // success.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    return xsputn(&character, 1) == 1 ? c : traits_type::eof();
  }
  // A write may take only part of the text: of 10 characters it may take 4, and the next turn
  // offers the other 6. On an error or a zero the loop ends, and the short count tells the stream
  // that output failed.
  std::streamsize xsputn(const char *text, std::streamsize count) override {
    std::streamsize written = 0;
    while (written < count) {
      const ssize_t done = write(fd_, text + written, static_cast<std::size_t>(count - written));
      if (done <= 0) break;
      written += done;
    }
    return written;
  }

 private:
  int fd_;
};

// Prints as the console reporter does, and keeps each run's time for the summary tables.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // With repetitions the library also reports aggregates such as the mean and the standard
      // deviation; of these only the median is kept for the tables.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // This is the real time of one iteration in the benchmark's own unit, nanoseconds unless
      // Unit says otherwise.
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Gives NAN for a benchmark that did not run, for instance one left out by a filter, so that its
  // cell prints as nan and the rest of the table still appears.
  double time(const std::string &name) const {
    for (const auto &[key, value] : times_) {
      if (key == name || key == name + "_median") return value;
    }
    return NAN;
  }

  void summarize(std::ostream &out) const {
    out << "\nPackage against baseline, time per call (ns):\n"
        << "| function | arguments | package | baseline | ratio |\n|---|---|---|---|---|\n";
    for (const TestFunction *function : functions) {
      for (std::size_t count : argument_counts) {
        const std::string suffix = std::string(function->name) + "/" + std::to_string(count);
        const double package = time("package/" + suffix);
        const double baseline = time("baseline/" + suffix);
        out << "| " << function->name << " | " << count << " | " << std::fixed
            << std::setprecision(0) << package << " | " << baseline << " | " << std::setprecision(3)
            << package / baseline << " |\n";
      }
      const std::string name = function->name;
      // Growth from 4 to 64 arguments: 500 ns and 6000 ns would print 12.00x, less than linear
      // because the call's fixed cost is spread over more arguments. Both counts must stay in
      // argument_counts. The fixed notation set in the loop above is still in force here and
      // below.
      out << "| " << name << " | 64 against 4 | " << std::setprecision(2)
          << time("package/" + name + "/64") / time("package/" + name + "/4")
          << "x (16x is linear) | | |\n";
    }
    out << "\nVariable pool, time per request (ns):\n"
        << "| variables | SET | FETCH |\n|---|---|---|\n";
    // These sizes must match the Arg values in register_benchmarks, which the library appends to
    // the name, as in pool_set/1000.
    for (long size : {1000L, 100000L, 1000000L}) {
      out << "| " << size << " | " << std::setprecision(0)
          << time("pool_set/" + std::to_string(size)) << " | "
          << time("pool_fetch/" + std::to_string(size)) << " |\n";
    }
  }

 private:
  std::map<std::string, double> times_;
};

void register_benchmarks() {
  for (const TestFunction *function : functions) {
    for (std::size_t count : argument_counts) {
      const std::string suffix = std::string(function->name) + "/" + std::to_string(count);
      benchmark::RegisterBenchmark(("package/" + suffix).c_str(), package_call, function, count);
      benchmark::RegisterBenchmark(("baseline/" + suffix).c_str(), baseline_call, function, count);
    }
  }
  benchmark::RegisterBenchmark("load_drop_cycle", load_drop_cycle);
  benchmark::RegisterBenchmark("pool_set", pool_request, false)
      ->Arg(1000)
      ->Arg(100000)
      ->Arg(1000000);
  benchmark::RegisterBenchmark("pool_fetch", pool_request, true)
      ->Arg(1000)
      ->Arg(100000)
      ->Arg(1000000);
  benchmark::RegisterBenchmark("ombrix_demo", ombrix_run, std::string(OMBRIX_COMMAND),
                               std::string(QALPIK_SOURCE_DIR "/examples/demo.rexx"))
      ->Unit(benchmark::kMillisecond);
  using ombrix::rexx::Operation;
  // The operands give 777777 for whole_add, 3.75 for decimal_add, an endless fraction for divide
  // and 69.75757441, before any rounding, for power.
  benchmark::RegisterBenchmark("arithmetic/whole_add", rexx_arithmetic, Operation::add, "123456",
                               "654321");
  benchmark::RegisterBenchmark("arithmetic/decimal_add", rexx_arithmetic, Operation::add, "1.5",
                               "2.25");
  benchmark::RegisterBenchmark("arithmetic/divide", rexx_arithmetic, Operation::divide, "1", "3");
  benchmark::RegisterBenchmark("arithmetic/power", rexx_arithmetic, Operation::power, "1.7", "8");
}

}  // namespace
}  // namespace qalpik_bench

int main(int argc, char **argv) {
  // The packages print to stdout; the report keeps the original standard output.
  const int report_fd = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  // From here printf writes to /dev/null. The copy above has to be made first, since dup2 closes
  // what descriptor 1 referred to; null itself can then be closed, as descriptor 1 holds the file
  // open.
  dup2(null, STDOUT_FILENO);
  close(null);
  qalpik_bench::DescriptorBuffer report_buffer(report_fd);
  std::ostream report(&report_buffer);

  ombrix::Host::instance().add_module_directory(QALPIK_MODULE_DIR);
  qalpik_bench::register_benchmarks();
  benchmark::Initialize(&argc, argv);
  qalpik_bench::SummaryReporter reporter;
  // Without this the reporter would print to std::cout, which writes to the silenced descriptor.
  reporter.SetOutputStream(&report);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summarize(report);
  benchmark::Shutdown();
  std::fflush(stdout);
  return 0;
}
