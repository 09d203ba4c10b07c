// Readable test names from a table row's label.
#pragma once

#include <cctype>
#include <ostream>
#include <string>

namespace qalpik_test {

struct LabelName {
  template <typename Info>
  std::string operator()(const Info &row) const {
    std::string name;
    for (const char *c = row.param.label; *c != '\0'; ++c) {
      const auto u = static_cast<unsigned char>(*c);
      if (std::isalnum(u))
        name += *c;
      else if (!name.empty() && name.back() != '_')
        name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
  }
};

// Shows a table row by its label in gtest's messages.
template <typename Row>
requires requires(const Row &row) {
  row.label;
}
void PrintTo(const Row &row, std::ostream *os) {
  *os << row.label;
}

}  // namespace qalpik_test
