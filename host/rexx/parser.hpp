// Parses program text into its list of clauses (program.hpp), as the standard's syntax level
// does (section 6.3): the whole program is checked before any of it runs.
#pragma once

#include <memory>
#include <string_view>

#include "limits.hpp"
#include "program.hpp"

namespace ombrix::rexx {

// Throws RexxError, with its line, for the first syntax error.
std::unique_ptr<Program> parse_program(std::string_view source, const Limits &limits);

// The text of an INTERPRET, parsed against the program it runs in: its symbols get the
// program's slots and its calls reach the program's labels. A label in it is Error 47.1.
std::unique_ptr<Chunk> parse_interpret(Program &program, std::string_view source,
                                       const Limits &limits);

}  // namespace ombrix::rexx
