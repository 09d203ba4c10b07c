// Every code a host can answer, handled as the packages promise: printed where they print,
// never fatal, return code 0 and result text as given. A host that passes null where a
// name, an argument array or a result buffer belongs. The fault plan itself: its text, and
// every kind of fault it holds acting on the requests. And what the host does with a package
// that misbehaves, each case in a child process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "support/case_names.hpp"
#include "support/entry_points.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// The parameter of the PoolFaults suite: one code with which the host refuses a SET. It is not
// ombrix::PoolFault, which is an entry of a plan; inside this namespace the unqualified name means
// this struct.
struct PoolFault {
  const char *label;
  // One byte, as in a plan, where a pool code runs from 0 to 255.
  unsigned char code;
};

// The host is shared by the tests, and a fault plan stays with it until a reset. The reset after a
// test keeps its plan from acting on the next one; the reset before it drops whatever an earlier
// test left.
class PoolFaults : public ::testing::TestWithParam<PoolFault> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

// Only the SET of the second argument is refused. The package goes on to the count, so the stem
// ends with .0 = 2 and .1 but no .2. The listing numbers arguments from 0 and the stem from 1: "b"
// is Arg: 1 when printed and Arg: 2 in the error line, where its text is followed by the stem
// index, <b.2>.
TEST_P(PoolFaults, RefusedArgumentSetPrintsTheVariableErrorLine) {
  // A plan is four lists in this order: pool faults, registrations, deregistrations, failing
  // allocations. A pool fault is the request, the name, the count and the code. Here the count is
  // 0, so the entry picks its request by name; the name is in capitals because that is how the
  // pool sees it.
  host_with_packages().set_fault_plan(
      {{{ombrix::PoolRequest::set, "TEST1FUNCTION1.2", 0, GetParam().code}}, {}, {}, {}});
  ombrix::VariablePool pool;
  // The function's own name as first argument satisfies the static and global self-checks, which
  // then print nothing. Any other first argument would add mismatch lines to the exact output
  // expected below.
  const Outcome outcome = invoke(pool, "Test1Function1", "Test1Function1", {"Test1Function1", "b"});
  EXPECT_EQ(outcome.output,
            "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
            "qalpik1(Test1Function1): Arg: 1 <b>\n"
            "qalpik1(Test1Function1): Error setting variable for Arg: 2 <b.2>\n");
  // A refused variable shows in the printed text only; return code and result are those of a call
  // without faults.
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
  EXPECT_EQ(pool.variables(),
            (Variables{{"TEST1FUNCTION1.0", "2"}, {"TEST1FUNCTION1.1", "Test1Function1"}}));
}

// With no arguments the count is the one variable to set, so its refusal is the first line
// printed. The self-checks still run after it and report the missing parameters, and the call
// still ends with code 0 and "0".
TEST_P(PoolFaults, RefusedCountSetPrintsTheStemIndexErrorLine) {
  host_with_packages().set_fault_plan(
      {{{ombrix::PoolRequest::set, "TEST2FUNCTION2.0", 0, GetParam().code}}, {}, {}, {}});
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, "Test2Function2", "Test2Function2", {});
  EXPECT_EQ(outcome.output,
            "qalpik2(Test12unction2): Error setting stem index.\n"
            "   qalpik2(static): *** No parameters passed ***\n"
            "   qalpik2(global): *** No parameters passed ***\n");
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
}

// RXSHV_NEWV is not among the codes because it is no failure: a SET that creates a variable
// answers 1 and does store the value, as the cases of FaultKinds show.
INSTANTIATE_TEST_SUITE_P(
    EveryFailureCode, PoolFaults,
    ::testing::Values(PoolFault{"LVAR", RXSHV_LVAR}, PoolFault{"TRUNC", RXSHV_TRUNC},
                      PoolFault{"BADN", RXSHV_BADN}, PoolFault{"MEMFL", RXSHV_MEMFL},
                      PoolFault{"BADF", RXSHV_BADF}, PoolFault{"NOAVL", RXSHV_NOAVL}),
    LabelName());

// One answer of the host to a registration request and the result text it must become. The code is
// unsigned and the text is its signed 32-bit reading, so 4294967295 is expected as -1.
struct RegistrationFault {
  const char *label;
  std::uint32_t code;
  const char *text;
};

class RegistrationFaults : public ::testing::TestWithParam<RegistrationFault> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

// The answer is planned for DropFuncs alone because that is the name each package's LoadFuncs
// registers last and its DropFuncs deregisters last, and the last code is the one that becomes the
// result. Planning it for another name would leave the result text unchanged.
TEST_P(RegistrationFaults, LastCodeBecomesTheResultText) {
  ombrix::Host &host = host_with_packages();
  for (const char *prefix : {"Test1", "Test2"}) {
    const std::string drop = std::string(prefix) + "DropFuncs";
    // LoadFuncs meets the registration answer and DropFuncs the deregistration answer, so both are
    // needed before the two calls below.
    host.answer_registration(drop, GetParam().code);
    host.answer_deregistration(drop, GetParam().code);
    ombrix::VariablePool pool;
    // The entry point comes first and the name it is invoked by second; here the two differ.
    const Outcome loaded = invoke(pool, std::string(prefix) + "LoadFuncs", "Load", {});
    EXPECT_EQ(loaded.call.return_code, 0u);
    EXPECT_EQ(loaded.call.value, GetParam().text);
    // Loading prints a line about the build, of which just this fixed word is checked; dropping
    // must print nothing.
    EXPECT_NE(loaded.output.find(" built "), std::string::npos) << loaded.output;
    const Outcome dropped = invoke(pool, drop, "Drop" + std::string(prefix), {});
    EXPECT_EQ(dropped.call.return_code, 0u);
    EXPECT_EQ(dropped.call.value, GetParam().text);
    EXPECT_EQ(dropped.output, "");
    // Test2 starts without the answers planned for Test1.
    host.reset();
  }
}

