// The stand-in host's own codes: registration, calls that cannot reach their function, and
// the variable pool as a package sees it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "support/case_names.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// Fixture that gives a test the shared host in a known state. SetUp resets it, but settings such
// as limits and checked calls are also put back by the tests or fixtures that change them, since
// the host outlives any single test.
class HostTest : public ::testing::Test {
 protected:
  // The directory is added after the reset, so every test built on this fixture can register
  // functions from pool_probe without further setup.
  void SetUp() override {
    host_with_packages().reset();
    host_with_packages().add_module_directory(POOL_PROBE_DIR);
  }
  // Bound when the fixture object is constructed, which is before SetUp runs; the tests therefore
  // work on the same host that the fixture calls have prepared.
  ombrix::Host &host = host_with_packages();
};

TEST_F(HostTest, RegistrationCodes) {
  EXPECT_EQ(host.register_function("Test1Function1", "qalpik1", "Test1Function1"), RXFUNC_OK);
  // The function name alone is the key: module and entry point both differ from the first
  // registration, yet the answer is RXFUNC_DEFINED.
  EXPECT_EQ(host.register_function("TEST1FUNCTION1", "qalpik2", "Test2Function1"), RXFUNC_DEFINED)
      << "names are matched without regard to case";
  EXPECT_TRUE(host.is_registered("test1function1"));
  EXPECT_EQ(host.deregister_function("test1FUNCTION1"), RXFUNC_OK);
  EXPECT_EQ(host.deregister_function("Test1Function1"), RXFUNC_NOTREG);
  EXPECT_FALSE(host.is_registered("Test1Function1"));
  // The C entry points fold case in the same way: a function registered as Via is dropped as VIA.
  EXPECT_EQ(RexxRegisterFunctionDll("Via", "qalpik1", "Test1Function1"), RXFUNC_OK);
  EXPECT_EQ(RexxDeregisterFunction("VIA"), RXFUNC_OK);
}

// An injected answer stands in for the real operation and is found by name without regard to case.
// The value 4294967295 is the largest that fits 32 bits, so it also shows that the code comes back
// unchanged.
TEST_F(HostTest, InjectedRegistrationAnswers) {
  host.answer_registration("Test1Function1", 4294967295u);
  host.answer_deregistration("Test1Function2", RXFUNC_NOMEM);
  EXPECT_EQ(RexxRegisterFunctionDll("test1function1", "qalpik1", "Test1Function1"), 4294967295u);
  // The injected answer replaces the registration, so nothing was entered under the name.
  EXPECT_FALSE(host.is_registered("Test1Function1"));
  // Test1Function2 was not registered in this test. Without the injected answer this would be
  // RXFUNC_NOTREG, as in RegistrationCodes.
  EXPECT_EQ(RexxDeregisterFunction("Test1Function2"), RXFUNC_NOMEM);
}

struct UnreachableCase {
  const char *label;
  const char *module;
  const char *entry;
  std::uint32_t status;
  std::string detail;  // its start, for a module not found; the rest names where it looked
};

// Parameters come in through WithParamInterface, because HostTest already derives from
// testing::Test and TestWithParam would bring in a second copy of that base.
class Unreachable : public HostTest, public ::testing::WithParamInterface<UnreachableCase> {};

// Registering only records the names. The module and its entry point are looked up when the
// function is called, so the registration succeeds even for a module that does not exist, and the
// reason appears in the call's result.
TEST_P(Unreachable, CallReportsWhyAndRegistrationStays) {
  const UnreachableCase &c = GetParam();
  ASSERT_EQ(host.register_function("Target", c.module, c.entry), RXFUNC_OK);
  ombrix::VariablePool pool;
  const ombrix::CallResult result = host.call(pool, "target", std::vector<Argument>{"x"});
  EXPECT_EQ(result.status, c.status);
  EXPECT_TRUE(result.detail.starts_with(c.detail)) << result.detail;
  // The explanation of an unreachable function goes in detail; fault stays empty, since no package
  // code has run that could have misbehaved.
  EXPECT_TRUE(result.fault.empty()) << result.fault;
  EXPECT_FALSE(result.value.has_value());
  EXPECT_TRUE(pool.variables().empty());
  // A failed lookup does not drop the name, so a later call under it would search again instead of
  // answering RXFUNC_NOTREG.
  EXPECT_TRUE(host.is_registered("Target"));
}

