// The store of compound variables: tails that look like numbers and are not, indices far
// beyond the others, drops and stem assignment, compounds a procedure exposes, the NEXTV walk,
// and places that must not move, checked on Variables itself against a plain model, and
// through programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rexx/variables.hpp"
#include "support/rexx_cases.hpp"

namespace qalpik_test {
namespace {

using ombrix::rexx::Compounds;
using ombrix::rexx::entry_overhead;
using ombrix::rexx::Stem;
using ombrix::rexx::Variable;
using ombrix::rexx::Variables;
using qalpik_test::PrintTo;

// A compound set as the interpreter sets one: its place, then its value.
Variable &set(Variables &variables, std::string_view stem, std::string_view tail,
              std::string value) {
  Stem &own = variables.stem_place(stem);
  Variable &place = variables.compound_place(own, stem, tail);
  EXPECT_TRUE(variables.assign(place, stem, std::move(value)).has_value());
  return place;
}

std::optional<std::string> text(const std::string *value) {
  return value == nullptr ? std::nullopt : std::optional(*value);
}

std::optional<std::string> value_of(Variables &variables, std::string_view stem,
                                    std::string_view tail) {
  Stem *own = variables.stem_of_compound(stem);
  if (own == nullptr) return std::nullopt;
  return text(variables.compound_value(*own, stem, tail));
}

Variable *place_of(Variables &variables, std::string_view stem, std::string_view tail) {
  Stem *own = variables.find_stem(stem);
  return own == nullptr ? nullptr : variables.find_compound(*own, stem, tail);
}

// The whole NEXTV walk, from its start, sorted.
std::vector<std::pair<std::string, std::string>> walked(Variables &variables) {
  variables.restart_walk();
  std::vector<std::pair<std::string, std::string>> seen;
  std::string name;
  std::string value;
  while (variables.next_in_walk(name, value)) seen.emplace_back(name, value);
  std::sort(seen.begin(), seen.end());
  return seen;
}

// What an entry costs against the limit on bytes: its name and the overhead.
std::uint64_t entry(std::string_view stem, std::string_view tail) {
  return stem.size() + tail.size() + entry_overhead;
}

// ---- which tails are numbers ---------------------------------------------------------------

struct IndexCase {
  const char *label;
  std::string tail;
  std::optional<std::uint64_t> index;  // none: found by its text
};

class PlainIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(PlainIndex, OnlyAWholeNumberWrittenPlainlyIsAnIndex) {
  EXPECT_EQ(Compounds::plain_index(GetParam().tail), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, PlainIndex,
    ::testing::Values(
        IndexCase{"zero", "0", 0}, IndexCase{"a digit", "7", 7},
        IndexCase{"six digits", "100000", 100000},
        IndexCase{"nineteen digits", "9999999999999999999", 9999999999999999999u},
        IndexCase{"a leading zero", "07", std::nullopt}, IndexCase{"two zeros", "00", std::nullopt},
        IndexCase{"a plus sign", "+7", std::nullopt}, IndexCase{"a minus sign", "-1", std::nullopt},
        IndexCase{"a decimal point", "7.0", std::nullopt},
        IndexCase{"an exponent", "1E3", std::nullopt},
        IndexCase{"a leading blank", " 7", std::nullopt},
        IndexCase{"a trailing blank", "7 ", std::nullopt}, IndexCase{"empty", "", std::nullopt},
        // 2^64, and one that fits 64 bits, both too long to be read as one.
        IndexCase{"twenty digits", "18446744073709551616", std::nullopt},
        IndexCase{"twenty digits that fit", "10000000000000000000", std::nullopt},
        IndexCase{"a digit then a letter", "1A", std::nullopt},
        IndexCase{"a byte past 9", "1:", std::nullopt},
        IndexCase{"a byte before 0", "1/", std::nullopt}),
    LabelName{});

// ---- distinct tails ------------------------------------------------------------------------

// Tails that read as the same number are still different tails, each its own compound; an
// index finds the compound its digits name.
TEST(Compounds, TailsThatLookAlikeAreDistinct) {
  const std::vector<std::string> tails = {"7",
                                          "07",
                                          "+7",
                                          "7.0",
                                          "1E3",
                                          " 7",
                                          "7 ",
                                          "0",
                                          "00",
                                          "",
                                          "-1",
                                          "1000",
                                          "9999999999999999999",
                                          "18446744073709551615",
                                          "18446744073709551616",
                                          "123456789012345678901234567890",
                                          "a tail longer than fifteen bytes, on the heap"};
  Variables variables;
  std::map<std::string, Variable *> places;
  for (const std::string &tail : tails)
    places[tail] = &set(variables, "S.", tail, "<" + tail + ">");
  EXPECT_EQ(variables.count(), tails.size());
  std::uint64_t bytes = entry("S.", "");
  for (const std::string &tail : tails) bytes += entry("S.", tail) + tail.size() + 2;
  EXPECT_EQ(variables.bytes(), bytes);
  for (const std::string &tail : tails) {
    EXPECT_EQ(value_of(variables, "S.", tail), "<" + tail + ">") << '"' << tail << '"';
    EXPECT_EQ(place_of(variables, "S.", tail), places[tail]) << '"' << tail << '"';
  }
  Stem &stem = *variables.find_stem("S.");
  const std::vector<std::pair<std::uint64_t, std::string>> indices = {
      {7, "7"},
      {0, "0"},
      {1000, "1000"},
      {9999999999999999999u, "9999999999999999999"},
      {18446744073709551615u, "18446744073709551615"}};
  for (const auto &[index, tail] : indices) {
    EXPECT_EQ(variables.find_compound_index(stem, "S.", index), places[tail]) << tail;
    EXPECT_EQ(&variables.compound_place_index(stem, "S.", index), places[tail]) << tail;
  }
  EXPECT_EQ(variables.find_compound_index(stem, "S.", 1), nullptr);
  EXPECT_EQ(variables.compound_value_index(stem, "S.", 1), nullptr);
  EXPECT_EQ(text(variables.compound_value_index(stem, "S.", 1000)), "<1000>");
  EXPECT_EQ(variables.count(), tails.size());
  EXPECT_EQ(variables.bytes(), bytes);
}

// Far beyond the others, an index is found by its text; whichever way a compound was made,
// it is found both ways, and the numbers between are free.
TEST(Compounds, SparseIndicesAreFoundByNumberAndByText) {
  const std::vector<std::uint64_t> far = {
      5000000000u, 1000000000000000000u, 18446744073709551615u, 65, 64, 300};
  Variables variables;
  Stem &stem = variables.stem_place("S.");
  std::map<std::uint64_t, Variable *> places;
  for (std::size_t i = 0; i < far.size(); ++i) {
    Variable &place = i % 2 == 0 ? variables.compound_place_index(stem, "S.", far[i])
                                 : variables.compound_place(stem, "S.", std::to_string(far[i]));
    ASSERT_TRUE(variables.assign(place, "S.", std::to_string(far[i])));
    places[far[i]] = &place;
  }
  // The dense ones from 0, made after: none takes a far one's place.
  for (std::uint64_t i = 0; i < 1000; ++i) {
    if (!places.contains(i)) {
      ASSERT_TRUE(variables.assign(variables.compound_place_index(stem, "S.", i), "S.", "d"));
    }
  }
  for (const std::uint64_t index : far) {
    EXPECT_EQ(variables.find_compound_index(stem, "S.", index), places[index]) << index;
    EXPECT_EQ(variables.find_compound(stem, "S.", std::to_string(index)), places[index]) << index;
    EXPECT_EQ(text(variables.compound_value_index(stem, "S.", index)), std::to_string(index));
  }
  EXPECT_EQ(variables.find_compound_index(stem, "S.", 5000000001u), nullptr);
  EXPECT_EQ(variables.count(), 1000 + 3);
  ASSERT_TRUE(variables.drop_compound(stem, "S.", "5000000000"));
  EXPECT_EQ(variables.find_compound_index(stem, "S.", 5000000000u), nullptr);
  EXPECT_EQ(variables.count(), 1000 + 2);
}

// ---- drops and stem assignment ---------------------------------------------------------------

TEST(Compounds, ADroppedCompoundIsGoneAndCanBeSetAgain) {
  Variables variables;
  const std::uint64_t before = variables.bytes();
  for (const std::string tail : {"5", "K", "05"}) {
    set(variables, "S.", tail, "a");
    Stem &stem = *variables.find_stem("S.");
    ASSERT_TRUE(variables.drop_compound(stem, "S.", tail));
    EXPECT_EQ(value_of(variables, "S.", tail), std::nullopt) << tail;
    EXPECT_EQ(place_of(variables, "S.", tail), nullptr) << tail;
    EXPECT_EQ(variables.count(), 0u);
    EXPECT_EQ(variables.bytes(), before + entry("S.", ""));
    set(variables, "S.", tail, "b");
    EXPECT_EQ(value_of(variables, "S.", tail), "b") << tail;
    ASSERT_TRUE(variables.drop_compound(stem, "S.", tail));
  }
}

// After a stem assignment a dropped compound has no value, though its stem has one: its entry
// stays, counted; set again it has its own.
TEST(Compounds, ACompoundDroppedAfterItsStemIsAssignedHasNoValue) {
  Variables variables;
  set(variables, "S.", "1", "one");
  set(variables, "S.", "K", "kay");
  Stem &stem = *variables.find_stem("S.");
  ASSERT_TRUE(variables.assign_stem(stem, "S.", "x"));
  EXPECT_EQ(variables.count(), 0u);
  EXPECT_EQ(variables.bytes(), entry("S.", "") + 1);
  EXPECT_EQ(value_of(variables, "S.", "1"), "x");
  set(variables, "S.", "1", "one");
  for (const std::string tail : {"1", "2", "K", "L"}) {
    ASSERT_TRUE(variables.drop_compound(stem, "S.", tail));
  }
  EXPECT_EQ(value_of(variables, "S.", "1"), std::nullopt);
  EXPECT_EQ(value_of(variables, "S.", "2"), std::nullopt);
  EXPECT_EQ(value_of(variables, "S.", "K"), std::nullopt);
  EXPECT_EQ(value_of(variables, "S.", "3"), "x");
  EXPECT_EQ(variables.count(), 0u);
  EXPECT_EQ(variables.bytes(), entry("S.", "") + 1 + entry("S.", "1") + entry("S.", "2") +
                                   entry("S.", "K") + entry("S.", "L"));
  set(variables, "S.", "2", "two");
  EXPECT_EQ(value_of(variables, "S.", "2"), "two");
  const std::vector<std::pair<std::string, std::string>> walk = {{"S.2", "two"}};
  EXPECT_EQ(walked(variables), walk);
  // Dropping the stem takes every entry with it.
  variables.drop_stem(stem, "S.");
  EXPECT_EQ(variables.bytes(), entry("S.", ""));
  EXPECT_EQ(value_of(variables, "S.", "3"), std::nullopt);
}

// ---- exposed compounds -----------------------------------------------------------------------

// A procedure exposes compounds and their stem, then drops the stem: the exposed compounds
// keep their places, without values, and what the procedure then sets is the caller's.
TEST(Compounds, DroppingAStemKeepsTheCompoundsAProcedureExposes) {
  Variables variables;
  // Numbers dense and sparse, and names, so that exposed ones are in both parts.
  for (int i = 0; i < 3000; ++i) set(variables, "S.", std::to_string(i), "n");
  for (int i = 0; i < 3000; ++i) set(variables, "S.", "K" + std::to_string(i), "k");
  set(variables, "S.", "90000000", "far");
  const std::vector<std::string> exposed = {"7", "2999", "K5", "K2999", "90000000", "NEVER"};
  std::map<std::string, Variable *> places;
  for (const std::string &tail : exposed) {
    places[tail] = place_of(variables, "S.", tail);
  }
  ASSERT_EQ(places["NEVER"], nullptr);
  variables.push_scope();
  for (const std::string &tail : exposed) ASSERT_TRUE(variables.expose_compound("S.", tail));
  ASSERT_TRUE(variables.expose_stem("S."));
  // Made by the exposure, in the caller's stem.
  places["NEVER"] = place_of(variables, "S.", "NEVER");
  ASSERT_NE(places["NEVER"], nullptr);
  Stem &stem = *variables.find_stem("S.");
  variables.drop_stem(stem, "S.");
  EXPECT_EQ(variables.count(), 0u);
  // The caller's stem and the entries exposed in it; the procedure's names for them.
  std::uint64_t bytes = 2 * entry("S.", "");
  for (const std::string &tail : exposed) bytes += 2 * entry("S.", tail);
  EXPECT_EQ(variables.bytes(), bytes);
  for (const std::string &tail : exposed) {
    EXPECT_EQ(place_of(variables, "S.", tail), places[tail]) << tail;
    EXPECT_EQ(value_of(variables, "S.", tail), std::nullopt) << tail;
  }
  EXPECT_EQ(value_of(variables, "S.", "8"), std::nullopt);
  // New entries take the places the others left, and move none of the exposed ones.
  for (int i = 0; i < 5000; ++i) set(variables, "S.", "J" + std::to_string(i), "j");
  for (int i = 0; i < 3000; i += 2) set(variables, "S.", std::to_string(i), "m");
  set(variables, "S.", "7", "new");
  set(variables, "S.", "K5", "newer");
  for (const std::string &tail : exposed) {
    EXPECT_EQ(place_of(variables, "S.", tail), places[tail]) << tail;
  }
  variables.pop_scope();
  EXPECT_EQ(value_of(variables, "S.", "7"), "new");
  EXPECT_EQ(value_of(variables, "S.", "K5"), "newer");
  EXPECT_EQ(value_of(variables, "S.", "2999"), std::nullopt);
  EXPECT_EQ(value_of(variables, "S.", "K1"), std::nullopt);
  EXPECT_EQ(value_of(variables, "S.", "J4999"), "j");
  EXPECT_EQ(variables.count(), 5000u + 1500u + 2u);
  Stem &own = *variables.find_stem("S.");
  variables.drop_stem(own, "S.");
  EXPECT_EQ(variables.count(), 0u);
  EXPECT_EQ(variables.bytes(), entry("S.", ""));
}

// ---- the NEXTV walk ------------------------------------------------------------------------

TEST(Compounds, TheWalkVisitsEveryCompoundWithAValueOnce) {
  Variables variables;
  set(variables, "S.", "", "empty");
  for (const std::string tail : {"1", "2", "3", "4", "5", "07", "K", "7.0", "5000000000",
                                 "a tail longer than fifteen bytes"}) {
    set(variables, "S.", tail, "s" + std::string(tail));
  }
  set(variables, "T.", "X", "tx");
  set(variables, "T.", "1", "t1");
  ASSERT_TRUE(variables.assign(variables.simple_place("A"), "A", "a"));
  Stem &s = *variables.find_stem("S.");
  ASSERT_TRUE(variables.drop_compound(s, "S.", "3"));
  ASSERT_TRUE(variables.drop_compound(s, "S.", "K"));
  ASSERT_TRUE(variables.drop_compound(s, "S.", "never set"));
  // An entry without a value is not walked.
  variables.compound_place(s, "S.", "9");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"A", "a"},
      {"S.", "empty"},
      {"S.07", "s07"},
      {"S.1", "s1"},
      {"S.2", "s2"},
      {"S.4", "s4"},
      {"S.5", "s5"},
      {"S.5000000000", "s5000000000"},
      {"S.7.0", "s7.0"},
      {"S.a tail longer than fifteen bytes", "sa tail longer than fifteen bytes"},
      {"T.1", "t1"},
      {"T.X", "tx"}};
  EXPECT_EQ(walked(variables), expected);
  // A drop starts the walk again: the whole of what is left, from the start.
  variables.restart_walk();
  std::string name;
  std::string value;
  ASSERT_TRUE(variables.next_in_walk(name, value));
  ASSERT_TRUE(variables.next_in_walk(name, value));
  ASSERT_TRUE(variables.drop_compound(s, "S.", "5"));
  std::vector<std::pair<std::string, std::string>> rest;
  while (variables.next_in_walk(name, value)) rest.emplace_back(name, value);
  std::sort(rest.begin(), rest.end());
  std::vector<std::pair<std::string, std::string>> left = expected;
  std::erase(left, std::pair<std::string, std::string>{"S.5", "s5"});
  EXPECT_EQ(rest, left);
  // After a stem assignment only the compounds set since are walked.
  ASSERT_TRUE(variables.assign_stem(s, "S.", "all"));
  set(variables, "S.", "2", "again");
  const std::vector<std::pair<std::string, std::string>> after = {
      {"A", "a"}, {"S.2", "again"}, {"T.1", "t1"}, {"T.X", "tx"}};
  EXPECT_EQ(walked(variables), after);
}

// A value is written into the variable's own buffer: a part of the variable's own value at
// any place and of any length (the copies overlap), and other values shorter, as long and
// longer than the buffer holds.
TEST(Assignment, AnyPartOfTheOwnValueOrAnotherTextIsCopiedWhole) {
  const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string original = digits.substr(0, length);
    for (std::size_t start = 0; start <= length; ++start) {
      for (std::size_t count = 0; start + count <= length; ++count) {
        Variables variables;
        Variable variable;
        ASSERT_TRUE(variables.assign_text(variable, original));
        ASSERT_TRUE(
            variables.assign_text(variable, std::string_view(variable.value).substr(start, count)));
        ASSERT_EQ(variable.value, original.substr(start, count)) << length << " " << start;
      }
    }
    for (std::size_t other = 0; other <= 40; ++other) {
      Variables variables;
      Variable variable;
      ASSERT_TRUE(variables.assign_text(variable, original));
      const std::string text(other, 'x');
      ASSERT_TRUE(variables.assign_text(variable, text));
      ASSERT_EQ(variable.value, text) << length << " " << other;
    }
  }
}

