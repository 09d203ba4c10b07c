/*
 * Builds the help text afresh on each call, as one string and without printing it. Two fixed
 * blocks, wrapped by hand, enclose an option list that is wrapped in code. Each option goes
 * through one helper, which appends finished lines to the string, so the order of the calls is the
 * order of the list. The rows for limits are generated from the limits table and a
 * default-constructed Limits, so a new table row shows up here without an edit.
 */
#include "usage.hpp"

#include <string_view>

#include "ombrix.hpp"

namespace ombrix::command {

namespace {

// Counts the characters of a line without its newline. Only the option list is wrapped to it; the
// fixed blocks must keep to it by hand.
constexpr std::size_t line_width = 79;

constexpr const char *head =
    "Usage: ombrix [OPTION]... PROGRAM [ARGS]...\n"
    "Run the REXX program PROGRAM with the argument string ARGS against the\n"
    "external function packages it registers with RXFUNCADD. PROGRAM may be any\n"
    "file or stream that reads, such as a pipe; - reads the program from standard\n"
    "input.\n"
    "\n";

constexpr const char *tail =
    "An option's value may follow it, or be joined to it by \"=\".\n"
    "\n"
    "Environment:\n"
    "  OMBRIX_PATH=DIR[:DIR]...\n"
    "      Packages are found as libMODULE.so in these directories, then beside\n"
    "      ombrix and in its library directory, then by the loader.\n"
    "  OMBRIX_FAULTS=FAULT[,FAULT]...\n"
    "      The host misbehaves on purpose, to check a checker. Each FAULT is one of\n"
    "        REQUEST=NAME:CODE     every such request for the variable NAME answers\n"
    "                              CODE\n"
    "        nth-REQUEST=K:CODE    the K-th such request (K from 1) answers CODE\n"
    "          REQUEST: set fetch drop syset syfetch sydrop priv, and nth-next;\n"
    "          CODE 0 to 255\n"
    "        register=NAME:CODE    registering NAME answers CODE (0 to 4294967295)\n"
    "        deregister=NAME:CODE  dropping NAME answers CODE (0 to 4294967295)\n"
    "        alloc=K               the K-th RexxAllocateMemory returns null\n"
    "      A failed request does nothing; CODE 0 lets it through.\n"
    "  OMBRIX_VARIANTS=VARIANT[,VARIANT]...\n"
    "      The host takes the other reading where sound SAA hosts differ:\n"
    "        null-value=empty|unset\n"
    "            a SET without a value stores the empty string, or leaves it unset\n"
    "        missing-routine=at-call|at-registration\n"
    "            when a registered function's module and entry point are looked for\n"
    "\n"
    "Exit status: the program's EXIT value (modulo 256), 0 when it ends without one,\n"
    "the REXX error number when it stops on an error, 1 when standard output cannot\n"
    "be written or the EXIT value is no whole number, 2 for a bad command line or\n"
    "environment, 70 when a package wrote where it must not.\n";

// One option: its description filled into the lines after the option's column, which starts
// a line of its own when the option reaches it.
void add_option(std::string &text, std::string_view option, std::string_view description) {
  std::string line = "  " + std::string(option);
  // The 1 keeps at least one space before the description: with the column at 23, an option of 20
  // characters still shares its line (2 + 20 + 1 = 23), and one of 21 does not.
  if (line.size() + 1 > description_column) {
    text += line + "\n";
    line.clear();
  }
  line.resize(description_column, ' ');
  std::size_t start = 0;
  // The pending line is written only in this loop, so a short option with an empty description
  // would not appear at all.
  while (start < description.size()) {
    std::size_t end = description.size();
    if (line.size() + (end - start) > line_width) {
      // A space just past the room left also counts: after 23 columns, 56 remain, and a break at
      // start + 56 fills the line to exactly 79.
      end = description.rfind(' ', start + line_width - line.size());
      // A word longer than the room is left whole and overruns the width, rather than being cut.
      if (end == std::string_view::npos || end <= start) end = description.find(' ', start);
      if (end == std::string_view::npos) end = description.size();
    }
    line += description.substr(start, end - start);
    text += line + "\n";
    line.assign(description_column, ' ');
    // Skips the space broken at, so that the next line starts on a word.
    start = end < description.size() ? end + 1 : end;
  }
}

}  // namespace

std::string usage() {
  std::string text = head;
  add_option(text, "--global", "load packages with RTLD_GLOBAL, as some hosts do");
  add_option(text, "--no-commands",
             "run no command (each raises FAILURE, RC -5) and open no named file: the program "
             "reaches only the standard streams");
  // The limits come from their table, with their defaults.
  const Limits defaults;
  for (const LimitOption &row : limit_options()) {
    // The default is read through the row's member pointer, so it matches what Limits starts with.
    add_option(text, std::string(row.option) + " N",
               std::string(row.help) + " (default " + std::to_string(defaults.*row.field) + ")");
  }
  add_option(text, "-h, --help", "show this help and exit");
  // The four leading spaces line --version up with --help after "-h, ".
  add_option(text, "    --version", "show the version and exit");
  return text + tail;
}

}  // namespace ombrix::command