// Four cases fail at the module and five at the entry point. Function names ignore case ("target"
// reaches "Target"), but entry point names do not: "test1function1" is not found in qalpik1. The
// printf case matters because dlsym on a module's handle also searches the libraries it depends
// on, so finding a symbol is not enough; it has to belong to the module itself.
INSTANTIATE_TEST_SUITE_P(
    HostCodes, Unreachable,
    ::testing::Values(
        UnreachableCase{"module that does not exist", "qalpik3", "Test1Function1", RXFUNC_MODNOTFND,
                        "module \"qalpik3\" not found: "},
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
                        RXFUNC_ENTNOTFND,
                        "module \"qalpik1\" has no entry point \"Test1Function3\""},
        UnreachableCase{"entry point of another package", "qalpik1", "Test2Function1",
                        RXFUNC_ENTNOTFND,
                        "module \"qalpik1\" has no entry point \"Test2Function1\""},
        UnreachableCase{"hidden routine", "qalpik2", "global_show_parameter", RXFUNC_ENTNOTFND,
                        "module \"qalpik2\" has no entry point \"global_show_parameter\""},
        UnreachableCase{"symbol of the module's C library, not of the module", "qalpik1", "printf",
                        RXFUNC_ENTNOTFND, "module \"qalpik1\" has no entry point \"printf\""},
        UnreachableCase{"entry point name in the wrong case", "qalpik1", "test1function1",
                        RXFUNC_ENTNOTFND,
                        "module \"qalpik1\" has no entry point \"test1function1\""}),
    LabelName());

TEST_F(HostTest, CallOfUnregisteredName) {
  ombrix::VariablePool pool;
  EXPECT_EQ(host.call(pool, "Nowhere", {}).status, RXFUNC_NOTREG);
}

// A pool request finds its variables through the call in progress, or through an ActiveVariables
// object as in AllocatedBuffers. With neither there is no pool to act on, and the answer is
// RXSHV_NOAVL.
TEST_F(HostTest, PoolIsUnavailableOutsideACall) {
  char name[] = "X";
  // The empty braces zero the block, so its next pointer is null and the chain is this one block.
  SHVBLOCK request{};
  request.shvname = {1, name};
  request.shvcode = RXSHV_SET;
  EXPECT_EQ(RexxVariablePool(&request), RXSHV_NOAVL);
}

// Through a real package: the requests, then what the pool holds afterwards.
struct PoolCase {
  const char *label;
  // Flat triples of request code, name and a third item. For a SET the third item is the value;
  // for a FETCH, NEXTV or PRIV it is the buffer size, so {"1", "OLDER", "4"} fetches OLDER into 4
  // bytes.
  std::vector<Argument> requests;
  // First the code for the whole chain, which is the OR of the single ones, then "ret:name=value"
  // for each request in order. In "9 8:= 8:A-B= 1:OK_!?.9=" the first number is 8|8|1 = 9.
  std::string reply;
  // The complete contents expected, including variables the requests did not touch. A value
  // assigned to a whole stem is not listed, so a case that sets "S." and drops "S.1" still ends
  // with the pool untouched.
  Variables after;
};

class PoolRequests : public HostTest, public ::testing::WithParamInterface<PoolCase> {};

// The two variables are set directly on the pool, so a request sees OLD and OLDER as existing and
// other names as new. A refused request shows up in the reply; the status of the call itself stays
// RXFUNC_OK.
TEST_P(PoolRequests, RepliesAndVariables) {
  const PoolCase &c = GetParam();
  host.register_function("PoolRequest", "pool_probe", "PoolRequest");
  ombrix::VariablePool pool;
  pool.set("OLD", "value");
  pool.set("OLDER", "0123456789");
  const ombrix::CallResult result = host.call(pool, "PoolRequest", c.requests);
  ASSERT_EQ(result.status, RXFUNC_OK);
  EXPECT_EQ(result.fault, "");
  // The value is optional, and comparing it with a string also fails when there is none, so no
  // separate check for its presence is needed.
  EXPECT_EQ(result.value, c.reply);
  EXPECT_EQ(pool.variables(), c.after);
}

using namespace std::string_literals;
// QALPIK_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
const std::string version = "REXX-ombrix_" QALPIK_VERSION " 5.00 20 Dec 2026";
// What the test body puts in the pool, for the cases whose requests leave the variables as they
// were. It has to change together with the two pool.set calls there.
const Variables untouched{{"OLD", "value"}, {"OLDER", "0123456789"}};

