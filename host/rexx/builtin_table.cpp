// Every file's table of built-in functions, searched as one.
#include "builtins.hpp"

namespace ombrix::rexx {

const BuiltinRow *find_builtin(std::string_view name) {
  for (const auto &table : {string_builtins(), number_builtins(), datetime_builtins(),
                            stream_builtins(), state_builtins()}) {
    for (const BuiltinRow &row : table) {
      if (row.name == name) return &row;
    }
  }
  return nullptr;
}

}  // namespace ombrix::rexx
