// Reads a built shared library's dynamic symbols and needed libraries with binutils.
#pragma once

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qalpik_test {

inline std::string command_output(const std::string &command) {
  std::string text;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    pclose(pipe);
  }
  return text;
}

struct DynamicSymbol {
  char kind;         // nm's letter: T, U, w, ...
  std::string name;  // with its version, as name@VERSION, where it has one
  bool operator<(const DynamicSymbol &other) const { return name < other.name; }
};

inline std::set<DynamicSymbol> dynamic_symbols(const std::string &library, const char *which) {
  std::set<DynamicSymbol> symbols;
  std::istringstream lines(
      command_output(std::string(NM_COMMAND) + " -D " + which + " '" + library + "'"));
  for (std::string line; std::getline(lines, line);) {
    // "ADDRESS KIND NAME" for a defined symbol, "KIND NAME" for an undefined one.
    std::istringstream fields(line);
    std::vector<std::string> field;
    for (std::string word; fields >> word;) field.push_back(word);
    if (field.size() == 3) symbols.insert({field[1].front(), field[2]});
    if (field.size() == 2) symbols.insert({field[0].front(), field[1]});
  }
  return symbols;
}

inline std::set<std::string> defined_dynamic_names(const std::string &library) {
  std::set<std::string> names;
  for (const auto &symbol : dynamic_symbols(library, "--defined-only")) names.insert(symbol.name);
  return names;
}

}  // namespace qalpik_test