// Two cases need tracing. In the NEXTV case the second request has room for 3 bytes, and both name
// and value are cut: OLDER=0123456789 comes back as OLD=012 with 4, and the total is 0|4|2 = 6. In
// the SYSET case tail parts are replaced by their variables' values: s.old becomes S.value because
// OLD holds "value", while s.new becomes S.NEW because an unset variable stands for its own name.
// The constant part 1 and the empty part in s..old stay as they are.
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
        PoolCase{"unknown request code, and EXIT with no exit handler running",
                 {"9", "OLD", "8", "8", "OLD", "8"},
                 "128 128:OLD= 128:OLD=",
                 untouched},
        PoolCase{"a direct name's tail is taken as it is, its stem must be in capitals",
                 {"0", "S.a b", "x", "1", "S.a b", "8", "0", "s.a", "x", "0", "S", "y"},
                 "9 1:S.a b= 0:S.a b=x 8:s.a= 1:S=",
                 {{"OLD", "value"}, {"OLDER", "0123456789"}, {"S", "y"}, {"S.a b", "x"}}},
        PoolCase{"SYSET upper-cases the symbol and substitutes the parts of its tail",
                 {"3", "s.old", "x", "3", "s.new", "y", "3", "s.1.old", "z", "3", "s..old", "w"},
                 "1 1:s.old= 1:s.new= 1:s.1.old= 1:s..old=",
                 {{"OLD", "value"},
                  {"OLDER", "0123456789"},
                  {"S..value", "w"},
                  {"S.1.value", "z"},
                  {"S.NEW", "y"},
                  {"S.value", "x"}}},
        PoolCase{"SYFET of a simple variable, truncated, and of an unset compound's derived name",
                 {"4", "old", "16", "4", "Older", "4", "4", "s.old", "16"},
                 "5 0:old=value 4:Older=0123 1:s.old=S.value",
                 untouched},
        PoolCase{"SYDRO of a variable and of one that is not there",
                 {"5", "old", "0", "5", "gone", "0"},
                 "1 0:old= 1:gone=",
                 {{"OLDER", "0123456789"}}},
        PoolCase{"symbolic names that are no variable's symbol",
                 {"3", "1abc", "x", "3", ".x", "x", "4", "a b", "8", "5", "a-b", "8"},
                 "8 8:1abc= 8:.x= 8:a b= 8:a-b=",
                 untouched},
        PoolCase{"PRIV of VERSION, QUENAME, PARM and PARM.1 of a call without a program",
                 {"7", "VERSION", "40", "7", "QUENAME", "16", "7", "PARM", "8", "7", "PARM.1", "8"},
                 "0 0:VERSION=" + version + " 0:QUENAME=SESSION 0:PARM=0 0:PARM.1=",
                 untouched},
        PoolCase{"PRIV of SOURCE, truncated, and of names it does not know",
                 {"7", "SOURCE", "5", "7", "PARM.0", "8", "7", "parm", "8", "7", "OLD", "8"},
                 "12 4:SOURCE=LINUX 8:PARM.0= 8:parm= 8:OLD=",
                 untouched},
        PoolCase{"a stem's value is every compound's until the compound is dropped",
                 {"0", "S.", "all", "1", "S.1", "16", "2", "S.1", "0", "1", "S.1", "16"},
                 "1 1:S.= 0:S.1=all 0:S.1= 1:S.1=S.1",
                 untouched}),
    LabelName());

// A package's SETs within the pool's limits; the pool holds OLD and OLDER: two variables of
// 23 bytes in names and values.
struct LimitCase {
  const char *label;
  // Counts names in the pool. Replacing an existing variable's value does not add to it.
  std::size_t max_variables;
  // Counts the bytes of names and values together: OLD=value and OLDER=0123456789 make 3+5+5+10 =
  // 23.
  std::size_t max_bytes;
  std::vector<Argument> requests;
  std::string reply;
  Variables after;
};

class PoolLimits : public HostTest, public ::testing::WithParamInterface<LimitCase> {};

// The limits are set after OLD and OLDER, so a case may choose a limit below what the pool already
// holds. With a limit of 8 against 23 bytes held, the present values stay and the new, longer one
// is refused with 16.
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
}

// The largest size there is, so that a case can test one limit while the other does not come into
// play.
constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

// With 25 bytes allowed, A=1 takes the pool from 23 to 25 and B=2 would need 27, so it is refused.
// In the stem case S.1="" brings 26 bytes and three variables; S.=a first frees S.1, back to 23,
// then adds 3 for 26. Without that order it would need 29 bytes and a fourth variable, past both
// limits. S.2=b is then refused. In the symbolic case the derived name counts: S.value=x adds 8
// for 31, and "xx" would make 32.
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
                                {{"OLD", "value"}, {"OLDER", "0123456789"}}},
                      LimitCase{"a stem's value counts as a variable",
                                2,
                                no_limit,
                                {"0", "S.", "x", "2", "OLD", "0", "0", "S.", "x"},
                                "17 16:S.= 0:OLD= 1:S.=",
                                {{"OLDER", "0123456789"}}},
                      LimitCase{"assigning a stem frees its compounds' bytes first",
                                3,
                                27,
                                {"0", "S.1", "", "0", "S.", "a", "0", "S.2", "b"},
                                "17 1:S.1= 1:S.= 16:S.2=",
                                {{"OLD", "value"}, {"OLDER", "0123456789"}}},
                      LimitCase{"symbolic SETs keep to the limits too",
                                no_limit,
                                31,
                                {"3", "s.old", "x", "3", "s.old", "xx"},
                                "17 1:s.old= 16:s.old=",
                                {{"OLD", "value"}, {"OLDER", "0123456789"}, {"S.value", "x"}}}),
    LabelName());

// A chain of requests that loops back on itself is refused whole: nothing served, no block's
// shvret touched (each was 238), and the call returns.
struct ChainCase {
  const char *label;
  // How many blocks to chain. It is text, like back_to, because both go to the package as call
  // arguments.
  const char *blocks;
  const char *back_to;  // the block the last one points to, 0 for none
  // The chain's return code, then the shvret of each block in order. A loop of two blocks gives
  // "128 238 238": refused, with both fields still at their starting value.
  std::string reply;
  Variables after;
};

class Chains : public HostTest, public ::testing::WithParamInterface<ChainCase> {};

// The pool starts empty, so whatever it holds afterwards was set by the chain. A single SET served
// before the loop was noticed would show here.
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