// The first five are the RXFUNC codes whose names the labels carry. The last has its top bit set
// and so shows that the conversion is signed: 4294967295 is 2^32 - 1, which reads as -1 in 32
// bits.
INSTANTIATE_TEST_SUITE_P(EveryCode, RegistrationFaults,
                         ::testing::Values(RegistrationFault{"DEFINED", 10, "10"},
                                           RegistrationFault{"NOMEM", 20, "20"},
                                           RegistrationFault{"NOTREG", 30, "30"},
                                           RegistrationFault{"MODNOTFND", 40, "40"},
                                           RegistrationFault{"ENTNOTFND", 50, "50"},
                                           RegistrationFault{"all ones", 4294967295u, "-1"}),
                         LabelName());

// One direct call with a null in it. argc is passed on even when the array is null, which is how a
// count of 3 can stand beside no arguments at all.
struct NullCase {
  const char *label;
  const char *entry;
  const char *invoked;  // may be null
  bool null_arguments;  // a null array of argc arguments, or else argc times the own name
  std::size_t argc;
  std::string output;
  Variables variables;
};

// No fixture is needed: the calls go straight to the entry points, with no plan and no
// registration of their own, and the suites that plan faults reset the host after themselves.
class NullNameOrArguments : public ::testing::TestWithParam<NullCase> {};

// A null invoked name reads as the empty name, whose variable names the host refuses; a null
// argument array reads as no arguments, whatever the count says.
TEST_P(NullNameOrArguments, ReadAsTheEmptyNameAndAsNoArguments) {
  const NullCase &c = GetParam();
  // Each element points at the case's own string, so the self-checks find the name they expect.
  // The const_cast is there only because RXSTRING holds a plain char pointer.
  std::vector<RXSTRING> own_names(c.argc, {std::strlen(c.entry), const_cast<char *>(c.entry)});
  RXSTRING *argv = c.null_arguments ? nullptr : own_names.data();
  ombrix::VariablePool pool;
  char result[RXAUTOBUFLEN];
  // On the way in strlength is the size of the buffer, on the way out the length of the result.
  RXSTRING retstr{sizeof result, result};
  StdoutCapture capture;
  std::size_t rc = 0;
  {
    // The package's SETs go to this pool only while this object lives; without an active pool the
    // host would refuse them and the expected variables would be missing.
    ombrix::ActiveVariables active(pool);
    rc = entry_point(c.entry)(c.invoked, c.argc, argv, "SESSION", &retstr);
  }
  EXPECT_EQ(capture.finish(), c.output);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(std::string(retstr.strptr, retstr.strlength), "0");
  EXPECT_EQ(pool.variables(), c.variables);
}

// In the first case the null name makes the variables ".1" and ".0". Both SETs are refused, so
// both error lines appear and the pool stays empty. In the last case the stem comes from the
// invoked name in capitals: test2function2 sets TEST2FUNCTION2.0 to 0, although the count passed
// was 2. The self-check lines of qalpik2 are indented by three spaces, those of qalpik1 are not.
INSTANTIATE_TEST_SUITE_P(
    HostPassesNull, NullNameOrArguments,
    ::testing::Values(
        NullCase{"Test1Function1, null name",
                 "Test1Function1",
                 nullptr,
                 false,
                 1,
                 "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                 "qalpik1(Test1Function1): Error setting variable for Arg: 1 <Test1Function1.1>\n"
                 "qalpik1(Test1Function1): Error setting stem index.\n",
                 {}},
        NullCase{"Test1Function2, null arguments, count 3",
                 "Test1Function2",
                 "Test1Function2",
                 true,
                 3,
                 "qalpik1(static): *** No parameters passed ***\n"
                 "qalpik1(global): *** No parameters passed ***\n",
                 {{"TEST1FUNCTION2.0", "0"}}},
        NullCase{"Test2Function1, null name and null arguments, count 1",
                 "Test2Function1",
                 nullptr,
                 true,
                 1,
                 "qalpik2(Test2Function1): Error setting stem index.\n"
                 "   qalpik2(static): *** No parameters passed ***\n"
                 "   qalpik2(global): *** No parameters passed ***\n",
                 {}},
        NullCase{"Test2Function2, null arguments, count 2",
                 "Test2Function2",
                 "test2function2",
                 true,
                 2,
                 "   qalpik2(static): *** No parameters passed ***\n"
                 "   qalpik2(global): *** No parameters passed ***\n",
                 {{"TEST2FUNCTION2.0", "0"}}}),
    LabelName());

