// Names the tests use for both packages: the four test functions, the module that holds an
// entry point, and a name upper-cased as the packages upper-case the invoked name.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace qalpik_test {

inline constexpr const char *test_functions[] = {"Test1Function1", "Test1Function2",
                                                 "Test2Function1", "Test2Function2"};

inline std::string module_of(std::string_view entry) {
  return entry.starts_with("Test2") ? "qalpik2" : "qalpik1";
}

inline std::string upper_cased(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace qalpik_test