// In the case of four back to the second, the loop does not contain the first block, so a check
// that only watches for a return to the head would run forever. The last case is the control: the
// same kind of chain with an end is served, each SET answers 1 for a new variable, and the OR of
// them is 1.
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
  // Registered once, before any thread starts. LoadTimeHello is deliberately not registered here:
  // it comes from the module's own constructor.
  host.register_function("LoadTimeStart", "load_time_probe", "LoadTimeStart");
  constexpr int threads = 8;
  // Both vectors have their full size before the threads start, so each thread writes to its own
  // element and no vector is resized meanwhile; no lock is needed.
  std::vector<ombrix::CallResult> started(threads);
  std::vector<ombrix::CallResult> greeted(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    // The loop variable is captured by copy. By reference, a thread could read it after the loop
    // had moved on and write to another thread's element.
    workers.emplace_back([&, t] {
      ombrix::VariablePool pool;
      started[static_cast<std::size_t>(t)] = host.call(pool, "LoadTimeStart", {});
      // This depends on the call before it, which has to load the module; only then is the name
      // known. A thread whose first call returned before the constructor was done would get
      // RXFUNC_NOTREG here.
      greeted[static_cast<std::size_t>(t)] = host.call(pool, "LoadTimeHello", {});
    });
  }
  // The results are read only after all threads have been joined, which also makes their writes
  // visible to this thread.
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
  // Passed to the package as decimal text; the package answers with a result of that many bytes.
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
  // The expected byte depends on its position, so a cut or shifted copy shows up as well as a
  // wrong length. For 257 bytes the last index is 256, and 256 % 26 = 22 gives 'w'.
  for (std::size_t i = 0; i < c.length; ++i) expected += static_cast<char>('a' + i % 26);
  EXPECT_EQ(result.value, expected);
}

// The first two cases lie on either side of the switch: 256 bytes still fit the host's buffer, and
// 257 is the shortest result that needs memory from the package.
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
  // The name expected in the block after the request. For a FETCH it is the name asked for; for a
  // NEXTV it is the name of the variable that was reached.
  std::string name_out;
  std::string value_out;
};

// 1001 bytes, with a different last character, so a value cut at 1000 does not compare equal.
const std::string long_value = std::string(1000, 'x') + "y";

class AllocatedBuffers : public HostTest, public ::testing::WithParamInterface<AllocatedCase> {};

// Checks one string the host allocated. An empty value must still have a buffer, with a NUL in it
// and a capacity of 1, which tells it apart from no value; the long value has a capacity of 1002.
// ASSERT_NE needs a void function and leaves only this helper, so the calling test goes on after a
// failure.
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
  // Makes the pool the one that requests act on while this object lives. Without it,
  // RexxVariablePool called from here would answer RXSHV_NOAVL, as there is no external call in
  // progress.
  ombrix::ActiveVariables current(pool);
  char name[16] = {};
  SHVBLOCK request{};
  request.shvcode = c.code;
  // With no name given, the name string keeps a null pointer and a capacity of 0, which leaves the
  // name buffer to the host as well. An empty name is different: it has length 0 but brings a
  // 16-byte buffer, and a NEXTV writes "A.1" into it.
  if (c.name != nullptr) {
    // The array starts zeroed and its last byte is not written, so the name is terminated whatever
    // its length.
    std::strncpy(name, c.name, sizeof name - 1);
    request.shvname = {std::strlen(name), name};
    request.shvnamelen = sizeof name;
  }
  EXPECT_EQ(RexxVariablePool(&request), c.ret);
  // The chain has one block, so its own code and the function's return value must agree.
  EXPECT_EQ(request.shvret, c.ret);
  expect_allocated(request.shvvalue, request.shvvaluelen, c.value_out);
  if (c.name == nullptr) {
    expect_allocated(request.shvname, request.shvnamelen, c.name_out);
    // Only a name the host allocated may be freed. In the other branch strptr points to the local
    // array, which must not go to RexxFreeMemory.
    EXPECT_EQ(RexxFreeMemory(request.shvname.strptr), 0u);
  } else {
    EXPECT_EQ(std::string(request.shvname.strptr, request.shvname.strlength), c.name_out);
  }
  EXPECT_EQ(RexxFreeMemory(request.shvvalue.strptr), 0u);
}

// The unset variable is the one case that answers RXSHV_NEWV. Its value is its own name, and that
// text is allocated like any other: 5 bytes with a capacity of 6.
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
  // The pools live outside the threads so that they can be inspected after the join. Each thread
  // works on its own element, and the vector is not resized.
  std::vector<ombrix::VariablePool> pools(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  // Standard output belongs to the whole process, so a single capture spans all the threads: it
  // begins before the first one starts and is finished after the last has been joined.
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
    // Each call overwrites the variables of the one before, so what remains is the argument count
    // and the arguments of the last call. For thread 3 the second argument is "3:199"; any other
    // number before the colon would mean that the pools had been mixed up.
    EXPECT_EQ(
        pools[static_cast<std::size_t>(t)].variables(),
        (Variables{{"TEST1FUNCTION1.0", "2"},
                   {"TEST1FUNCTION1.1", "Test1Function1"},
                   {"TEST1FUNCTION1.2", std::to_string(t) + ":" + std::to_string(calls - 1)}}));
  }
}

