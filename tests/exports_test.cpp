// What each built package shows a loader: the symbols it exports, the ones it leaves for
// the host process, and the libraries it needs. ELF has no ordinals; the Windows DLLs'
// ordinals are checked on a cross-build (windows_exports). And libombrix's face: the SAA
// services and the documented C++ API, nothing else.
#include <gtest/gtest.h>

#include <regex>

#include "support/case_names.hpp"
#include "support/elf_symbols.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// Checks the built package files and libombrix from outside, by running binary tools on them and
// reading their text output. Each BuiltPackage gives the parameterized tests a file and what it
// should show: exports is compared as a set, so its order is free, and description is spliced into
// a regular expression, so characters special to one would need escaping. The library test stands
// apart and compares the names gathered by library_exports with a fixed list. Nothing is loaded or
// called, so the tests share no state and can run in any order.
struct BuiltPackage {
  const char *label;
  const char *path;
  std::vector<std::string> exports;
  const char *description;
};

class BuiltPackages : public ::testing::TestWithParam<BuiltPackage> {};

TEST_P(BuiltPackages, ExportExactlyTheFourEntryPoints) {
  const std::set<std::string> exported = defined_dynamic_names(GetParam().path);
  EXPECT_EQ(exported, std::set<std::string>(GetParam().exports.begin(), GetParam().exports.end()));
  // The comparison above already rules these names out; naming them one by one makes a failure say
  // which internal helper became visible.
  for (const char *internal :
       {"global_show_parameter", "static_show_parameter", "set_stem_variable", "function_table"}) {
    EXPECT_FALSE(exported.contains(internal)) << internal;
  }
}

TEST_P(BuiltPackages, CarryTheirDescriptionInAReadOnlySection) {
  const BuiltPackage &package = GetParam();
  // The expression wants a closing bracket, spaces, the description and then a line end, so
  // "Ombrix Test DLL 1" would not match a longer text such as "Ombrix Test DLL 12".
  const std::string dump =
      command_output(std::string(READELF_COMMAND) + " -p .description '" + package.path + "'");
  // binutils and LLVM's readelf both print the string after its offset in brackets.
  EXPECT_TRUE(
      std::regex_search(dump, std::regex(std::string("\\] +") + package.description + "\n")))
      << dump;
  // -W keeps each section header on one line, which the search below relies on to find the name
  // and its flags together.
  std::istringstream sections(
      command_output(std::string(READELF_COMMAND) + " -S -W '" + package.path + "'"));
  std::string header;
  for (std::string line; std::getline(sections, line);) {
    // The surrounding spaces make the whole name match, so a section such as .rela.description is
    // passed over.
    if (line.find(" .description ") != std::string::npos) header = line;
  }
  // Stops here when the section is absent, so that the flag check does not run on an empty line.
  ASSERT_FALSE(header.empty());
  // Flags are printed joined together, so a lone A between spaces means allocated and nothing
  // more; a writable section would show WA and fail.
  EXPECT_NE(header.find(" A "), std::string::npos) << "allocated, not writable: " << header;
}

bool is_runtime_symbol(const DynamicSymbol &symbol) {
  // Versioned symbols come from the C and C++ runtimes; the weak unversioned ones are the
  // runtime's optional hooks; a sanitizer build adds its runtime's entry points.
  for (const char *sanitizer : {"__asan_", "__ubsan_", "__tsan_", "__sanitizer_", "__lsan_"}) {
    if (symbol.name.starts_with(sanitizer)) return true;
  }
  return symbol.name.find('@') != std::string::npos || symbol.kind == 'w';
}

TEST_P(BuiltPackages, LeaveOnlyTheHostServicesAndTheRuntimeUndefined) {
  const std::set<std::string> host_services{"RexxRegisterFunctionDll", "RexxDeregisterFunction",
                                            "RexxVariablePool"};
  const auto undefined = dynamic_symbols(GetParam().path, "--undefined-only");
  // With an empty list the loop below would check nothing and still pass, for instance if the tool
  // had printed no symbols.
  ASSERT_FALSE(undefined.empty());
  for (const DynamicSymbol &symbol : undefined) {
    EXPECT_TRUE(host_services.contains(symbol.name) || is_runtime_symbol(symbol)) << symbol.name;
  }
  // The loop only limits what may be undefined. This asks that the variable pool service really is
  // left to the host, as a strong reference and not a weak one.
  EXPECT_TRUE(undefined.contains({'U', "RexxVariablePool"}));
}

TEST_P(BuiltPackages, NeedNoHostLibrary) {
  const std::string dynamic =
      command_output(std::string(READELF_COMMAND) + " -d '" + GetParam().path + "'");
  // Shows that the output really lists needed libraries; otherwise the search for "ombrix" would
  // succeed on empty text.
  ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos);
  // The package must take the Rexx services from whatever process loads it, so that it is not tied
  // to one interpreter library.
  EXPECT_EQ(dynamic.find("ombrix"), std::string::npos) << dynamic;
}

