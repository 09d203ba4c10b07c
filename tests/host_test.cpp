// The stand-in host's own codes: registration, calls that cannot reach their function, and
// the variable pool as a package sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>

#include "support/case_names.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_with_packages().reset();
    host_with_packages().add_module_directory(POOL_PROBE_DIR);
  }
  ombrix::Host &host = host_with_packages();
};

TEST_F(HostTest, RegistrationCodes) {
  EXPECT_EQ(host.register_function("Test1Function1", "qalpik1", "Test1Function1"), RXFUNC_OK);
  EXPECT_EQ(host.register_function("TEST1FUNCTION1", "qalpik2", "Test2Function1"), RXFUNC_DEFINED)
      << "names are matched without regard to case";
  EXPECT_TRUE(host.is_registered("test1function1"));
  EXPECT_EQ(host.deregister_function("test1FUNCTION1"), RXFUNC_OK);
  EXPECT_EQ(host.deregister_function("Test1Function1"), RXFUNC_NOTREG);
  EXPECT_FALSE(host.is_registered("Test1Function1"));
  EXPECT_EQ(RexxRegisterFunctionDll("Via", "qalpik1", "Test1Function1"), RXFUNC_OK);
  EXPECT_EQ(RexxDeregisterFunction("VIA"), RXFUNC_OK);
}

TEST_F(HostTest, InjectedRegistrationAnswers) {
  host.answer_registration("Test1Function1", 4294967295u);
  host.answer_deregistration("Test1Function2", RXFUNC_NOMEM);
  EXPECT_EQ(RexxRegisterFunctionDll("test1function1", "qalpik1", "Test1Function1"), 4294967295u);
  EXPECT_FALSE(host.is_registered("Test1Function1"));
  EXPECT_EQ(RexxDeregisterFunction("Test1Function2"), RXFUNC_NOMEM);
}

struct UnreachableCase {
  const char *label;
  const char *module;
  const char *entry;
  std::uint32_t status;
  std::string detail{};
};

class Unreachable : public HostTest, public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(Unreachable, CallReportsWhyAndRegistrationStays) {
  const UnreachableCase &c = GetParam();
  ASSERT_EQ(host.register_function("Target", c.module, c.entry), RXFUNC_OK);
  ombrix::VariablePool pool;
  const ombrix::CallResult result = host.call(pool, "target", std::vector<Argument>{"x"});
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.detail, c.detail);
  EXPECT_FALSE(result.value.has_value());
  EXPECT_TRUE(pool.variables().empty());
  EXPECT_TRUE(host.is_registered("Target"));
}

INSTANTIATE_TEST_SUITE_P(
    HostCodes, Unreachable,
    ::testing::Values(
        UnreachableCase{"module that does not exist", "qalpik3", "Test1Function1",
                        RXFUNC_MODNOTFND},
        UnreachableCase{"module name that is a path", "../lib/qalpik1", "Test1Function1",
                        RXFUNC_MODNOTFND,
                        "module name \"../lib/qalpik1\" is a path, not the name "
                        "of a module"},
        UnreachableCase{"empty module name", "", "Test1Function1", RXFUNC_MODNOTFND,
                        "the module name is empty"},
        UnreachableCase{"the host's own library", "ombrix", "RexxVariablePool", RXFUNC_MODNOTFND,
                        "module \"ombrix\" is the host's own library, not a "
                        "package"},
        UnreachableCase{"entry point that does not exist", "qalpik1", "Test1Function3",
                        RXFUNC_ENTNOTFND},
        UnreachableCase{"entry point of another package", "qalpik1", "Test2Function1",
                        RXFUNC_ENTNOTFND},
        UnreachableCase{"hidden routine", "qalpik2", "global_show_parameter", RXFUNC_ENTNOTFND},
        UnreachableCase{"symbol of the module's C library, not of the module", "qalpik1", "printf",
                        RXFUNC_ENTNOTFND},
        UnreachableCase{"entry point name in the wrong case", "qalpik1", "test1function1",
                        RXFUNC_ENTNOTFND}),
    LabelName());

TEST_F(HostTest, CallOfUnregisteredName) {
  ombrix::VariablePool pool;
  EXPECT_EQ(host.call(pool, "Nowhere", {}).status, RXFUNC_NOTREG);
}

TEST_F(HostTest, PoolIsUnavailableOutsideACall) {
  char name[] = "X";
  SHVBLOCK request{};
  request.shvname = {1, name};
  request.shvcode = RXSHV_SET;
  EXPECT_EQ(RexxVariablePool(&request), RXSHV_NOAVL);
}