// Every external call starts the NEXTV walk afresh: a package that lists the variables sees
// the first of them on each call, not where an earlier call left off.
TEST_F(HostTest, NextvWalkStartsAgainOnEveryCall) {
  host.register_function("PoolRequest", "pool_probe", "PoolRequest");
  ombrix::VariablePool pool;
  pool.set("A", "1");
  pool.set("B", "2");
  // The same pool serves all three calls, so a walk position kept with the pool from one call to
  // the next would answer B=2 on the second.
  for (int call = 0; call < 3; ++call) {
    const ombrix::CallResult result =
        host.call(pool, "PoolRequest", std::vector<Argument>{"6", "", "8"});
    EXPECT_EQ(result.value, "0 0:A=1") << "call " << call;
  }
  // Within one call the walk goes on, and ends.
  EXPECT_EQ(host.call(pool, "PoolRequest",
                      std::vector<Argument>{"6", "", "8", "6", "", "8", "6", "", "8"})
                .value,
            "2 0:A=1 0:B=2 2:=");
}

// A SET without a value (an omitted argument passed on as received), in both readings.
struct NullValueCase {
  const char *label;
  // Chooses what a SET with a null value string does: store an empty value, or leave the variable
  // without one.
  ombrix::NullValueSet reading;
  std::string reply;
  Variables after;
};

class NullValues : public HostTest, public ::testing::WithParamInterface<NullValueCase> {
 protected:
  // The setting belongs to the shared host, so it goes back to store_empty here, even when the
  // test has failed; otherwise later tests would run with the other reading.
  void TearDown() override { host.set_null_value_set(ombrix::NullValueSet::store_empty); }
};

TEST_P(NullValues, SetWithoutAValue) {
  const NullValueCase &c = GetParam();
  host.set_null_value_set(c.reading);
  host.register_function("PoolRequest", "pool_probe", "PoolRequest");
  ombrix::VariablePool pool;
  pool.set("OLD", "value");
  // std::nullopt is an omitted argument, which is not the same as an empty string. The first
  // request is a direct SET of a variable that exists, the second a symbolic SET of a new one.
  const ombrix::CallResult result =
      host.call(pool, "PoolRequest",
                std::vector<Argument>{"0", "OLD", std::nullopt, "3", "new", std::nullopt});
  EXPECT_EQ(result.value, c.reply);
  EXPECT_EQ(pool.variables(), c.after);
}

// Stored empty, OLD answers 0 as existing and new answers 1 as a new variable, entered as NEW.
// Left unset, OLD loses its former value and both requests answer 0, even the one for a name that
// was not there, so the pool ends up empty.
INSTANTIATE_TEST_SUITE_P(
    VariablePool, NullValues,
    ::testing::Values(NullValueCase{"stored empty", ombrix::NullValueSet::store_empty,
                                    "1 0:OLD= 1:new=", Variables{{"NEW", ""}, {"OLD", ""}}},
                      NullValueCase{"left unset", ombrix::NullValueSet::leave_unset,
                                    "0 0:OLD= 0:new=", Variables{}}),
    LabelName());

// What RXSHV_PRIV answers for a program, from its ProgramInfo.
struct PrivateCase {
  const char *label;
  const char *name;
  // No value means that the name is not known; an empty string is a valid answer to a known name,
  // as for an omitted argument.
  std::optional<std::string> answer;
};

// Needs no host: the answer is worked out from the ProgramInfo and the name alone.
class PrivateInfo : public ::testing::TestWithParam<PrivateCase> {};

TEST_P(PrivateInfo, AnswersFromTheProgramsInfo) {
  // The second argument is omitted, yet it counts: PARM answers 3 and PARM.2 is empty.
  const ombrix::ProgramInfo info{"REXX-x_1 5.00 1 Jan 2000",
                                 "LINUX COMMAND prog.rexx",
                                 {"first", std::nullopt, "third"},
                                 "Q1"};
  EXPECT_EQ(ombrix::private_info_of(info, GetParam().name), GetParam().answer);
}

// The number after "PARM." is read as digits only: "03" is 3 and gives "third", while "+1", "0"
// and nothing at all are unknown names. The very long number does not fit a 64-bit count; it has
// to end up beyond the last argument and must not wrap round to a small index.
INSTANTIATE_TEST_SUITE_P(
    VariablePool, PrivateInfo,
    ::testing::Values(PrivateCase{"VERSION", "VERSION", "REXX-x_1 5.00 1 Jan 2000"},
                      PrivateCase{"SOURCE", "SOURCE", "LINUX COMMAND prog.rexx"},
                      PrivateCase{"QUENAME", "QUENAME", "Q1"},
                      PrivateCase{"PARM is the argument count", "PARM", "3"},
                      PrivateCase{"PARM 1", "PARM.1", "first"},
                      PrivateCase{"PARM 2 omitted is empty", "PARM.2", ""},
                      PrivateCase{"PARM 3 with a leading zero", "PARM.03", "third"},
                      PrivateCase{"PARM beyond the last is empty", "PARM.4", ""},
                      PrivateCase{"PARM too large for a count is beyond the last",
                                  "PARM.99999999999999999999999", ""},
                      PrivateCase{"PARM 0 is no argument", "PARM.0", std::nullopt},
                      PrivateCase{"PARM with no number", "PARM.", std::nullopt},
                      PrivateCase{"PARM with a sign", "PARM.+1", std::nullopt},
                      PrivateCase{"lower case", "version", std::nullopt},
                      PrivateCase{"a name it does not know", "PARMS", std::nullopt}),
    LabelName());

