// The ombrix command's help text, which --help prints and the manual page is made from.
#pragma once

#include <string>

namespace ombrix::command {

// Lines of at most 79 columns: a head, the options (each "  OPTION  what it does", its
// continuation lines indented to the column of the descriptions), a line on how an option
// takes its value, then "Environment:" and "Exit status:" parts.
std::string usage();

// The column where the options' descriptions begin.
inline constexpr std::size_t description_column = 23;

}  // namespace ombrix::command