class NoResultBuffer : public ::testing::Test {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

// Without a result string, or with one that points nowhere, no result can be given: every
// entry point refuses the call as invalid and leaves the result string as it was.
TEST_F(NoResultBuffer, EveryEntryPointRefusesTheCall) {
  ombrix::VariablePool pool;
  // With a pool, a name and a fitting first argument in place, the missing result buffer is the
  // only thing wrong with the calls below.
  ombrix::ActiveVariables active(pool);
  StdoutCapture capture;
  for (const char *prefix : {"Test1", "Test2"}) {
    for (const char *suffix : {"Function1", "Function2", "LoadFuncs", "DropFuncs"}) {
      const std::string entry = std::string(prefix) + suffix;
      RXSTRING argv[] = {{entry.size(), const_cast<char *>(entry.c_str())}};
      EXPECT_NE(entry_point(entry)(entry.c_str(), 1, argv, "SESSION", nullptr), 0u) << entry;
      // A string that claims RXAUTOBUFLEN bytes but points nowhere: the claimed size alone must
      // not lead the package to write.
      RXSTRING retstr{RXAUTOBUFLEN, nullptr};
      EXPECT_NE(entry_point(entry)(entry.c_str(), 1, argv, "SESSION", &retstr), 0u) << entry;
      // Still null, so the package has not put memory of its own in place of the missing buffer.
      EXPECT_EQ(retstr.strptr, nullptr);
      EXPECT_EQ(retstr.strlength, RXAUTOBUFLEN);
    }
  }
  capture.finish();
}

// The fault plan's text: each kind of entry as the plan holds it.
struct PlanCase {
  const char *label;
  const char *text;
  // What the text must be read as, built by hand. An entry by name has count 0, an entry by count
  // has an empty name.
  ombrix::FaultPlan plan;
};

class PlanTexts : public ::testing::TestWithParam<PlanCase> {};

// The four lists are compared one by one, so that a failure shows which of them was read wrongly.
TEST_P(PlanTexts, ReadAsThePlan) {
  const ombrix::FaultPlan plan = ombrix::parse_fault_plan(GetParam().text);
  EXPECT_EQ(plan.pool_faults, GetParam().plan.pool_faults);
  EXPECT_EQ(plan.registrations, GetParam().plan.registrations);
  EXPECT_EQ(plan.deregistrations, GetParam().plan.deregistrations);
  EXPECT_EQ(plan.failing_allocations, GetParam().plan.failing_allocations);
}

using ombrix::PoolRequest;

// A name may hold a space and small letters after the stem, as in fetch=B.x y:4. A symbol is kept
// as written (d.i), while registration names are turned to capitals (Fn becomes FN). The largest
// numbers are taken too: 4294967295 for a request count, 255 for a pool code and
// 18446744073709551615 for an allocation count.
INSTANTIATE_TEST_SUITE_P(
    FaultPlan, PlanTexts,
    ::testing::Values(
        PlanCase{"nothing", "", {}},
        PlanCase{"every request by name",
                 "set=A:8,fetch=B.x y:4,drop=C:16,syset=d.i:8,syfetch=E:128,sydrop=F:144,"
                 "priv=PARM.2:8",
                 {{{PoolRequest::set, "A", 0, 8},
                   {PoolRequest::fetch, "B.x y", 0, 4},
                   {PoolRequest::drop, "C", 0, 16},
                   {PoolRequest::symbolic_set, "d.i", 0, 8},
                   {PoolRequest::symbolic_fetch, "E", 0, 128},
                   {PoolRequest::symbolic_drop, "F", 0, 144},
                   {PoolRequest::private_info, "PARM.2", 0, 8}},
                  {},
                  {},
                  {}}},
        PlanCase{"every request by count, two of one kind",
                 "nth-set=1:8,nth-set=2:16,nth-fetch=3:4,nth-drop=4:2,nth-syset=5:8,"
                 "nth-syfetch=6:8,nth-sydrop=7:8,nth-next=8:16,nth-priv=4294967295:255",
                 {{{PoolRequest::set, "", 1, 8},
                   {PoolRequest::set, "", 2, 16},
                   {PoolRequest::fetch, "", 3, 4},
                   {PoolRequest::drop, "", 4, 2},
                   {PoolRequest::symbolic_set, "", 5, 8},
                   {PoolRequest::symbolic_fetch, "", 6, 8},
                   {PoolRequest::symbolic_drop, "", 7, 8},
                   {PoolRequest::next, "", 8, 16},
                   {PoolRequest::private_info, "", 4294967295u, 255}},
                  {},
                  {},
                  {}}},
        PlanCase{"registrations by upper-cased name, allocations by count",
                 "register=Fn:4294967295,deregister=fn:0,register=G:40,alloc=3,"
                 "alloc=18446744073709551615",
                 {{}, {{"FN", 4294967295u}, {"G", 40}}, {{"FN", 0}}, {3, 18446744073709551615u}}}),
    LabelName());

// A bad entry is refused by a message that names it.
struct BadPlanCase {
  // The message is compared in full, so a change to its wording in the parser needs the same
  // change here.
  const char *label;
  const char *text;
  const char *message;
};

class BadPlanTexts : public ::testing::TestWithParam<BadPlanCase> {};

TEST_P(BadPlanTexts, AreRefusedNamingTheEntry) {
  try {
    ombrix::parse_fault_plan(GetParam().text);
    // Reached only when the parser did not throw; without it a bad text that is accepted would
    // pass the test unnoticed.
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument &refused) {
    EXPECT_STREQ(refused.what(), GetParam().message);
  }
}

// Some refusals follow from what a request can name. A direct request sees a.1 as A.1, so the
// small letter could not match; 1A begins with a digit and is a constant, not a variable; NEXT
// names no variable and can be failed by count only. In alloc=1:8 everything after the equals sign
// is the count, and "1:8" is no number. Repeats are found after capitals are applied, so S.I and
// s.i are one target. An empty text is a valid empty plan, but a comma with nothing beside it is
// an error.
INSTANTIATE_TEST_SUITE_P(
    FaultPlan, BadPlanTexts,
    ::testing::Values(
        BadPlanCase{"code beyond a byte", "set=A:256",
                    "entry \"set=A:256\": CODE must be a whole number from 0 to 255"},
        BadPlanCase{"code not a number", "fetch=A:x8",
                    "entry \"fetch=A:x8\": CODE must be a whole number from 0 to 255"},
        BadPlanCase{"code missing",
                    "drop=A:", "entry \"drop=A:\": CODE must be a whole number from 0 to 255"},
        BadPlanCase{"code negative", "nth-set=1:-1",
                    "entry \"nth-set=1:-1\": CODE must be a whole number from 0 to 255"},
        BadPlanCase{"count zero", "nth-next=0:8",
                    "entry \"nth-next=0:8\": K must be a whole number from 1 to 4294967295"},
        BadPlanCase{"count beyond 32 bits", "nth-fetch=4294967296:8",
                    "entry \"nth-fetch=4294967296:8\": K must be a whole number from 1 to "
                    "4294967295"},
        BadPlanCase{"registration code beyond 32 bits", "register=F:4294967296",
                    "entry \"register=F:4294967296\": CODE must be a whole number from 0 to "
                    "4294967295"},
        BadPlanCase{"allocation count zero", "alloc=0",
                    "entry \"alloc=0\": K must be a whole number from 1 to "
                    "18446744073709551615"},
        BadPlanCase{"allocation with a code", "alloc=1:8",
                    "entry \"alloc=1:8\": K must be a whole number from 1 to "
                    "18446744073709551615"},
        BadPlanCase{"unknown kind", "next=A:8",
                    "entry \"next=A:8\": unknown kind \"next\"; the kinds are set, fetch, drop, "
                    "syset, syfetch, sydrop, priv, nth-set, nth-fetch, nth-drop, nth-syset, "
                    "nth-syfetch, nth-sydrop, nth-next, nth-priv, register, deregister and "
                    "alloc"},
        BadPlanCase{"empty target", "register=:40", "entry \"register=:40\": the target is empty"},
        BadPlanCase{"a direct name the pool never sees", "set=a.1:8",
                    "entry \"set=a.1:8\": NAME must be a variable name in capitals, as the "
                    "variable pool sees it"},
        BadPlanCase{"a symbolic name that is no variable's", "syfetch=1A:8",
                    "entry \"syfetch=1A:8\": NAME must be a symbol that names a variable"},
        BadPlanCase{"private information it does not have", "priv=PARMS:8",
                    "entry \"priv=PARMS:8\": NAME must be VERSION, SOURCE, PARM, PARM.n or "
                    "QUENAME"},
        BadPlanCase{"entry without its parts", "set", "entry \"set\": not KIND=TARGET:CODE"},
        BadPlanCase{"no code", "set=A", "entry \"set=A\": not KIND=TARGET:CODE"},
        BadPlanCase{"colon before the equals sign", "set:8=A",
                    "entry \"set:8=A\": not KIND=TARGET:CODE"},
        BadPlanCase{"bad entry after a good one", "set=A:8,set=B:999",
                    "entry \"set=B:999\": CODE must be a whole number from 0 to 255"},
        BadPlanCase{"the same count twice", "nth-set=1:8,nth-set=1:16",
                    "entry \"nth-set=1:16\": repeats an earlier entry's target"},
        BadPlanCase{"the same symbol twice, in two cases", "syset=S.I:8,syset=s.i:16",
                    "entry \"syset=s.i:16\": repeats an earlier entry's target"},
        BadPlanCase{"the same registration twice", "register=f:8,register=F:16",
                    "entry \"register=F:16\": repeats an earlier entry's target"},
        BadPlanCase{"the same allocation twice", "alloc=2,alloc=2",
                    "entry \"alloc=2\": repeats an earlier entry's target"},
        BadPlanCase{"empty entry at the end", "set=A:8,",
                    "has an empty entry; entries are separated by single commas"},
        BadPlanCase{"empty entry between two", "set=A:8,,set=B:8",
                    "has an empty entry; entries are separated by single commas"}),
    LabelName());

// A plan built by hand is checked as its text would be.
TEST(FaultPlanValues, ThatCannotActAreRefused) {
  ombrix::Host &host = host_with_packages();
  // In turn: a name the pool does not see in small letters, a name for NEXT, which has none,
  // neither name nor count, and both of them at once. An entry needs exactly one way to pick its
  // request.
  for (const ombrix::PoolFault &planned : {ombrix::PoolFault{PoolRequest::set, "lower", 0, 8},
                                           ombrix::PoolFault{PoolRequest::next, "A", 0, 8},
                                           ombrix::PoolFault{PoolRequest::set, "", 0, 8},
                                           ombrix::PoolFault{PoolRequest::fetch, "A", 3, 8}}) {
    EXPECT_THROW(host.set_fault_plan({{planned}, {}, {}, {}}), std::invalid_argument)
        << planned.name;
  }
  // The codes differ but the target is the same, and it would be unclear which of the two should
  // answer.
  EXPECT_THROW(host.set_fault_plan(
                   {{{PoolRequest::set, "A", 0, 8}, {PoolRequest::set, "A", 0, 4}}, {}, {}, {}}),
               std::invalid_argument);
  // Allocations are counted from 1, so a count of 0 could not come up.
  EXPECT_THROW(host.set_fault_plan({{}, {}, {}, {0}}), std::invalid_argument);
  // Had one of these plans been accepted, it would otherwise act on the tests that follow.
  host.reset();
}

// The variants' text.
struct VariantCase {
  // Either refusal is null and the two optionals are the choices expected, or refusal is the
  // message and the optionals are not looked at.
  const char *label;
  const char *text;
  // No value means that the text chose nothing for this variant, which is distinct from choosing
  // either setting.
  std::optional<ombrix::NullValueSet> null_value;
  std::optional<ombrix::RegistrationCheck> registration_check;
  const char *refusal;  // none when accepted
};

class VariantTexts : public ::testing::TestWithParam<VariantCase> {};

// One body serves both outcomes: the check after parsing fails if a refusal was expected, and the
// one in the handler fails if the text should have been accepted.
TEST_P(VariantTexts, ReadOrRefused) {
  const VariantCase &c = GetParam();
  try {
    const ombrix::Variants variants = ombrix::parse_variants(c.text);
    EXPECT_EQ(c.refusal, nullptr);
    EXPECT_EQ(variants.null_value, c.null_value);
    EXPECT_EQ(variants.registration_check, c.registration_check);
  } catch (const std::invalid_argument &refused) {
    // Ends the test here when no refusal was expected and shows the message that came, as there is
    // nothing to compare it with.
    ASSERT_NE(c.refusal, nullptr) << refused.what();
    EXPECT_STREQ(refused.what(), c.refusal);
  }
}

using ombrix::NullValueSet;
using ombrix::RegistrationCheck;

// The two variants are independent and may stand together in one text. A second entry for the same
// variant is refused even though both values are known, and the message names the later entry.
INSTANTIATE_TEST_SUITE_P(
    Variants, VariantTexts,
    ::testing::Values(
        VariantCase{"none", "", std::nullopt, std::nullopt, nullptr},
        VariantCase{"null value empty", "null-value=empty", NullValueSet::store_empty, std::nullopt,
                    nullptr},
        VariantCase{"both others", "null-value=unset,missing-routine=at-registration",
                    NullValueSet::leave_unset, RegistrationCheck::at_registration, nullptr},
        VariantCase{"missing routine at call", "missing-routine=at-call", std::nullopt,
                    RegistrationCheck::at_first_call, nullptr},
        VariantCase{"unknown", "null-value=none", std::nullopt, std::nullopt,
                    "unknown variant \"null-value=none\"; known are null-value=empty|unset and "
                    "missing-routine=at-call|at-registration"},
        VariantCase{"chosen twice", "null-value=empty,null-value=unset", std::nullopt, std::nullopt,
                    "variant \"null-value=unset\" chooses again what an earlier entry chose"},
        VariantCase{"empty entry", "null-value=empty,", std::nullopt, std::nullopt,
                    "has an empty entry; entries are separated by single commas"}),
    LabelName());

// Every kind of fault acting on the requests of a package: the plan, the requests (as
// PoolRequest takes them) and what came back. The pool holds OLD and OLDER.
struct FaultKindCase {
  const char *label;
  const char *plan;
  // Three arguments make one request: its RXSHV code (0 set, 1 fetch, 2 drop, 3 to 5 the symbolic
  // forms of these, 6 next, 7 private information), the name, and the value to set or the size of
  // the buffer to fetch into. A drop gives 0 there and NEXT an empty name.
  std::vector<Argument> requests;
  // First the codes of the requests ORed together, then code:name=value for each request in turn.
  // For codes 8 and 1 the reply begins with 9. The value is empty unless a fetch brought one.
  std::string reply;
  Variables after;
};

// The probe package, which turns its arguments into pool requests, lies in a directory of its own
// that the host must know before the function is called.
class FaultKinds : public ::testing::TestWithParam<FaultKindCase> {
 protected:
  void SetUp() override {
    host_with_packages().reset();
    host_with_packages().add_module_directory(POOL_PROBE_DIR);
  }
  void TearDown() override { host_with_packages().reset(); }
};

TEST_P(FaultKinds, FailTheRequestsTheyName) {
  const FaultKindCase &c = GetParam();
  ombrix::Host &host = host_with_packages();
  host.register_function("PoolRequest", "pool_probe", "PoolRequest");
  host.set_fault_plan(ombrix::parse_fault_plan(c.plan));
  ombrix::VariablePool pool;
  // Set from outside the package, these two do not count as requests: nth-set=1 in the table below
  // still hits the first SET the package makes.
  pool.set("OLD", "value");
  pool.set("OLDER", "0123456789");
  // All requests of a case are made in this one call, so the counts of the nth- entries run over
  // the list of that case.
  const ombrix::CallResult result = host.call(pool, "PoolRequest", c.requests);
  EXPECT_EQ(result.value, c.reply);
  EXPECT_EQ(pool.variables(), c.after);
}

// The pool as it was filled, for cases in which the requests must change nothing.
const Variables untouched{{"OLD", "value"}, {"OLDER", "0123456789"}};

// With nth-set=1:8,nth-set=3:16 the sets of A, B and C answer 8, 1 and 16, together 25, and only B
// is stored. Each kind has its own count: in the last case B is the fourth request but the second
// SET, so nth-set=2 hits it. A symbolic fault leaves the direct request for the same variable
// alone, and a name matches as a whole, so OLD does not hit OLDER. A failed NEXT leaves the walk
// in place: the third request brings OLDER, not a variable further on.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, FaultKinds,
    ::testing::Values(
        FaultKindCase{"set by name",
                      "set=A:8",
                      {"0", "A", "x", "0", "B", "y"},
                      "9 8:A= 1:B=",
                      Variables{{"B", "y"}, {"OLD", "value"}, {"OLDER", "0123456789"}}},
        FaultKindCase{"set by count, every entry of the list acting",
                      "nth-set=1:8,nth-set=3:16",
                      {"0", "A", "x", "0", "B", "y", "0", "C", "z"},
                      "25 8:A= 1:B= 16:C=",
                      Variables{{"B", "y"}, {"OLD", "value"}, {"OLDER", "0123456789"}}},
        FaultKindCase{"code 0 lets the request through",
                      "set=A:0",
                      {"0", "A", "x"},
                      "1 1:A=",
                      Variables{{"A", "x"}, {"OLD", "value"}, {"OLDER", "0123456789"}}},
        FaultKindCase{"fetch by name copies nothing",
                      "fetch=OLD:4",
                      {"1", "OLD", "16", "1", "OLDER", "16"},
                      "4 4:OLD= 0:OLDER=0123456789",
                      untouched},
        FaultKindCase{"fetch by count",
                      "nth-fetch=2:16",
                      {"1", "OLD", "16", "1", "OLD", "16"},
                      "16 0:OLD=value 16:OLD=",
                      untouched},
        FaultKindCase{
            "drop by name drops nothing", "drop=OLD:8", {"2", "OLD", "0"}, "8 8:OLD=", untouched},
        FaultKindCase{"drop by count",
                      "nth-drop=1:16",
                      {"2", "OLD", "0", "2", "OLDER", "0"},
                      "16 16:OLD= 0:OLDER=",
                      Variables{{"OLD", "value"}}},
        FaultKindCase{"symbolic set by its upper-cased symbol",
                      "syset=S.OLD:8",
                      {"3", "s.old", "x", "0", "S.OLD", "y"},
                      "9 8:s.old= 1:S.OLD=",
                      Variables{{"OLD", "value"}, {"OLDER", "0123456789"}, {"S.OLD", "y"}}},
        FaultKindCase{"symbolic set by count",
                      "nth-syset=1:16",
                      {"3", "a", "x", "3", "b", "y"},
                      "17 16:a= 1:b=",
                      Variables{{"B", "y"}, {"OLD", "value"}, {"OLDER", "0123456789"}}},
        FaultKindCase{"symbolic fetch by name",
                      "syfetch=OLD:128",
                      {"4", "old", "16", "1", "OLD", "16"},
                      "128 128:old= 0:OLD=value",
                      untouched},
        FaultKindCase{"symbolic fetch by count",
                      "nth-syfetch=2:8",
                      {"4", "old", "16", "4", "old", "16"},
                      "8 0:old=value 8:old=",
                      untouched},
        FaultKindCase{"symbolic drop by name",
                      "sydrop=OLD:144",
                      {"5", "old", "0"},
                      "144 144:old=",
                      untouched},
        FaultKindCase{"symbolic drop by count",
                      "nth-sydrop=2:2",
                      {"5", "old", "0", "5", "older", "0"},
                      "2 0:old= 2:older=",
                      Variables{{"OLDER", "0123456789"}}},
        FaultKindCase{"next by count: the failed one takes no variable from the walk",
                      "nth-next=2:16",
                      {"6", "", "16", "6", "", "16", "6", "", "16"},
                      "16 0:OLD=value 16:= 0:OLDER=0123456789",
                      untouched},
        FaultKindCase{"private information by name",
                      "priv=QUENAME:8",
                      {"7", "QUENAME", "16", "7", "PARM", "16"},
                      "8 8:QUENAME= 0:PARM=0",
                      untouched},
        FaultKindCase{"private information by count",
                      "nth-priv=1:144",
                      {"7", "PARM", "16", "7", "PARM", "16"},
                      "144 144:PARM= 0:PARM=0",
                      untouched},
        FaultKindCase{"kinds are counted apart",
                      "nth-set=2:8,nth-fetch=1:4",
                      {"1", "OLD", "16", "0", "A", "x", "1", "A", "16", "0", "B", "y"},
                      "13 4:OLD= 1:A= 0:A=x 8:B=",
                      Variables{{"A", "x"}, {"OLD", "value"}, {"OLDER", "0123456789"}}}),
    LabelName());