// Each of the four parameterized tests runs once per package, eight cases in all. A new package
// needs only another entry here.
INSTANTIATE_TEST_SUITE_P(Packages, BuiltPackages,
                         ::testing::Values(BuiltPackage{"qalpik1",
                                                        QALPIK1_PATH,
                                                        {"Test1Function1", "Test1Function2",
                                                         "Test1LoadFuncs", "Test1DropFuncs"},
                                                        "Ombrix Test DLL 1"},
                                           BuiltPackage{"qalpik2",
                                                        QALPIK2_PATH,
                                                        {"Test2Function1", "Test2Function2",
                                                         "Test2LoadFuncs", "Test2DropFuncs"},
                                                        "Ombrix Test DLL 2"}),
                         LabelName());

// libombrix's defined dynamic symbols, demangled, without the type of their arguments: one
// name per function, whatever its overloads and its constructors' and destructors' variants.
std::set<std::string> library_exports() {
  std::set<std::string> names;
  // The names go through the demangler before they are read, so the C++ ones arrive with their
  // argument lists, while the SAA services keep their plain C names.
  std::istringstream lines(command_output(std::string(NM_COMMAND) + " -D --defined-only '" +
                                          OMBRIX_LIBRARY + "' | " + CXXFILT_COMMAND));
  for (std::string line; std::getline(lines, line);) {
    // "ADDRESS KIND NAME", the name demangled.
    const auto kind = line.find(' ');
    // Skips lines too short to hold a name. The name starts three characters after the first
    // space: in "ab12 T name" the space is at 4, the kind at 5 and the name at 7.
    if (kind == std::string::npos || line.size() < kind + 3) continue;
    std::string name = line.substr(kind + 3);
    // Cutting at the first parenthesis leaves the qualified name alone, and the set then merges
    // overloads and constructor variants into one entry.
    const auto parenthesis = name.find('(');
    if (parenthesis != std::string::npos) name.erase(parenthesis);
    // The library's ABI tags are removed because they vary with the build's string type. The
    // length runs from the opening bracket through the closing one: 11 characters for [abi:cxx11].
    const auto tag = name.find("[abi:");
    if (tag != std::string::npos) name.erase(tag, name.find(']', tag) + 1 - tag);
    names.insert(name);
  }
  return names;
}

TEST(LibraryExports, AreTheServicesAndTheDocumentedApiOnly) {
  // A new public function must be added here by its demangled name without arguments. The typeinfo
  // and vtable entries belong to the polymorphic classes Pool and VariablePool, whose users need
  // those symbols across the library's boundary.
  const std::set<std::string> expected{
      "RexxAllocateMemory",
      "RexxDeregisterExit",
      "RexxDeregisterFunction",
      "RexxFreeMemory",
      "RexxRegisterExitExe",
      "RexxRegisterFunctionDll",
      "RexxRegisterFunctionExe",
      "RexxStart",
      "RexxVariablePool",
      "ombrix::ActiveVariables::ActiveVariables",
      "ombrix::ActiveVariables::~ActiveVariables",
      "ombrix::Host::add_module_directory",
      "ombrix::Host::answer_deregistration",
      "ombrix::Host::answer_registration",
      "ombrix::Host::call",
      "ombrix::Host::clear_faults",
      "ombrix::Host::deregister_function",
      "ombrix::Host::files_tried",
      "ombrix::Host::instance",
      "ombrix::Host::is_registered",
      "ombrix::Host::register_function",
      "ombrix::Host::register_handler",
      "ombrix::Host::reset",
      "ombrix::Host::serve_variable_pool",
      "ombrix::Host::set_checked_calls",
      "ombrix::Host::set_fault_plan",
      "ombrix::Host::set_load_scope",
      "ombrix::Host::set_null_value_set",
      "ombrix::Host::set_registration_check",
      "ombrix::Host::set_registration_limit",
      "ombrix::Host::set_result_limit",
      "ombrix::Host::set_variants",
      "ombrix::Host::use_loader_search",
      "ombrix::Pool::~Pool",
      "ombrix::VariablePool::VariablePool",
      "ombrix::VariablePool::~VariablePool",
      "ombrix::VariablePool::drop",
      "ombrix::VariablePool::fetch",
      "ombrix::VariablePool::find",
      "ombrix::VariablePool::next",
      "ombrix::VariablePool::operator=",
      "ombrix::VariablePool::private_info",
      "ombrix::VariablePool::restart_walk",
      "ombrix::VariablePool::set",
      "ombrix::VariablePool::set_limits",
      "ombrix::VariablePool::set_program_info",
      "ombrix::VariablePool::variables",
      "ombrix::is_valid_variable_name",
      "ombrix::library_version",
      "ombrix::limit_options",
      "ombrix::parse_fault_plan",
      "ombrix::parse_variants",
      "ombrix::private_info_of",
      "ombrix::request_halt",
      "ombrix::run_program",
      "ombrix::run_program_file",
      "typeinfo for ombrix::Pool",
      "typeinfo for ombrix::VariablePool",
      "typeinfo name for ombrix::Pool",
      "typeinfo name for ombrix::VariablePool",
      "vtable for ombrix::Pool",
      "vtable for ombrix::VariablePool",
  };
  // Equality works both ways: a missing service fails, and so does a helper exported by accident.
  // A further overload of a listed name goes unnoticed, since it reduces to the same entry.
  EXPECT_EQ(library_exports(), expected);
}

}  // namespace
}  // namespace qalpik_test