// ---- against a model -------------------------------------------------------------------------

// Random sets, drops, reads, stem drops and assignments over tails of every kind, each
// checked against a plain map: values, places that must not move, the counts against the
// limits, and the walk. Many tails make the store grow and shrink; a few keep it small, where
// a dropped stem keeps its parts.
struct RandomCase {
  const char *label;
  std::vector<std::string> tails;
  int steps;
  int stem_ops_per_thousand;  // drops and assignments of the stem itself
};

std::vector<std::string> many_tails() {
  std::vector<std::string> tails;
  tails.reserve(900);
  for (int i = 0; i < 400; ++i) tails.push_back(std::to_string(i));
  for (int i = 0; i < 100; ++i) tails.push_back("0" + std::to_string(i));
  for (int i = 0; i < 300; ++i) tails.push_back("K" + std::to_string(i));
  for (int i = 0; i < 100; ++i) tails.push_back(std::to_string(i * 1000003 + 1000000000));
  for (int i = 0; i < 50; ++i) {
    tails.push_back("a longer tail, past fifteen bytes " + std::to_string(i));
  }
  tails.push_back("");
  return tails;
}

// Tails that end in digits are placed in runs: many families of them, whose runs fall on one
// another as the table fills, and their removal shifting others back.
std::vector<std::string> tail_families() {
  std::vector<std::string> tails;
  for (const char *prefix : {"k", "K", "k0", "line", "x.", "a b", ""}) {
    for (int i = 0; i < 150; ++i) tails.push_back(prefix + std::to_string(i * 7));
  }
  return tails;
}