// The K-th allocation fails, whether the package or the host asks for it.
TEST(AllocationFaults, TheKthAllocationReturnsNull) {
  ombrix::Host &host = host_with_packages();
  host.reset();
  host.add_module_directory(POOL_PROBE_DIR);
  host.register_function("LongResult", "pool_probe", "LongResult");
  // Each call below asks for one allocation, for a result of 1000 bytes that the host's own buffer
  // cannot hold. So the first call makes allocation 1, the second makes allocation 2 and fails,
  // and the third makes allocation 3.
  host.set_fault_plan(ombrix::parse_fault_plan("alloc=2"));
  ombrix::VariablePool pool;
  const std::vector<Argument> long_result{"1000"};
  const ombrix::CallResult first = host.call(pool, "LongResult", long_result);
  const ombrix::CallResult second = host.call(pool, "LongResult", long_result);
  const ombrix::CallResult third = host.call(pool, "LongResult", long_result);
  EXPECT_EQ(first.value->size(), 1000u);
  EXPECT_EQ(second.return_code, 1u) << "the package's allocation failed";
  EXPECT_FALSE(second.value.has_value());
  EXPECT_EQ(third.value->size(), 1000u);
  // Allocation 4, made by the test itself: the plan named one allocation, and those after it
  // succeed again.
  void *fourth = RexxAllocateMemory(1);
  EXPECT_NE(fourth, nullptr);
  EXPECT_EQ(RexxFreeMemory(fourth), 0u);
  host.reset();
}

