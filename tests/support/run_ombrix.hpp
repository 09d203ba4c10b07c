// Runs the built ombrix command as a user would from a shell.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "build_files.hpp"
#include "build_stamp.hpp"

namespace qalpik_test {

struct CommandRun {
  std::string out;
  std::string err;
  int code;
};

// Runs a shell command in a fresh directory, which holds the given files.
inline CommandRun run_in_fresh_directory(
    const std::string &command, const std::vector<std::pair<std::string, std::string>> &files) {
  char pattern[] = "/tmp/ombrix-test-XXXXXX";
  const std::filesystem::path directory = mkdtemp(pattern);
  for (const auto &[name, text] : files) {
    std::ofstream(directory / name, std::ios::binary) << text;
  }
  const std::string shell = "cd '" + directory.string() + "' && " + command + " >out 2>err";
  const int status = std::system(shell.c_str());
  CommandRun run{file_text(directory / "out"), file_text(directory / "err"),
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  std::filesystem::remove_all(directory);
  return run;
}

inline const std::string ombrix_command = "'" OMBRIX_COMMAND "'";

// Runs "ombrix OPTIONS prog.rexx ARGS" on the program, with the test probe package on
// OMBRIX_PATH and input as its standard input.
inline CommandRun run_ombrix(const std::string &program, const std::string &args = "",
                             const std::string &options = "", const std::string &input = "") {
  return run_in_fresh_directory("OMBRIX_PATH='" POOL_PROBE_DIR "' " + ombrix_command + " " +
                                    options + " prog.rexx " + args + " <input",
                                {{"prog.rexx", program}, {"input", input}});
}

// Build lines carry their build's date and time; tests compare everything else.
inline std::string masked_build_stamps(const std::string &text) {
  static const std::regex stamp(" built " + build_stamp_pattern + "\n");
  return std::regex_replace(text, stamp, " built STAMP\n");
}

}  // namespace qalpik_test