// FETCH into a buffer of the host's when the allocation fails: RXSHV_MEMFL, no buffer.
TEST_F(HostTest, FetchWithoutABufferWhenMemoryRunsShort) {
  ombrix::VariablePool pool;
  pool.set("A", "value");
  // The plan makes the second allocation fail. Each FETCH below needs one buffer, so the failure
  // falls on the second pass.
  host.set_fault_plan(ombrix::parse_fault_plan("alloc=2"));
  ombrix::ActiveVariables current(pool);
  // The third pass shows that the failure is a single one and that a refused request leaves the
  // pool usable.
  for (std::uint32_t expected : {0u, 16u, 0u}) {  // RXSHV_OK, RXSHV_MEMFL, RXSHV_OK
    char name[] = "A";
    SHVBLOCK request{};
    request.shvcode = RXSHV_FETCH;
    request.shvname = {1, name};
    EXPECT_EQ(RexxVariablePool(&request), expected);
    EXPECT_EQ(request.shvvalue.strptr == nullptr, expected == RXSHV_MEMFL);
    // On the second pass the pointer is null, and RexxFreeMemory has to accept that and answer 0.
    EXPECT_EQ(RexxFreeMemory(request.shvvalue.strptr), 0u);
  }
}

// Where the host looks for a module, a scratch directory of its own on OMBRIX_PATH.
class ModuleSearch : public HostTest {
 protected:
  // The override hides the base version, so that one is called explicitly; without it the host
  // would be neither reset nor given the probe directory.
  void SetUp() override {
    HostTest::SetUp();
    // mkdtemp writes the generated name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/ombrix-search-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    const char *path = std::getenv("OMBRIX_PATH");
    // Copied at once, because the setenv below may invalidate the pointer from getenv. An unset
    // variable is kept apart from an empty one, so that TearDown can restore either.
    saved_path = path == nullptr ? std::nullopt : std::optional<std::string>(path);
    setenv("OMBRIX_PATH", directory.c_str(), 1);
  }
  void TearDown() override {
    if (saved_path) {
      setenv("OMBRIX_PATH", saved_path->c_str(), 1);
    } else {
      unsetenv("OMBRIX_PATH");
    }
    std::filesystem::remove_all(directory);
  }
  // Uses one fixed function name. A second use within a test needs the name deregistered first:
  // otherwise the new registration is refused, which is not checked here, and the call would look
  // for the earlier module again.
  ombrix::CallResult call_of(const std::string &module) {
    host.register_function("Searched", module, "Searched");
    ombrix::VariablePool pool;
    return host.call(pool, "Searched", {});
  }
  std::string directory;
  std::optional<std::string> saved_path;
};

struct OddFileCase {
  const char *label;
  const char *module;
  // A plain function pointer is enough, as the lambdas below capture nothing. It creates the odd
  // file at the path given.
  void (*make)(const std::string &path);
  std::string reason;
};

class OddFiles : public ModuleSearch, public ::testing::WithParamInterface<OddFileCase> {};

// Only regular files are tried: a FIFO would block the loader, so it is passed over with
// its reason, as a directory is.
TEST_P(OddFiles, ArePassedOverWithTheirReason) {
  const OddFileCase &c = GetParam();
  // The host turns a module name into "lib" + name + ".so" within each directory, so the file is
  // put exactly where the search will try it.
  const std::string path = directory + "/lib" + c.module + ".so";
  c.make(path);
  const ombrix::CallResult result = call_of(c.module);
  EXPECT_EQ(result.status, RXFUNC_MODNOTFND);
  // The wording depends on what was found: a file that is there but cannot be used gives "could
  // not be loaded", while a search that meets no file gives "not found", as in the test for
  // nowhere_probe. The reasons end in "; " because the search goes on and more text follows.
  const std::string start =
      "module \"" + std::string(c.module) + "\" could not be loaded: " + path + ": " + c.reason;
  EXPECT_TRUE(result.detail.starts_with(start)) << result.detail;
  EXPECT_NE(result.detail.find("OMBRIX_PATH is \"" + directory + "\""), std::string::npos)
      << result.detail;
}