// What a child process that calls a function of the faulty package shows: how it ended, and
// its standard error.
struct ChildEnd {
  // Exactly one of exit_code and signal is filled in after the child has ended; the other keeps
  // its initial value, which is how the cases tell an exit from a signal.
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string error;
};

// Runs body in a forked copy of the test process and collects its standard error through a pipe.
// What body changes in the host stays in the child. A failed expectation in there would be lost
// with the child too, so body has to report by writing to standard error.
ChildEnd in_child(const std::function<void()> &body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  // Text still in the buffers at the fork would be copied into the child. The child flushes
  // standard error, so such a copy would end up in the text collected here.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(pipe_ends[0]);
    // From here on both the host's reports and the child's own prints go into the pipe.
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[1]);
    body();
    std::fflush(stderr);
    // Ends the child without returning to the test runner, which would go on running tests in the
    // copy, and without the parent's exit handlers. _exit does not flush, hence the flush before
    // it.
    _exit(0);
  }
  // The parent must give up its writing end, or the loop below would wait for an end of file that
  // cannot come while that end is open.
  close(pipe_ends[1]);
  ChildEnd end;
  char chunk[4096];
  // Read to the end before waiting for the child: a child that writes more than the pipe holds
  // would block, and a parent already in waitpid would then wait for it without end.
  for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
    end.error.append(chunk, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

struct PackageFaultCase {
  const char *label;
  const char *function;
  std::vector<Argument> arguments;
  // Three endings occur: caught_exit when the host stops a bad write, 0 when the call returned and
  // its fault was printed, and -1 together with a signal when the host leaves the fault alone.
  int exit_code;  // -1: ended by signal
  int signal;
  std::string error;
};

// No reset is needed around these tests, as the host is changed in the child only.
class PackageFaults : public ::testing::TestWithParam<PackageFaultCase> {};

// A write where it must not ends the process with the host's exit code and a report; any
// other misdeed ends the call with the package's fault in CallResult, which the child shows.
constexpr int caught_exit = ombrix::package_fault_exit_code;

// A sanitizer's handler, which the host's gives a fault back to, ends the process with its
// own report and code instead of the signal.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizer_handles_faults = true;
#elif defined(__has_feature)
// Kept in a branch of its own because a compiler without __has_feature could not even parse this
// expression; the branch above is for compilers that define a macro per sanitizer.
constexpr bool sanitizer_handles_faults =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool sanitizer_handles_faults = false;
#endif

// Runs one function of the faulty package in a child and compares how the child ended and all it
// wrote. After a bad write the process ends inside the call, so the text is the host's report
// alone; otherwise it is the fault from CallResult and a newline.
TEST_P(PackageFaults, AreReportedByName) {
  const PackageFaultCase &c = GetParam();
  const ChildEnd end = in_child([&c] {
    ombrix::Host &host = host_with_packages();
    host.reset();
    host.add_module_directory(FAULTY_PROBE_DIR);
    host.register_function(c.function, "faulty_probe", c.function);
    ombrix::VariablePool pool;
    const ombrix::CallResult result = host.call(pool, c.function, c.arguments);
    std::fprintf(stderr, "%s\n", result.fault.c_str());
  });
  // Code and text are the sanitizer's own here and cannot be compared exactly. What must hold is
  // that the child failed, and that it was not the host that claimed the fault.
  if (c.signal != 0 && sanitizer_handles_faults) {
    EXPECT_NE(end.exit_code, 0);
    EXPECT_NE(end.exit_code, caught_exit);
    EXPECT_FALSE(end.error.starts_with("ombrix:")) << end.error;
    return;
  }
  EXPECT_EQ(end.exit_code, c.exit_code);
  EXPECT_EQ(end.signal, c.signal);
  EXPECT_EQ(end.error, c.error);
}

// What the host itself writes before it ends the process, recognised by the "ombrix: " in front.
std::string caught(const char *function, const char *what) {
  return std::string("ombrix: package faulty_probe, function ") + function + ": " + what + "\n";
}

// What CallResult carries when the call has returned: the same form without the prefix. The
// newline is the one the child prints after it.
std::string fault(const char *function, const char *what) {
  return std::string("package faulty_probe, function ") + function + ": " + what + "\n";
}

// The limits are tried closely: one byte past the 256-byte buffer, a 301-byte result in a 300-byte
// block, and a write to the NUL after "abc", which counts as part of argument 1. LeakOne gives
// back one of its two allocations, and only the other, of 10 bytes, is reported. WriteNowhere hits
// no memory the host guards, so SIGSEGV ends the child and the text is empty.
INSTANTIATE_TEST_SUITE_P(
    FaultyPackage, PackageFaults,
    ::testing::Values(
        PackageFaultCase{
            "result buffer overrun by one byte",
            "OverrunByOne",
            {},
            caught_exit,
            0,
            caught("OverrunByOne", "wrote past the end of its 256-byte result buffer")},
        PackageFaultCase{
            "result buffer overrun by 300 bytes",
            "OverrunBy300",
            {},
            caught_exit,
            0,
            caught("OverrunBy300", "wrote past the end of its 256-byte result buffer")},
        PackageFaultCase{"a write into an argument",
                         "WriteArgument",
                         {"a", "bc"},
                         caught_exit,
                         0,
                         caught("WriteArgument", "wrote into its argument 2")},
        PackageFaultCase{"a write into an argument's NUL",
                         "WriteNul",
                         {"abc", std::nullopt, ""},
                         caught_exit,
                         0,
                         caught("WriteNul", "wrote into its argument 1")},
        PackageFaultCase{"a write into the invoked name",
                         "WriteName",
                         {},
                         caught_exit,
                         0,
                         caught("WriteName", "wrote into the name it was called by")},
        PackageFaultCase{"a fault elsewhere is not swallowed", "WriteNowhere", {}, -1, SIGSEGV, ""},
        PackageFaultCase{"a leaked allocation",
                         "Leak",
                         {},
                         0,
                         0,
                         fault("Leak",
                               "did not give back 1 block (100 bytes) taken with "
                               "RexxAllocateMemory")},
        PackageFaultCase{"one of two allocations leaked",
                         "LeakOne",
                         {},
                         0,
                         0,
                         fault("LeakOne",
                               "did not give back 1 block (10 bytes) taken with "
                               "RexxAllocateMemory")},
        PackageFaultCase{"a foreign result pointer",
                         "ForeignResult",
                         {},
                         0,
                         0,
                         fault("ForeignResult",
                               "returned a result pointer that is neither its result buffer "
                               "nor memory from RexxAllocateMemory")},
        PackageFaultCase{
            "a result longer than the host's buffer",
            "LongInBuffer",
            {},
            0,
            0,
            fault("LongInBuffer", "returned a result of 300 bytes in its 256-byte result buffer")},
        PackageFaultCase{"a result longer than its block",
                         "LongInBlock",
                         {},
                         0,
                         0,
                         fault("LongInBlock",
                               "returned a result of 301 bytes in a 300-byte block from "
                               "RexxAllocateMemory")},
        PackageFaultCase{"a foreign pointer given back",
                         "FreeForeign",
                         {},
                         0,
                         0,
                         fault("FreeForeign",
                               "gave RexxFreeMemory 1 pointer that RexxAllocateMemory did not "
                               "give")},
        PackageFaultCase{"a C++ throw of an int",
                         "ThrowInt",
                         {},
                         0,
                         0,
                         fault("ThrowInt", "threw an exception that is not a std::exception")},
        PackageFaultCase{"a C++ throw of a std::exception",
                         "ThrowError",
                         {},
                         0,
                         0,
                         fault("ThrowError", "threw an exception: broken")}),
    LabelName());

// The checks off, the host neither copies the arguments nor guards the result buffer; a
// package's memory is still the host's to know.
TEST(UncheckedCalls, StillReportWhatTheHostCanSee) {
  const ChildEnd end = in_child([] {
    ombrix::Host &host = host_with_packages();
    host.reset();
    // Set in the child, so the tests after this one still run with the checks on.
    host.set_checked_calls(false);
    host.add_module_directory(FAULTY_PROBE_DIR);
    ombrix::VariablePool pool;
    // One child can run all three because none of them ends the process: each call returns with
    // its fault. The write faults are not tried, since without guarded copies the host has nothing
    // to notice them by.
    for (const char *function : {"Leak", "ForeignResult", "ThrowInt"}) {
      host.register_function(function, "faulty_probe", function);
      std::fprintf(stderr, "%s\n", host.call(pool, function, {}).fault.c_str());
    }
  });
  EXPECT_EQ(end.exit_code, 0);
  // Three lines in the order of the calls, each naming its own function: the block that Leak kept
  // is not reported again by the calls after it.
  EXPECT_EQ(end.error,
            fault("Leak", "did not give back 1 block (100 bytes) taken with RexxAllocateMemory") +
                fault("ForeignResult",
                      "returned a result pointer that is neither its result buffer nor memory "
                      "from RexxAllocateMemory") +
                fault("ThrowInt", "threw an exception that is not a std::exception"));
}

}  // namespace
}  // namespace qalpik_test