// Through a real package: the requests, then what the pool holds afterwards.
struct PoolCase {
  const char *label;
  std::vector<Argument> requests;
  std::string reply;
  Variables after;
};

class PoolRequests : public HostTest, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(PoolRequests, RepliesAndVariables) {
  const PoolCase &c = GetParam();
  host.register_function("PoolRequest", "pool_probe", "PoolRequest");
  ombrix::VariablePool pool;
  pool.set("OLD", "value");
  pool.set("OLDER", "0123456789");
  const ombrix::CallResult result = host.call(pool, "PoolRequest", c.requests);
  ASSERT_EQ(result.status, RXFUNC_OK);
  EXPECT_EQ(result.value, c.reply);
  EXPECT_EQ(pool.variables(), c.after);
}

using namespace std::string_literals;
const Variables untouched{{"OLD", "value"}, {"OLDER", "0123456789"}};

INSTANTIATE_TEST_SUITE_P(
    VariablePool, PoolRequests,
    ::testing::Values(
        PoolCase{"SET of a new and of an existing variable, chained: results OR-ed",
                 {"0", "NEW.1", "a\0b"s, "0", "OLD", "v2"},
                 "1 1:NEW.1= 0:OLD=",
                 {{"NEW.1", "a\0b"s}, {"OLD", "v2"}, {"OLDER", "0123456789"}}},
        PoolCase{"invalid names",
                 {"0", "lower", "x", "0", "A B", "x", "0", "1ST", "x", "0", ".DOT", "x"},
                 "8 8:lower= 8:A B= 8:1ST= 8:.DOT=",
                 untouched},
        PoolCase{"empty name and a character that cannot stand in a symbol",
                 {"0", "", "x", "0", "A-B", "x", "0", "OK_!?.9", "y"},
                 "9 8:= 8:A-B= 1:OK_!?.9=",
                 {{"OK_!?.9", "y"}, {"OLD", "value"}, {"OLDER", "0123456789"}}},
        PoolCase{"FETCH that fits, that is truncated, and of an unset variable",
                 {"1", "OLD", "16", "1", "OLDER", "4", "1", "UNSET", "16"},
                 "5 0:OLD=value 4:OLDER=0123 1:UNSET=UNSET",
                 untouched},
        PoolCase{"DROPV of a variable and of one that is not there",
                 {"2", "OLD", "0", "2", "GONE", "0"},
                 "1 0:OLD= 1:GONE=",
                 {{"OLDER", "0123456789"}}},
        PoolCase{"NEXTV walks every variable, then says it was the last",
                 {"6", "", "16", "6", "", "3", "6", "", "16"},
                 "6 0:OLD=value 4:OLD=012 2:=",
                 untouched},
        PoolCase{"unknown request code", {"9", "OLD", "8"}, "128 128:OLD=", untouched},
        PoolCase{"a stem's value is every compound's until the compound is dropped",
                 {"0", "S.", "all", "1", "S.1", "16", "2", "S.1", "0", "1", "S.1", "16"},
                 "1 1:S.= 0:S.1=all 0:S.1= 1:S.1=S.1",
                 untouched}),
    LabelName());

// A package's SETs within the pool's limits; the pool holds OLD and OLDER: two variables of
// 23 bytes in names and values.
struct LimitCase {
  const char *label;
  std::size_t max_variables;
  std::size_t max_bytes;
  std::vector<Argument> requests;
  std::string reply;
  Variables after;
};

class PoolLimits : public HostTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PoolLimits, SetPastALimitIsRefusedAndSetsNothing) {
  const LimitCase &c = GetParam();
  host.register_function("PoolRequest", "pool_probe", "PoolRequest");
  ombrix::VariablePool pool;
  pool.set("OLD", "value");
  pool.set("OLDER", "0123456789");
  pool.set_limits(c.max_variables, c.max_bytes);
  const ombrix::CallResult result = host.call(pool, "PoolRequest", c.requests);
  ASSERT_EQ(result.status, RXFUNC_OK);
  EXPECT_EQ(result.value, c.reply);
  EXPECT_EQ(pool.variables(), c.after);
  std::size_t bytes = 0;
  for (const auto &[name, value] : pool.variables()) bytes += name.size() + value.size();
  EXPECT_EQ(pool.bytes(), bytes);
}

constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

