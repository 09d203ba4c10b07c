// qalpik_program_runs REPEATS OMBRIX... -- [OPTIONS] PROGRAM [ARGS]...: runs the program under
// each ombrix command given, REPEATS times each, the commands taking turns so that a change in the
// machine's load falls on all of them alike. Prints one line per command: the median wall time
// in milliseconds and the largest maximum resident set size of its runs in kilobytes. Fails
// on a run that does not exit 0, so that a program a build cannot run is never timed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Run {
  double milliseconds = 0;
  long max_resident_kb = 0;
};

// One run, its standard output sent to /dev/null.
Run run_once(std::vector<char *> argv) {
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failure = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    throw std::runtime_error(std::string("cannot run ") + argv[0] + ": " + std::strerror(failure));
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
  const auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string words = argv[0];
    for (std::size_t i = 1; argv[i] != nullptr; ++i) words += std::string(" ") + argv[i];
    throw std::runtime_error(words + ": did not exit 0");
  }
  return {std::chrono::duration<double, std::milli>(stop - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int run(int argc, char **argv) {
  const auto separator = std::find(argv + 2, argv + argc, std::string_view("--"));
  const long repeats = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (repeats < 1 || separator == argv + 2 || separator == argv + argc ||
      separator + 1 == argv + argc) {
    std::fprintf(stderr,
                 "usage: qalpik_program_runs REPEATS OMBRIX... -- [OPTIONS] PROGRAM [ARGS]...\n");
    return 2;
  }
  const std::vector<char *> commands(argv + 2, separator);
  std::vector<std::vector<double>> times(commands.size());
  std::vector<long> resident(commands.size(), 0);
  for (long r = 0; r < repeats; ++r) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      std::vector<char *> command{commands[c]};
      command.insert(command.end(), separator + 1, argv + argc);
      const Run one = run_once(command);
      times[c].push_back(one.milliseconds);
      resident[c] = std::max(resident[c], one.max_resident_kb);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    std::printf("%.2f %ld\n", median(times[c]), resident[c]);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "qalpik_program_runs: %s\n", failure.what());
    return 1;
  }
}
