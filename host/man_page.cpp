// man_page TEMPLATE OUTPUT: the manual page of ombrix, made from its help text so that the
// two never disagree. TEMPLATE holds what the help does not (NAME, NOTES, FILES, EXAMPLE)
// and the comment line below (placeholder), which becomes SYNOPSIS, DESCRIPTION, OPTIONS,
// ENVIRONMENT and EXIT STATUS.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "usage.hpp"

namespace {

constexpr std::string_view placeholder = ".\\\" (the sections made from --help)";

// Text for roff: backslashes and hyphens escaped, and a line that would start with a
// control character kept as text.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::size_t indent_of(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

std::string_view trimmed(std::string_view line) {
  line.remove_prefix(indent_of(line));
  return line;
}

// An option's line: the option, and its description after two blanks or more.
void option_entry(std::string &page, std::string_view line) {
  line = trimmed(line);
  const std::size_t gap = line.find("  ");
  page += ".TP\n.B " + escaped(line.substr(0, gap)) + "\n";
  if (gap != std::string_view::npos) page += escaped(trimmed(line.substr(gap))) + "\n";
}

std::string from_help(const std::string &help) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string page;
  std::size_t i = 0;
  constexpr std::string_view usage_prefix = "Usage: ombrix ";
  page += ".SH SYNOPSIS\n.B ombrix\n" + escaped(lines.at(i++).substr(usage_prefix.size())) + "\n";
  page += ".SH DESCRIPTION\n";
  for (; i < lines.size() && !lines[i].empty(); ++i) page += escaped(lines[i]) + "\n";
  ++i;
  page += ".SH OPTIONS\n";
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    const std::string &line = lines[i];
    if (indent_of(line) == 0) {
      page += ".PP\n" + escaped(line) + "\n";
    } else if (indent_of(line) >= ombrix::command::description_column - 1) {
      page += escaped(trimmed(line)) + "\n";
    } else {
      option_entry(page, line);
    }
  }
  ++i;
  // The environment's variables, each with its paragraph and any table kept as it is set.
  page += ".SH ENVIRONMENT\n";
  bool after_table = false;
  for (++i; i < lines.size() && !lines[i].empty(); ++i) {
    const std::string &line = lines[i];
    const std::size_t indent = indent_of(line);
    if (indent <= 2) {
      page += ".TP\n.B " + escaped(trimmed(line)) + "\n";
      after_table = false;
    } else if (indent <= 6) {
      // Text after a table goes on in the variable's paragraph.
      if (after_table) page += ".IP\n";
      page += escaped(trimmed(line)) + "\n";
      after_table = false;
    } else {
      page += ".RS\n.nf\n";
      for (; i < lines.size() && indent_of(lines[i]) > 6; ++i) {
        page += escaped(lines[i].substr(8)) + "\n";
      }
      page += ".fi\n.RE\n";
      after_table = true;
      --i;
    }
  }
  ++i;
  constexpr std::string_view status_prefix = "Exit status: ";
  page += ".SH EXIT STATUS\n";
  for (; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::string text(line);
    if (line.starts_with(status_prefix)) {
      text = line.substr(status_prefix.size());
      text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    }
    page += escaped(text) + "\n";
  }
  return page;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: man_page TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream input(argv[1]);
  std::ostringstream page;
  bool placed = false;
  for (std::string line; std::getline(input, line);) {
    if (line == placeholder) {
      page << from_help(ombrix::command::usage());
      placed = true;
    } else {
      page << line << '\n';
    }
  }
  if (!input.eof() || !placed) {
    std::cerr << "man_page: " << argv[1] << " cannot be read or has no line " << placeholder
              << "\n";
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary);
  output << page.str();
  output.close();
  if (!output) {
    std::cerr << "man_page: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