INSTANTIATE_TEST_SUITE_P(
    VariablePool, PoolLimits,
    ::testing::Values(LimitCase{"at the variable limit only a new variable is refused",
                                2,
                                no_limit,
                                {"0", "NEW", "x", "0", "OLD", "v2"},
                                "16 16:NEW= 0:OLD=",
                                {{"OLD", "v2"}, {"OLDER", "0123456789"}}},
                      LimitCase{"new variables up to the variable limit",
                                3,
                                no_limit,
                                {"0", "A", "1", "0", "B", "2"},
                                "17 1:A= 16:B=",
                                {{"A", "1"}, {"OLD", "value"}, {"OLDER", "0123456789"}}},
                      LimitCase{"a dropped variable makes room for a new one",
                                2,
                                no_limit,
                                {"2", "OLD", "0", "0", "NEW", "x"},
                                "1 0:OLD= 1:NEW=",
                                {{"NEW", "x"}, {"OLDER", "0123456789"}}},
                      LimitCase{"bytes up to the byte limit and not one more",
                                no_limit,
                                25,
                                {"0", "A", "1", "0", "B", "2"},
                                "17 1:A= 16:B=",
                                {{"A", "1"}, {"OLD", "value"}, {"OLDER", "0123456789"}}},
                      LimitCase{"a longer value past the byte limit is refused, a shorter one set",
                                no_limit,
                                23,
                                {"0", "OLD", "value!", "0", "OLDER", "0"},
                                "16 16:OLD= 0:OLDER=",
                                {{"OLD", "value"}, {"OLDER", "0"}}},
                      LimitCase{"a value longer than the whole byte limit",
                                no_limit,
                                8,
                                {"0", "OLD", "0123456789"},
                                "16 16:OLD=",
                                {{"OLD", "value"}, {"OLDER", "0123456789"}}}),
    LabelName());

// A chain of requests that loops back on itself is refused whole: nothing served, no block's
// shvret touched (each was 238), and the call returns.
struct ChainCase {
  const char *label;
  const char *blocks;
  const char *back_to;  // the block the last one points to, 0 for none
  std::string reply;
  Variables after;
};

class Chains : public HostTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chains, LoopingChainIsRefusedUnserved) {
  const ChainCase &c = GetParam();
  host.register_function("CyclicChain", "pool_probe", "CyclicChain");
  ombrix::VariablePool pool;
  const ombrix::CallResult result =
      host.call(pool, "CyclicChain", std::vector<Argument>{c.blocks, c.back_to});
  ASSERT_EQ(result.status, RXFUNC_OK);
  EXPECT_EQ(result.value, c.reply);
  EXPECT_EQ(pool.variables(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    VariablePool, Chains,
    ::testing::Values(
        ChainCase{"one block pointing to itself", "1", "1", "128 238", {}},
        ChainCase{"two blocks pointing to each other", "2", "1", "128 238 238", {}},
        ChainCase{"the last of three back to the first", "3", "1", "128 238 238 238", {}},
        ChainCase{"the last of four back to the second", "4", "2", "128 238 238 238 238", {}},
        ChainCase{"the last of four to itself", "4", "4", "128 238 238 238 238", {}},
        ChainCase{"four blocks that end",
                  "4",
                  "0",
                  "1 1 1 1 1",
                  {{"CYCLE1", "x"}, {"CYCLE2", "x"}, {"CYCLE3", "x"}, {"CYCLE4", "x"}}}),
    LabelName());

// A constructor that registers a function runs while the module loads; threads that need the
// module at once all get it loaded, and the function it registered is there for each.
TEST_F(HostTest, ProgramsOnThreadsLoadAModuleThatRegistersWhileLoading) {
  host.register_function("LoadTimeStart", "load_time_probe", "LoadTimeStart");
  constexpr int threads = 8;
  std::vector<ombrix::CallResult> started(threads);
  std::vector<ombrix::CallResult> greeted(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      ombrix::VariablePool pool;
      started[static_cast<std::size_t>(t)] = host.call(pool, "LoadTimeStart", {});
      greeted[static_cast<std::size_t>(t)] = host.call(pool, "LoadTimeHello", {});
    });
  }
  for (auto &worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(started[static_cast<std::size_t>(t)].value, "registered");
    EXPECT_EQ(greeted[static_cast<std::size_t>(t)].value,
              "hello from a function registered at load time");
  }
}

// Each thread's program sees only its own variables, whatever the others do meanwhile.
// A result longer than the host's buffer comes in memory of the package's, which the host
// frees once it has the value (the sanitizers' leak check and valgrind see a leak).
struct LongResultCase {
  const char *label;
  std::size_t length;
};

class LongResults : public HostTest, public ::testing::WithParamInterface<LongResultCase> {};

TEST_P(LongResults, ComeBackWhole) {
  const LongResultCase &c = GetParam();
  host.register_function("LongResult", "pool_probe", "LongResult");
  ombrix::VariablePool pool;
  const ombrix::CallResult result =
      host.call(pool, "LongResult", std::vector<Argument>{std::to_string(c.length)});
  ASSERT_EQ(result.status, RXFUNC_OK);
  ASSERT_EQ(result.return_code, 0u);
  std::string expected;
  for (std::size_t i = 0; i < c.length; ++i) expected += static_cast<char>('a' + i % 26);
  EXPECT_EQ(result.value, expected);
}

