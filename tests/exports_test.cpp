// What each built package shows a loader: the symbols it exports, the ones it leaves for
// the host process, and the libraries it needs.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/elf_symbols.hpp"

namespace qalpik_test {
namespace {

struct BuiltPackage {
  const char *label;
  const char *path;
  std::set<std::string> exports;
};

class BuiltPackages : public ::testing::TestWithParam<BuiltPackage> {};

TEST_P(BuiltPackages, ExportExactlyTheEntryPoints) {
  EXPECT_EQ(defined_dynamic_names(GetParam().path), GetParam().exports);
}

bool is_runtime_symbol(const DynamicSymbol &symbol) {
  // Versioned symbols come from the C and C++ runtimes; the weak unversioned ones are the
  // runtime's optional hooks.
  return symbol.name.find('@') != std::string::npos || symbol.kind == 'w';
}

TEST_P(BuiltPackages, LeaveOnlyTheHostServicesAndTheRuntimeUndefined) {
  const std::set<std::string> host_services{"RexxRegisterFunctionDll", "RexxDeregisterFunction",
                                            "RexxVariablePool"};
  const auto undefined = dynamic_symbols(GetParam().path, "--undefined-only");
  ASSERT_FALSE(undefined.empty());
  for (const DynamicSymbol &symbol : undefined) {
    EXPECT_TRUE(host_services.contains(symbol.name) || is_runtime_symbol(symbol)) << symbol.name;
  }
  EXPECT_TRUE(undefined.contains({'U', "RexxVariablePool"}));
}

TEST_P(BuiltPackages, NeedNoHostLibrary) {
  const std::string dynamic =
      command_output(std::string(READELF_COMMAND) + " -d '" + GetParam().path + "'");
  ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos);
  EXPECT_EQ(dynamic.find("ombrix"), std::string::npos) << dynamic;
}

INSTANTIATE_TEST_SUITE_P(
    Packages, BuiltPackages,
    ::testing::Values(BuiltPackage{"qalpik1", QALPIK1_PATH, {"Test1Function1", "Test1Function2"}},
                      BuiltPackage{"qalpik2", QALPIK2_PATH, {"Test2Function1", "Test2Function2"}}),
    LabelName());

}  // namespace
}  // namespace qalpik_test
