// Readable test names from a table row's label.
#pragma once

#include <cctype>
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

}  // namespace qalpik_test