INSTANTIATE_TEST_SUITE_P(Results, LongResults,
                         ::testing::Values(LongResultCase{"filling the host's buffer", 256},
                                           LongResultCase{"one byte longer", 257},
                                           LongResultCase{"a thousand bytes", 1000},
                                           LongResultCase{"a megabyte", 1u << 20}),
                         LabelName());

// A FETCH or NEXTV without a buffer gets one from RexxAllocateMemory, holding the text and a
// NUL, its capacity set to match; the caller frees it with RexxFreeMemory.
struct AllocatedCase {
  const char *label;
  unsigned char code;
  const char *name;  // none: a NEXTV that leaves the name buffer to the host as well
  unsigned char ret;
  std::string name_out;
  std::string value_out;
};

const std::string long_value = std::string(1000, 'x') + "y";

class AllocatedBuffers : public HostTest, public ::testing::WithParamInterface<AllocatedCase> {};

void expect_allocated(const RXSTRING &text, std::size_t capacity, const std::string &expected) {
  ASSERT_NE(text.strptr, nullptr);
  EXPECT_EQ(std::string(text.strptr, text.strlength), expected);
  EXPECT_EQ(text.strptr[expected.size()], '\0');
  EXPECT_EQ(capacity, expected.size() + 1);
}

TEST_P(AllocatedBuffers, HoldTheWholeText) {
  const AllocatedCase &c = GetParam();
  ombrix::VariablePool pool;
  pool.set("A.1", long_value);
  pool.set("EMPTY", "");
  ombrix::ActiveVariables current(pool);
  char name[16] = {};
  SHVBLOCK request{};
  request.shvcode = c.code;
  if (c.name != nullptr) {
    std::strncpy(name, c.name, sizeof name - 1);
    request.shvname = {std::strlen(name), name};
    request.shvnamelen = sizeof name;
  }
  EXPECT_EQ(RexxVariablePool(&request), c.ret);
  EXPECT_EQ(request.shvret, c.ret);
  expect_allocated(request.shvvalue, request.shvvaluelen, c.value_out);
  if (c.name == nullptr) {
    expect_allocated(request.shvname, request.shvnamelen, c.name_out);
    EXPECT_EQ(RexxFreeMemory(request.shvname.strptr), 0u);
  } else {
    EXPECT_EQ(std::string(request.shvname.strptr, request.shvname.strlength), c.name_out);
  }
  EXPECT_EQ(RexxFreeMemory(request.shvvalue.strptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    VariablePool, AllocatedBuffers,
    ::testing::Values(
        AllocatedCase{"FETCH of a long value", RXSHV_FETCH, "A.1", RXSHV_OK, "A.1", long_value},
        AllocatedCase{"FETCH of an empty value", RXSHV_FETCH, "EMPTY", RXSHV_OK, "EMPTY", ""},
        AllocatedCase{"FETCH of an unset variable gets its name", RXSHV_FETCH, "UNSET", RXSHV_NEWV,
                      "UNSET", "UNSET"},
        AllocatedCase{"NEXTV with a name buffer and no value buffer", RXSHV_NEXTV, "", RXSHV_OK,
                      "A.1", long_value},
        AllocatedCase{"NEXTV with neither buffer", RXSHV_NEXTV, nullptr, RXSHV_OK, "A.1",
                      long_value}),
    LabelName());

TEST_F(HostTest, ProgramsOnThreadsHaveTheirOwnVariables) {
  host.register_function("Test1Function1", "qalpik1", "Test1Function1");
  constexpr int threads = 8;
  constexpr int calls = 200;
  std::vector<ombrix::VariablePool> pools(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  StdoutCapture capture;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < calls; ++i) {
        host.call(
            pools[static_cast<std::size_t>(t)], "Test1Function1",
            std::vector<Argument>{"Test1Function1", std::to_string(t) + ":" + std::to_string(i)});
      }
    });
  }
  for (auto &worker : workers) worker.join();
  capture.finish();
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(
        pools[static_cast<std::size_t>(t)].variables(),
        (Variables{{"TEST1FUNCTION1.0", "2"},
                   {"TEST1FUNCTION1.1", "Test1Function1"},
                   {"TEST1FUNCTION1.2", std::to_string(t) + ":" + std::to_string(calls - 1)}}));
  }
}

}  // namespace
}  // namespace qalpik_test
