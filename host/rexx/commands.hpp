// Commands to environments, as the program's command clauses and ADDRESS issue them:
// SYSTEM runs the command through /bin/sh -c, COMMAND runs it as a program with its words
// as arguments, without a shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix::rexx {

class Streams;

// Where a command's input comes from and its output goes, as ADDRESS ... WITH says.
struct CommandIO {
  std::optional<std::string> input;  // lines fed to its standard input
  std::string input_stream;          // a file it reads its input from
  bool capture_output = false;       // into output, for a stem
  bool capture_error = false;
  std::string output_stream;  // a file its output goes to
  std::string error_stream;
  bool output_append = false;
  bool error_append = false;
  std::uint64_t max_output = 0;  // captured output is cut here
};

struct CommandOutcome {
  char indicator = 'N';  // N normal, E error (non-zero status), F failure (not run)
  long long rc = 0;
  std::string output;  // captured, for a stem
  std::string error;
  bool output_cut = false;  // captured output passed max_output and was cut there
};

// Return codes of commands that did not run.
inline constexpr long long rc_not_started = -3;     // no such program, or it cannot be run
inline constexpr long long rc_no_environment = -4;  // no such environment
inline constexpr long long rc_commands_off = -5;    // commands are turned off

// Runs command in the environment and waits for it; commands_allowed false refuses it.
CommandOutcome run_command(std::string_view environment, const std::string &command,
                           const CommandIO &io, bool commands_allowed, Streams &streams);

}  // namespace ombrix::rexx