// The FIFO and the directory are turned down by their file type. The empty file is a regular one,
// so it does reach the dynamic loader, and "file too short" is the loader's own message.
INSTANTIATE_TEST_SUITE_P(
    Modules, OddFiles,
    ::testing::Values(
        OddFileCase{"a FIFO", "fifo_probe",
                    [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
                    "is a FIFO, not a regular file; "},
        OddFileCase{
            "a directory", "directory_probe",
            [](const std::string &path) { ASSERT_TRUE(std::filesystem::create_directory(path)); },
            "is a directory; "},
        OddFileCase{"an empty file", "empty_probe",
                    [](const std::string &path) { std::fclose(std::fopen(path.c_str(), "w")); },
                    "file too short; "}),
    LabelName());

// A module found nowhere: each file tried, and where the host looked.
TEST_F(ModuleSearch, ModuleNotFoundNamesEachFileTriedAndTheDirectories) {
  const ombrix::CallResult result = call_of("nowhere_probe");
  EXPECT_EQ(result.status, RXFUNC_MODNOTFND);
  const std::string not_there = ": No such file or directory";
  // The elements must all have the same type for the loop to accept the braced list, which is why
  // the plain literal is wrapped in std::string.
  for (const std::string &tried :
       {directory + "/libnowhere_probe.so" + not_there,
        std::string(POOL_PROBE_DIR) + "/libnowhere_probe.so" + not_there,
        std::string("libnowhere_probe.so: not found by the loader's own search"),
        "OMBRIX_PATH is \"" + directory + "\"",
        "the host's own directories are " + std::string(QALPIK_MODULE_DIR)}) {
    EXPECT_NE(result.detail.find(tried), std::string::npos) << tried << "\nin " << result.detail;
  }
  // The scratch directory comes first in the message, so OMBRIX_PATH is searched before the host's
  // own directories.
  EXPECT_TRUE(result.detail.starts_with("module \"nowhere_probe\" not found: " + directory))
      << result.detail;
}

// Each file tried counts, on the thread that tried it: one per directory, and one for the
// loader's own search.
TEST_F(ModuleSearch, FilesTriedAreCountedPerThread) {
  // The counter keeps running from test to test, so only differences from this starting point mean
  // anything.
  const std::uint64_t before = ombrix::Host::files_tried();
  call_of("nowhere_probe_a");
  const std::uint64_t one_search = ombrix::Host::files_tried() - before;
  // call_of registers under the same name again, so the first registration has to go.
  host.deregister_function("Searched");
  // This directory is not created, yet it adds one to the count: a file that is not there counts
  // as tried. If one search tries 3 files, the second tries 4, and the total is 7 = 2 * 3 + 1.
  host.add_module_directory(directory + "/more");
  call_of("nowhere_probe_b");
  EXPECT_EQ(ombrix::Host::files_tried() - before, 2 * one_search + 1);
  EXPECT_GE(one_search, 3u) << "OMBRIX_PATH's directory, the host's own, the loader's search";

  std::uint64_t other_thread = 0;
  // Registers under another name, because "Searched" is still taken. The thread is joined in the
  // same statement, so other_thread can be read afterwards without a lock.
  std::thread([&] {
    other_thread = ombrix::Host::files_tried();
    ombrix::VariablePool pool;
    host.register_function("Elsewhere", "nowhere_probe_c", "Elsewhere");
    host.call(pool, "Elsewhere", {});
    other_thread = ombrix::Host::files_tried() - other_thread;
  }).join();
  EXPECT_EQ(other_thread, one_search + 1);
  // The main thread's count is the same as before the other thread's search, so the two counters
  // are separate.
  EXPECT_EQ(ombrix::Host::files_tried() - before, 2 * one_search + 1);
}

// Registrations are held to a byte budget: their three names and 64 bytes each.
TEST_F(HostTest, RegistrationsPastTheLimitAnswerNomem) {
  // Each of "A", "m", "e" is one byte, so a registration costs 3 + 64 = 67 and the budget is 134.
  // Two fill it exactly; a third would need 201.
  host.set_registration_limit(std::size_t{2} * (3 + 64));  // room for two registrations of 3 bytes
  EXPECT_EQ(host.register_function("A", "m", "e"), RXFUNC_OK);
  EXPECT_EQ(host.register_function("B", "m", "e"), RXFUNC_OK);
  EXPECT_EQ(host.register_function("C", "m", "e"), RXFUNC_NOMEM);
  EXPECT_EQ(RexxRegisterFunctionDll("C", "m", "e"), RXFUNC_NOMEM);
  // The name is looked up before the budget is checked, so a full budget does not turn
  // RXFUNC_DEFINED into RXFUNC_NOMEM.
  EXPECT_EQ(host.register_function("A", "m", "e"), RXFUNC_DEFINED) << "known before counted";
  EXPECT_FALSE(host.is_registered("C"));
  EXPECT_EQ(host.deregister_function("A"), RXFUNC_OK);
  EXPECT_EQ(host.register_function("C", "m", "e"), RXFUNC_OK) << "a dropped one makes room";
  // Costs 4 + 64 = 68 on top of the 134 in use. After the reset below, the same registration fits.
  EXPECT_EQ(host.register_function("DD", "m", "e"), RXFUNC_NOMEM);
  host.reset();
  EXPECT_EQ(host.register_function("DD", "m", "e"), RXFUNC_OK) << "reset forgets the bytes";
  // Lifts the limit again for the tests that follow on the same host.
  host.set_registration_limit(std::numeric_limits<std::size_t>::max());
}

// A result longer than the result limit is not copied, in the host's buffer or in a block.
struct ResultLimitCase {
  const char *label;
  std::size_t limit;
  std::size_t length;
  bool too_long;
};

class ResultLimits : public HostTest, public ::testing::WithParamInterface<ResultLimitCase> {
 protected:
  // Runs after a failed test too, so a small limit does not stay on the shared host and cut off
  // the results of later tests.
  void TearDown() override { host.set_result_limit(std::numeric_limits<std::size_t>::max()); }
};

TEST_P(ResultLimits, LongerResultsAreNotCopied) {
  const ResultLimitCase &c = GetParam();
  host.set_result_limit(c.limit);
  host.register_function("LongResult", "pool_probe", "LongResult");
  ombrix::VariablePool pool;
  const ombrix::CallResult result =
      host.call(pool, "LongResult", std::vector<Argument>{std::to_string(c.length)});
  EXPECT_EQ(result.result_too_long, c.too_long);
  // The length is reported even when the result was not copied, so the caller can tell how long it
  // would have been.
  EXPECT_EQ(result.result_length, c.length);
  EXPECT_EQ(result.value.has_value(), !c.too_long);
  EXPECT_EQ(result.value.value_or("").size(), c.too_long ? 0 : c.length);
  // A result past the limit is not counted as a fault of the package; result_too_long is what
  // marks it.
  EXPECT_EQ(result.fault, "");
}

// Results of 10 and 11 bytes fit the host's 256-byte buffer, while 1000 and 1001 come in memory of
// the package's, so the limit is tested on both ways back. The last case shows that an empty
// result still counts as a value when nothing longer is allowed.
INSTANTIATE_TEST_SUITE_P(
    Results, ResultLimits,
    ::testing::Values(ResultLimitCase{"in the buffer, at the limit", 10, 10, false},
                      ResultLimitCase{"in the buffer, one past it", 10, 11, true},
                      ResultLimitCase{"in a block, at the limit", 1000, 1000, false},
                      ResultLimitCase{"in a block, one past it", 1000, 1001, true},
                      ResultLimitCase{"the empty result under a limit of 0", 0, 0, false}),
    LabelName());

// The project's packages and probes keep to their buffers, their arguments and their memory:
// under the checks, every call is clean.
TEST_F(HostTest, ThisProjectsPackagesRunCleanUnderTheChecks) {
  StdoutCapture capture;
  ombrix::VariablePool pool;
  for (const char *function : test_functions) {
    host.register_function(function, module_of(function), function);
    // The three lists cover a call without arguments, one with ordinary arguments, and one with an
    // omitted argument in the middle and a long string last.
    for (const std::vector<Argument> &arguments :
         {std::vector<Argument>{}, std::vector<Argument>{function, "abc"},
          std::vector<Argument>{"other", std::nullopt, std::string(300, 'x')}}) {
      const ombrix::CallResult result = host.call(pool, function, arguments);
      EXPECT_EQ(result.status, RXFUNC_OK) << function;
      EXPECT_EQ(result.fault, "") << function;
      EXPECT_EQ(result.value, "0") << function;
    }
  }
  for (const char *prefix : {"Test1", "Test2"}) {
    for (const char *suffix : {"LoadFuncs", "DropFuncs"}) {
      const std::string entry = std::string(prefix) + suffix;
      // The function name differs from the entry point here: Test1LoadFuncsAlias leads to
      // Test1LoadFuncs. For each prefix LoadFuncs runs before DropFuncs.
      host.register_function(entry + "Alias", module_of(entry), entry);
      const ombrix::CallResult result = host.call(pool, entry + "Alias", {});
      EXPECT_EQ(result.fault, "") << entry;
      EXPECT_EQ(result.value, "0") << entry;
    }
  }
  host.register_function("LongResult", "pool_probe", "LongResult");
  // 5000 bytes do not fit the host's buffer, so this takes the path on which the package allocates
  // the memory and the host frees it.
  EXPECT_EQ(host.call(pool, "LongResult", std::vector<Argument>{"5000"}).fault, "");
  capture.finish();
}

// Unchecked, a package gets the caller's own strings: one that writes through them changes
// them, as call() says.
TEST_F(HostTest, UncheckedCallsPassTheArgumentsThemselves) {
  host.add_module_directory(FAULTY_PROBE_DIR);
  host.register_function("WriteArgument", "faulty_probe", "WriteArgument");
  host.set_checked_calls(false);
  ombrix::VariablePool pool;
  // A named vector, because the test looks at it again after the call to see what the package
  // wrote.
  std::vector<Argument> arguments{"first", "second"};
  const ombrix::CallResult result = host.call(pool, "WriteArgument", arguments);
  // Checks go back on before the expectations, since the setting stays on the shared host.
  host.set_checked_calls(true);
  EXPECT_EQ(result.value, "0");
  // The first byte of the second argument has changed from 's' to 'x' in the caller's own string,
  // so no copy was made.
  EXPECT_EQ(arguments[1], "xecond");
}

}  // namespace
}  // namespace qalpik_test