class RandomOperations : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomOperations, AgreeWithAPlainMap) {
  const std::vector<std::string> &tails = GetParam().tails;
  const auto stem_ops = static_cast<unsigned long>(GetParam().stem_ops_per_thousand);
  Variables variables;
  std::mt19937 random(20240601);
  std::map<std::string, std::string> values;
  std::set<std::string> dropped;  // entries marked dropped after a stem assignment
  std::map<std::string, Variable *> places;
  std::optional<std::string> stem_value;
  const auto check = [&](const std::string &tail) {
    const std::optional<std::string> expected = values.contains(tail) ? std::optional(values[tail])
                                                : dropped.contains(tail) ? std::nullopt
                                                                         : stem_value;
    ASSERT_EQ(value_of(variables, "S.", tail), expected) << '"' << tail << '"';
    Variable *place = place_of(variables, "S.", tail);
    if (places.contains(tail)) {
      ASSERT_EQ(place, places[tail]) << '"' << tail << '"';
    }
    if (const auto index = Compounds::plain_index(tail)) {
      Stem &stem = variables.stem_place("S.");
      ASSERT_EQ(variables.find_compound_index(stem, "S.", *index), place) << tail;
    }
  };
  const auto check_counts = [&] {
    ASSERT_EQ(variables.count(), values.size());
    std::uint64_t bytes = entry("S.", "") + (stem_value ? stem_value->size() : 0);
    for (const auto &[tail, value] : values) bytes += entry("S.", tail) + value.size();
    for (const std::string &tail : dropped) bytes += entry("S.", tail);
    ASSERT_EQ(variables.bytes(), bytes);
  };
  for (int step = 0; step < GetParam().steps; ++step) {
    const std::string &tail = tails[random() % tails.size()];
    const auto what = random() % 1000;
    Stem &stem = variables.stem_place("S.");
    if (what < 500) {
      const std::string value = std::to_string(step);
      Variable &place = set(variables, "S.", tail, value);
      if (places.contains(tail)) {
        ASSERT_EQ(&place, places[tail]) << '"' << tail << '"';
      }
      places[tail] = &place;
      values[tail] = value;
      dropped.erase(tail);
    } else if (what < 900) {
      ASSERT_TRUE(variables.drop_compound(stem, "S.", tail));
      values.erase(tail);
      if (stem_value) {
        dropped.insert(tail);
        places[tail] = place_of(variables, "S.", tail);
      } else {
        places.erase(tail);
      }
    } else if (what < 1000 - stem_ops) {
      check(tail);
    } else if (what < 1000 - stem_ops / 2) {
      variables.drop_stem(stem, "S.");
      values.clear();
      dropped.clear();
      places.clear();
      stem_value.reset();
    } else {
      ASSERT_TRUE(variables.assign_stem(stem, "S.", "stem" + std::to_string(step)));
      values.clear();
      dropped.clear();
      places.clear();
      stem_value = "stem" + std::to_string(step);
    }
    if (step % 1000 == 0 || tails.size() < 10) {
      check_counts();
      for (const std::string &each : tails) check(each);
      std::vector<std::pair<std::string, std::string>> expected;
      expected.reserve(values.size());
      for (const auto &[each, value] : values) expected.emplace_back("S." + each, value);
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(walked(variables), expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Compounds, RandomOperations,
    ::testing::Values(RandomCase{"many tails of every kind", many_tails(), 60000, 4},
                      RandomCase{"families of tails that end in digits", tail_families(), 60000, 4},
                      RandomCase{"a few tails", {"1", "2", "3", "K", "", "07"}, 20000, 100}),
    LabelName{});

// Places made first keep their addresses while many more are made around them.
TEST(Compounds, PlacesDoNotMoveAsAStemGrows) {
  Variables variables;
  std::vector<std::pair<std::string, Variable *>> first;
  for (int i = 0; i < 50; ++i) {
    for (const std::string &tail : {std::to_string(i), "N" + std::to_string(i)}) {
      first.emplace_back(tail, &set(variables, "S.", tail, tail));
    }
  }
  for (int i = 50; i < 200000; ++i) {
    set(variables, "S.", std::to_string(i), "v");
    set(variables, "S.", "N" + std::to_string(i), "v");
  }
  for (const auto &[tail, place] : first) {
    EXPECT_EQ(place_of(variables, "S.", tail), place) << tail;
    EXPECT_EQ(place->value, tail);
  }
  EXPECT_EQ(variables.count(), 400000u);
}

// ---- through programs ----------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    CompoundTails, Construct,
    ::testing::Values(
        // 1E3 + 0 is 1000 at NUMERIC DIGITS 9, the tail of S.1000; 1E3 as written is another.
        ProgramCase{"tails that read as the same number are different compounds",
                    "s.7 = 'seven'; s.07 = 'oh seven'; s.7.0 = 'seven point oh'\n"
                    "s.1E3 = 'one e three'; s.1000 = 'thousand'; s.0 = 'zero'; s.00 = 'oh oh'\n"
                    "t = '+7'; s.t = 'plus seven'; t = ' 7'; s.t = 'blank seven'\n"
                    "t = '-1'; s.t = 'minus one'\n"
                    "say s.7 '|' s.07 '|' s.7.0 '|' s.1E3\n"
                    "t = '+7'; say s.t; t = ' 7'; say s.t; t = '-1'; say s.t; t = 7; say s.t\n"
                    "j = 1E3 + 0; say s.0 '|' s.00 '|' s.j\n",
                    "seven | oh seven | seven point oh | one e three\n"
                    "plus seven\nblank seven\nminus one\nseven\n"
                    "zero | oh oh | thousand\n"},
        ProgramCase{"numbers of 19, 20 and 30 digits are tails like any other",
                    "s.9999999999999999999 = 'nineteen'; s.18446744073709551616 = 'twenty'\n"
                    "s.123456789012345678901234567890 = 'thirty'\n"
                    "n = 9999999999999999999; m = 18446744073709551616\n"
                    "k = 123456789012345678901234567890\n"
                    "say s.n s.m s.k s.1844674407370955161\n",
                    "nineteen twenty thirty S.1844674407370955161\n"},
        ProgramCase{"an index far beyond the others is found, dropped and set again",
                    "s.4000000000 = 'far'\n"
                    "do i = 1 to 3; s.i = i; end\n"
                    "say s.4000000000 s.3\n"
                    "i = 4000000000; say s.i\n"
                    "drop s.4000000000; say s.i\n"
                    "s.i = 'back'; say s.4000000000\n",
                    "far 3\nfar\nS.4000000000\nback\n"},
        ProgramCase{"a dropped compound is unset, then set again",
                    "s.5 = 'a'; drop s.5; say s.5; s.5 = 'b'; say s.5\n"
                    "k = 'K'; s.k = 'c'; drop s.k; say s.k; s.k = 'd'; say s.k\n",
                    "S.5\nb\nS.K\nd\n"},
        ProgramCase{"after a stem assignment a dropped compound is unset, the others the stem's",
                    "s. = 'x'; s.1 = 'one'\n"
                    "drop s.1 s.2\n"
                    "say s.1 s.2 s.3\n"
                    "s.2 = 'two'\n"
                    "say s.1 s.2 s.3\n",
                    "S.1 S.2 x\nS.1 two x\n"},
        ProgramCase{"a procedure that drops the stem it exposes keeps the compounds it exposes",
                    "s.1 = 'a'; s.2 = 'b'; s.1a = 'c'\n"
                    "call sub\n"
                    "say s.1 s.2 s.1a s.3\n"
                    "drop s.; say s.1 s.2\n"
                    "exit\n"
                    "sub: procedure expose s.1 s.1a s.\n"
                    "  drop s.\n"
                    "  say s.1 s.2 s.1a\n"
                    "  s.1 = 'new'; s.2 = 'bee'; s.1a = 'newer'\n"
                    "  return\n",
                    "S.1 S.2 S.1A\nnew bee newer S.3\nS.1 S.2\n"}),
    LabelName{});

}  // namespace
}  // namespace qalpik_test
