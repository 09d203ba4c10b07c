// The stream built-in functions called through their rows as the interpreter calls them:
// lines and characters written and read back, positions, counts, STREAM's commands, states
// and descriptions, NOTREADY and what a function then returns, every argument error with its
// message, the limits, and the named-files policy. Each test works in a temporary directory
// of its own; the default streams are tested in a child process whose standard input, output
// and error are files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "rexx/builtins.hpp"
#include "rexx/error.hpp"
#include "rexx/streams.hpp"
#include "support/case_names.hpp"
#include "support/fake_context.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;
namespace rexx = ombrix::rexx;
namespace fs = std::filesystem;

using Arguments = std::vector<std::optional<std::string>>;
// Stands for an argument left out between commas, which is not the same as an empty string: {"F",
// omitted, "2"} leaves out the second argument, while {"F", ""} passes a null one.
const auto omitted = std::nullopt;

// A name without a row throws std::logic_error, so a misspelt function name in a test cannot be
// taken for a Rexx error that the function raised.
const rexx::BuiltinRow &row_of(std::string_view name) {
  const auto rows = rexx::stream_builtins();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [name](const rexx::BuiltinRow &r) { return r.name == name; });
  if (row == rows.end()) throw std::logic_error("no row for " + std::string(name));
  return *row;
}

// Calls a function as the interpreter does: the arguments up to the last one present.
std::string call(FakeContext &context, std::string_view name, const Arguments &arguments) {
  std::vector<rexx::ArgumentView> views;
  for (const auto &argument : arguments) {
    // An omitted argument keeps its place as an empty view. {omitted, "S"} thus gives two views,
    // and STREAM reports argument 1 as missing (40.5) rather than too few arguments (40.3), which
    // is what an empty list gets.
    views.push_back(argument ? rexx::ArgumentView(*argument) : rexx::ArgumentView());
  }
  while (!views.empty() && !views.back()) views.pop_back();
  // Trailing empty views are gone by now, so the number of views is the argument count that the
  // function's minimum and maximum are checked against.
  rexx::BuiltinCall builtin_call(name, views, context);
  return rexx::call_builtin(row_of(name), builtin_call);
}

// A file that cannot be opened reads as the empty string, so a comparison with "" does not tell an
// empty file from a missing one. Binary mode keeps the bytes as they are on disk.
std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is closed on return, so the text is in the file
// before the functions under test open it.
void write_file(const fs::path &path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A directory of its own for each test, removed after it.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp writes the generated name over the X's, so the pattern has to be a string that can
    // be changed.
    std::string pattern = (fs::temp_directory_path() / "streams_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    // The system's temporary directory may itself be reached through a symbolic link. Resolving it
    // here lets the QUALIFY and QUERY EXISTS tests compare with paths built from path().
    path_ = fs::canonical(pattern);
  }
  // The error_code form of remove_all keeps the destructor from throwing. The tests declare the
  // Script before the FakeContext and the WorkingDirectory, so files are closed and the old
  // working directory is restored before the removal.
  ~TemporaryDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the directory a second time, perhaps while the first object was still
  // using it.
  TemporaryDirectory(const TemporaryDirectory &) = delete;
  TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

  const fs::path &path() const { return path_; }

 private:
  fs::path path_;
};

// In a script, these first arguments stand for names in the test's directory: F a file, G a second
// file, M a file in a directory that does not exist, D the directory itself (and D/... a name
// in it).
class Script {
 public:
  std::string name(std::string_view placeholder) const {
    if (placeholder == "F") return (directory.path() / "f").string();
    if (placeholder == "G") return (directory.path() / "g").string();
    if (placeholder == "M") return (directory.path() / "missing" / "m").string();
    if (placeholder == "D") return directory.path().string();
    if (placeholder.starts_with("D/")) {
      // The text after the D is appended as it stands, so "D//f" and "D/./f" keep their odd
      // spelling and can test that the streams find the same file behind them.
      return directory.path().string() + std::string(placeholder.substr(1));
    }
    // Names such as STDIN, /dev/null or the empty string reach the function unchanged.
    return std::string(placeholder);
  }

  // The arguments with the first, the stream's name, in the directory.
  Arguments named(Arguments arguments) const {
    // An empty list or an omitted first argument stays so, and later arguments are not translated:
    // "F" as data to write would stay F.
    if (!arguments.empty() && arguments[0]) arguments[0] = name(*arguments[0]);
    return arguments;
  }

  TemporaryDirectory directory;
};

// A step of a script: a call and its result, with the description of the NOTREADY it raises
// (none when empty). The function "=F" instead compares F's contents on disk with `result`.
struct Step {
  const char *function;
  Arguments arguments;
  std::string result;
  // Compared with the whole description of the one condition the call raises. Left empty, it
  // requires that the call raise none, so a NOTREADY that a step does not name fails the test.
  std::string notready = {};
};

struct ScriptCase {
  const char *label;
  std::optional<std::string> initial;  // F's contents before the script; none: no F
  std::vector<Step> steps;
  std::optional<std::string> final_contents = {};  // F's contents after, once it is closed
};

// Runs the steps in order against one context, so a step sees the positions and states that
// earlier ones left. An unexpected Rexx error or a missing condition ends the script, as the later
// steps would then start from another state than they assume; a wrong result alone is reported and
// the script goes on.
void run_steps(Script &script, FakeContext &context, const std::vector<Step> &steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step &step = steps[i];
    // Adds the step's number, counted from 1, and its function to a failure message, since the
    // steps of a case share the same source lines here.
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.function);
    if (std::string_view(step.function) == "=F") {
      // Read from disk while the context is still alive, which shows what a close, a flush or a
      // REPLACE has already done to the file.
      EXPECT_EQ(read_file(script.name("F")), step.result);
      continue;
    }
    const Arguments arguments = script.named(step.arguments);
    // The count before the call, because notready gathers the conditions of the whole script; the
    // checks below look at what this call added.
    const std::size_t raised = context.notready.size();
    try {
      EXPECT_EQ(call(context, step.function, arguments), step.result);
    } catch (const rexx::RexxError &error) {
      ADD_FAILURE() << "Error " << error.number() << ": " << error.message();
      return;
    }
    if (step.notready.empty()) {
      EXPECT_EQ(context.notready.size(), raised);
    } else {
      // ASSERT rather than EXPECT: with no new condition, back() would be an old one or, on an
      // empty list, undefined. It returns from run_steps only, so the test body goes on.
      ASSERT_EQ(context.notready.size(), raised + 1);
      // The condition carries the stream's name as the call gave it, after the placeholder is
      // replaced, and the empty string when the name was omitted.
      EXPECT_EQ(context.notready.back().first, arguments.empty() ? "" : arguments[0].value_or(""));
      EXPECT_EQ(context.notready.back().second, step.notready);
    }
  }
}

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, GiveTheStandardResults) {
  Script script;
  const ScriptCase &row = GetParam();
  // F is created wherever the case gives contents, even empty ones, so a case without them starts
  // with a file that does not exist yet.
  if (row.initial) write_file(script.name("F"), *row.initial);
  {
    // The inner block ends the context, and with it the streams, before the contents are compared;
    // data still held for writing has then reached the file.
    FakeContext context;
    run_steps(script, context, row.steps);
  }
  if (row.final_contents) {
    EXPECT_EQ(read_file(script.name("F")), *row.final_contents);
  }
}

// Both the answer of STREAM D at the end of the data and the description of the condition that
// reading past it raises.
const std::string eof = "NOTREADY:EOF";
// The number is the system's errno, here 2 for ENOENT, followed by its Linux message text. The
// descriptions with 21 and 28 below have the same form.
const std::string no_file = "ERROR:2 No such file or directory";
const std::string three_lines = "one\ntwo\nthree\n";

// LINEOUT answers the number of lines it could not write, so 0 is success. Reading has its own
// position: after two LINEOUTs the first LINEIN still gives line one. A last line without a line
// end is returned without a condition, and the next LINEIN raises it. A carriage return before the
// line end survives as part of the line. LINEOUT with just a name closes the stream: its state is
// UNKNOWN again and LINEIN begins at the first line. For a stream not open it does not create the
// file.
INSTANTIATE_TEST_SUITE_P(
    Lines, Scripts,
    ::testing::Values(
        ScriptCase{"lines written are read back",
                   std::nullopt,
                   {{"LINEOUT", {"F", "one"}, "0"},
                    {"LINEOUT", {"F", "two"}, "0"},
                    {"LINEIN", {"F"}, "one"},
                    {"LINEIN", {"F"}, "two"},
                    {"LINEIN", {"F"}, "", eof}},
                   "one\ntwo\n"},
        ScriptCase{"an empty line is a line",
                   std::nullopt,
                   {{"LINEOUT", {"F", ""}, "0"}, {"LINEIN", {"F"}, ""}, {"LINEIN", {"F"}, "", eof}},
                   "\n"},
        ScriptCase{"every character but the line end survives a line",
                   std::nullopt,
                   {{"LINEOUT", {"F", std::string("a\tb\x01\xff\r", 6)}, "0"},
                    {"LINEIN", {"F"}, std::string("a\tb\x01\xff\r", 6)}}},
        ScriptCase{"the end of the data ends a last line",
                   "a\nb",
                   {{"LINEIN", {"F"}, "a"}, {"LINEIN", {"F"}, "b"}, {"LINEIN", {"F"}, "", eof}}},
        ScriptCase{"LINEOUT writes after the existing data",
                   "old\n",
                   {{"LINEOUT", {"F", "new"}, "0"}, {"LINEIN", {"F"}, "old"}},
                   "old\nnew\n"},
        ScriptCase{"LINEOUT(name) closes, and reading starts again at the first line",
                   std::nullopt,
                   {{"LINEOUT", {"F", "x"}, "0"},
                    {"LINEIN", {"F"}, "x"},
                    {"LINEOUT", {"F"}, "0"},
                    {"=F", {}, "x\n"},
                    {"STREAM", {"F"}, "UNKNOWN"},
                    {"STREAM", {"F", "D"}, "UNKNOWN:"},
                    {"LINEIN", {"F"}, "x"},
                    {"LINEOUT", {"F", "y"}, "0"}},
                   "x\ny\n"},
        ScriptCase{"LINEOUT(name) of a stream not open",
                   std::nullopt,
                   {{"LINEOUT", {"F"}, "0"}, {"STREAM", {"F", "C", "QUERY EXISTS"}, ""}}},
        ScriptCase{"LINEIN of no line only opens the stream",
                   three_lines,
                   {{"LINEIN", {"F", omitted, "0"}, ""},
                    {"STREAM", {"F"}, "READY"},
                    {"LINEIN", {"F"}, "one"}}}),
    LabelName());

// CHARIN that finds fewer characters than asked returns those and raises NOTREADY: with x and y
// read from xyz, a request for 2 gives z. A count of 0 reads nothing but still moves: CHARIN at 3
// for 0 makes z the next character. CHAROUT with an empty string creates the file, while CHAROUT
// with no string closes the stream. In the last case d is appended to abc while the reading
// position stays at 2, so b and then cd are read.
INSTANTIATE_TEST_SUITE_P(
    Characters, Scripts,
    ::testing::Values(ScriptCase{"CHARIN reads what CHAROUT wrote, in other pieces",
                                 std::nullopt,
                                 {{"CHAROUT", {"F", "abc"}, "0"},
                                  {"CHAROUT", {"F", "de"}, "0"},
                                  {"CHARIN", {"F", "1", "5"}, "abcde"},
                                  {"CHARIN", {"F"}, "", eof}},
                                 "abcde"},
                      ScriptCase{"CHARIN reads one character unless told",
                                 "xyz",
                                 {{"CHARIN", {"F"}, "x"},
                                  {"CHARIN", {"F"}, "y"},
                                  {"CHARIN", {"F", omitted, "2"}, "z", eof}}},
                      ScriptCase{"CHARIN of no characters reads nothing",
                                 "xyz",
                                 {{"CHARIN", {"F", omitted, "0"}, ""},
                                  {"CHARIN", {"F"}, "x"},
                                  {"CHARIN", {"F", "3", "0"}, ""},
                                  {"CHARIN", {"F"}, "z"}}},
                      ScriptCase{
                          "line ends are characters to CHARIN",
                          "a\nb\n",
                          {{"CHARIN", {"F", omitted, "4"}, "a\nb\n"}, {"CHARS", {"F"}, "0"}}},
                      ScriptCase{"CHAROUT of the null string creates the file and writes nothing",
                                 std::nullopt,
                                 {{"CHAROUT", {"F", ""}, "0"}, {"CHARS", {"F"}, "0"}},
                                 ""},
                      ScriptCase{"CHAROUT(name) closes; writing goes on after the data",
                                 std::nullopt,
                                 {{"CHAROUT", {"F", "ab"}, "0"},
                                  {"CHAROUT", {"F"}, "0"},
                                  {"=F", {}, "ab"},
                                  {"CHAROUT", {"F", "cd"}, "0"}},
                                 "abcd"},
                      ScriptCase{"reading and writing positions are apart",
                                 "abc",
                                 {{"CHARIN", {"F"}, "a"},
                                  {"CHAROUT", {"F", "d"}, "0"},
                                  {"CHARIN", {"F"}, "b"},
                                  {"CHARIN", {"F", omitted, "2"}, "cd"},
                                  {"CHARS", {"F"}, "0"}},
                                 "abcd"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Positions, Scripts,
    ::testing::Values(
        ScriptCase{"LINEIN at a line",
                   three_lines,
                   {{"LINEIN", {"F", "2"}, "two"},
                    {"LINEIN", {"F"}, "three"},
                    {"LINEIN", {"F", "1"}, "one"},
                    {"LINEIN", {"F", "3", "0"}, ""},
                    {"LINEIN", {"F"}, "three"},
                    {"LINEIN", {"F", "1"}, "one"}}},
        ScriptCase{"CHARIN at a character",
                   three_lines,
                   {{"CHARIN", {"F", "5", "3"}, "two"},
                    {"CHARIN", {"F"}, "\n"},
                    {"CHARIN", {"F", "1"}, "o"},
                    {"LINEIN", {"F"}, "ne"},
                    {"CHARIN", {"F", "14"}, "\n"}}},
        ScriptCase{"lines are found after positioning by characters",
                   three_lines,
                   {{"CHARIN", {"F", "6"}, "w"},
                    {"LINEIN", {"F"}, "o"},
                    {"LINEIN", {"F"}, "three"},
                    {"CHARIN", {"F", "10", "0"}, ""},
                    {"LINEIN", {"F", "3"}, "three"},
                    {"LINEIN", {"F", "2"}, "two"}}},
        ScriptCase{"LINEOUT at a line overwrites what is there",
                   three_lines,
                   {{"LINEOUT", {"F", "TWO", "2"}, "0"}, {"LINEOUT", {"F", "four"}, "0"}},
                   "one\nTWO\nfour\n\n"},
        ScriptCase{"LINEOUT at the line after the last appends",
                   three_lines,
                   {{"LINEOUT", {"F", "four", "4"}, "0"}},
                   "one\ntwo\nthree\nfour\n"},
        ScriptCase{"LINEOUT positioned without a string writes nothing",
                   "one\ntwo\n",
                   {{"LINEOUT", {"F", omitted, "2"}, "0"}, {"LINEOUT", {"F", "TWO"}, "0"}},
                   "one\nTWO\n"},
        ScriptCase{"CHAROUT at a character overwrites, and goes on from there",
                   "abcdef",
                   {{"CHAROUT", {"F", "XY", "2"}, "0"},
                    {"CHAROUT", {"F", "Z"}, "0"},
                    {"CHAROUT", {"F", "!", "7"}, "0"}},
                   "aXYZef!"},
        ScriptCase{"CHAROUT positioned without a string writes nothing",
                   "abcdef",
                   {{"CHAROUT", {"F", omitted, "3"}, "0"}, {"CHAROUT", {"F", "x"}, "0"}},
                   "abxdef"},
        ScriptCase{"what is written is read through the same stream",
                   "a\n",
                   {{"LINEIN", {"F"}, "a"},
                    {"LINEOUT", {"F", "b"}, "0"},
                    {"LINEIN", {"F"}, "b"},
                    {"LINEOUT", {"F", "A", "1"}, "0"},
                    {"LINEIN", {"F", "1"}, "A"}},
                   "A\nb\n"}),
    LabelName());

// CHARS counts what is left to read: 13 at first, and 9 once one and its line end are gone. LINES
// answers 1 while something is left and 0 after that, unless C asks for the count; options may be
// in lower case. A last line without a line end counts, so a, two empty lines and b make 4, and
// from character 5 on there is 1. The last case finds text just written without a close: a and its
// line end give 2 characters, and bc adds a second line.
INSTANTIATE_TEST_SUITE_P(Counts, Scripts,
                         ::testing::Values(ScriptCase{"CHARS and LINES as a file is read",
                                                      "one\ntwo\nthree",
                                                      {{"CHARS", {"F"}, "13"},
                                                       {"CHARS", {"F", "C"}, "13"},
                                                       {"LINES", {"F"}, "1"},
                                                       {"LINES", {"F", "C"}, "3"},
                                                       {"LINES", {"F", "n"}, "1"},
                                                       {"LINEIN", {"F"}, "one"},
                                                       {"CHARS", {"F"}, "9"},
                                                       {"LINES", {"F", "C"}, "2"},
                                                       {"LINEIN", {"F"}, "two"},
                                                       {"LINEIN", {"F"}, "three"},
                                                       {"CHARS", {"F"}, "0"},
                                                       {"LINES", {"F"}, "0"},
                                                       {"LINES", {"F", "C"}, "0"}}},
                                           ScriptCase{"an empty file",
                                                      "",
                                                      {{"CHARS", {"F"}, "0"},
                                                       {"LINES", {"F"}, "0"},
                                                       {"LINES", {"F", "C"}, "0"},
                                                       {"LINEIN", {"F"}, "", eof},
                                                       {"CHARIN", {"F"}, "", eof}}},
                                           ScriptCase{"empty lines count",
                                                      "a\n\n\nb",
                                                      {{"LINES", {"F", "C"}, "4"},
                                                       {"CHARIN", {"F", "5", "0"}, ""},
                                                       {"LINES", {"F", "C"}, "1"}}},
                                           ScriptCase{"what was written counts at once",
                                                      std::nullopt,
                                                      {{"LINEOUT", {"F", "a"}, "0"},
                                                       {"CHARS", {"F"}, "2"},
                                                       {"LINES", {"F", "C"}, "1"},
                                                       {"CHAROUT", {"F", "bc"}, "0"},
                                                       {"LINES", {"F", "C"}, "2"}}}),
                         LabelName());

INSTANTIATE_TEST_SUITE_P(
    States, Scripts,
    ::testing::Values(
        ScriptCase{"a file's states as it is read",
                   "x\n",
                   {{"STREAM", {"F"}, "UNKNOWN"},
                    {"STREAM", {"F", "D"}, "UNKNOWN:"},
                    {"CHARS", {"F"}, "2"},
                    {"STREAM", {"F"}, "READY"},
                    {"STREAM", {"F", "s"}, "READY"},
                    {"STREAM", {"F", "D"}, "READY:"},
                    {"LINEIN", {"F"}, "x"},
                    {"STREAM", {"F", "S"}, "NOTREADY"},
                    {"STREAM", {"F", "D"}, "NOTREADY:EOF"},
                    {"LINEIN", {"F"}, "", eof},
                    {"STREAM", {"F"}, "NOTREADY"},
                    {"LINEIN", {"F", "1", "0"}, ""},
                    {"STREAM", {"F"}, "READY"}}},
        ScriptCase{"a file that does not exist cannot be read",
                   std::nullopt,
                   {{"LINEIN", {"F"}, "", no_file},
                    {"STREAM", {"F"}, "ERROR"},
                    {"STREAM", {"F", "D"}, no_file},
                    {"CHARIN", {"F"}, "", no_file},
                    {"CHARIN", {"F", "1", "0"}, "", no_file},
                    {"CHARS", {"F"}, "0", no_file},
                    {"LINES", {"F"}, "0", no_file},
                    {"LINEIN", {"F", "1"}, "", no_file},
                    {"LINEOUT", {"F", "made"}, "0"},
                    {"STREAM", {"F"}, "READY"},
                    {"LINEIN", {"F"}, "made"}},
                   "made\n"},
        ScriptCase{"a file in a directory that does not exist cannot be written",
                   std::nullopt,
                   {{"LINEOUT", {"M", "x"}, "1", no_file},
                    {"STREAM", {"M"}, "ERROR"},
                    {"STREAM", {"M", "D"}, no_file},
                    {"LINEOUT", {"M", omitted, "1"}, "0", no_file},
                    {"CHAROUT", {"M", "abc"}, "3", no_file},
                    {"CHAROUT", {"M", ""}, "0", no_file},
                    {"CHAROUT", {"M", "abc", "1"}, "3", no_file}}},
        ScriptCase{"a directory is not a stream",
                   std::nullopt,
                   {{"LINEIN", {"D"}, "", "ERROR:21 Is a directory"},
                    {"LINEOUT", {"D", "x"}, "1", "ERROR:21 Is a directory"},
                    {"STREAM", {"D", "D"}, "ERROR:21 Is a directory"}}},
        ScriptCase{"the error state lasts until the next operation",
                   "a\n",
                   {{"STREAM", {"F", "C", "OPEN READ"}, "READY:"},
                    {"LINEOUT", {"F", "b"}, "1", "ERROR:opened for reading only"},
                    {"STREAM", {"F"}, "ERROR"},
                    {"STREAM", {"F", "D"}, "ERROR:opened for reading only"},
                    {"LINEIN", {"F"}, "a"},
                    {"STREAM", {"F"}, "NOTREADY"},
                    {"STREAM", {"F", "D"}, "NOTREADY:EOF"}},
                   "a\n"},
        ScriptCase{"a failed write is NOTREADY and ERROR",
                   std::nullopt,
                   {{"LINEOUT", {"/dev/full", "x"}, "1", "ERROR:28 No space left on device"},
                    {"STREAM", {"/dev/full"}, "ERROR"},
                    {"STREAM", {"/dev/full", "D"}, "ERROR:28 No space left on device"},
                    {"CHAROUT", {"/dev/full", "ab\n"}, "3", "ERROR:28 No space left on device"},
                    {"STREAM", {"/dev/full", "C", "QUERY STREAMTYPE"}, "TRANSIENT"}}}),
    LabelName());

// For SEEK, a plain number or = counts from the start, + and - from the current position, and <
// back from the place after the end: in three_lines, <6 gives 15 - 6 = 9, and after reading three,
// -10 gives 5. Without READ or WRITE both positions move, so after SEEK 5 CHARIN reads two and
// CHAROUT puts T at 5. The answer is the new position, in lines when LINE is given. A failed OPEN
// answers the description and raises it as well. QUERY POSITION is empty for a stream not open.
INSTANTIATE_TEST_SUITE_P(
    Commands, Scripts,
    ::testing::Values(ScriptCase{"OPEN READ reads and refuses writes",
                                 "a\n",
                                 {{"STREAM", {"F", "C", "OPEN READ"}, "READY:"},
                                  {"STREAM", {"F", "C", "QUERY STREAMTYPE"}, "PERSISTENT"},
                                  {"LINEIN", {"F"}, "a"},
                                  {"CHAROUT", {"F", "bc"}, "2", "ERROR:opened for reading only"}},
                                 "a\n"},
                      ScriptCase{"OPEN READ of a file that does not exist",
                                 std::nullopt,
                                 {{"STREAM", {"F", "C", "OPEN READ"}, no_file, no_file},
                                  {"STREAM", {"F"}, "ERROR"},
                                  {"STREAM", {"F", "C", "QUERY EXISTS"}, ""}}},
                      ScriptCase{"OPEN WRITE appends and refuses reads",
                                 "a\n",
                                 {{"STREAM", {"F", "C", "open write"}, "READY:"},
                                  {"LINEOUT", {"F", "b"}, "0"},
                                  {"STREAM", {"F"}, "READY"},
                                  {"LINEIN", {"F"}, "", "ERROR:opened for writing only"},
                                  {"CHARS", {"F"}, "0"},
                                  {"LINES", {"F"}, "0"}},
                                 "a\nb\n"},
                      ScriptCase{"OPEN WRITE APPEND is OPEN WRITE",
                                 "a\n",
                                 {{"STREAM", {"F", "C", "OPEN WRITE APPEND"}, "READY:"},
                                  {"LINEOUT", {"F", "b"}, "0"}},
                                 "a\nb\n"},
                      ScriptCase{"OPEN WRITE REPLACE empties the file",
                                 "old\n",
                                 {{"STREAM", {"F", "C", "OPEN WRITE REPLACE"}, "READY:"},
                                  {"=F", {}, ""},
                                  {"LINEOUT", {"F", "new"}, "0"}},
                                 "new\n"},
                      ScriptCase{"OPEN BOTH reads from the start and writes after the data",
                                 "a\n",
                                 {{"STREAM", {"F", "C", "OPEN BOTH"}, "READY:"},
                                  {"LINEOUT", {"F", "b"}, "0"},
                                  {"LINEIN", {"F"}, "a"},
                                  {"LINEIN", {"F"}, "b"}},
                                 "a\nb\n"},
                      ScriptCase{"OPEN BOTH REPLACE",
                                 "a\n",
                                 {{"STREAM", {"F", "C", "OPEN BOTH REPLACE"}, "READY:"},
                                  {"LINEOUT", {"F", "b"}, "0"},
                                  {"LINEIN", {"F"}, "b"}},
                                 "b\n"},
                      ScriptCase{
                          "OPEN creates a file",
                          std::nullopt,
                          {{"STREAM", {"F", "C", "OPEN"}, "READY:"}, {"STREAM", {"F"}, "NOTREADY"}},
                          ""},
                      ScriptCase{"OPEN again starts the positions again",
                                 "a\nb\n",
                                 {{"LINEIN", {"F"}, "a"},
                                  {"STREAM", {"F", "C", "OPEN READ"}, "READY:"},
                                  {"LINEIN", {"F"}, "a"}}},
                      ScriptCase{"CLOSE",
                                 std::nullopt,
                                 {{"LINEOUT", {"F", "x"}, "0"},
                                  {"STREAM", {"F", "C", "CLOSE"}, "READY:"},
                                  {"=F", {}, "x\n"},
                                  {"STREAM", {"F"}, "UNKNOWN"},
                                  {"STREAM", {"F", "C", "close"}, "READY:"}},
                                 "x\n"},
                      ScriptCase{"FLUSH",
                                 std::nullopt,
                                 {{"LINEOUT", {"F", "x"}, "0"},
                                  {"STREAM", {"F", "C", "FLUSH"}, "READY:"},
                                  {"=F", {}, "x\n"},
                                  {"STREAM", {"F"}, "READY"},
                                  {"STREAM", {"G", "C", "FLUSH"}, "READY:"}},
                                 "x\n"},
                      ScriptCase{"SEEK in characters",
                                 three_lines,
                                 {{"STREAM", {"F", "C", "SEEK 5"}, "5"},
                                  {"CHARIN", {"F", omitted, "3"}, "two"},
                                  {"CHAROUT", {"F", "T"}, "0"},
                                  {"STREAM", {"F", "C", "SEEK =1 READ"}, "1"},
                                  {"LINEIN", {"F"}, "one"},
                                  {"STREAM", {"F", "C", "SEEK +4 READ"}, "9"},
                                  {"LINEIN", {"F"}, "three"},
                                  {"STREAM", {"F", "C", "SEEK -10 READ"}, "5"},
                                  {"LINEIN", {"F"}, "Two"},
                                  {"STREAM", {"F", "C", "SEEK <6 READ CHAR"}, "9"},
                                  {"LINEIN", {"F"}, "three"},
                                  {"STREAM", {"F", "C", "SEEK <0 READ"}, "15"},
                                  {"CHARIN", {"F"}, "", eof},
                                  {"STREAM", {"F", "C", "POSITION <0 WRITE"}, "15"},
                                  {"CHAROUT", {"F", "!"}, "0"}},
                                 "one\nTwo\nthree\n!"},
                      ScriptCase{"SEEK in lines",
                                 three_lines,
                                 {{"STREAM", {"F", "C", "SEEK 2 READ LINE"}, "2"},
                                  {"LINEIN", {"F"}, "two"},
                                  {"STREAM", {"F", "C", "SEEK -2 READ LINE"}, "1"},
                                  {"LINEIN", {"F"}, "one"},
                                  {"STREAM", {"F", "C", "SEEK +1 READ LINE"}, "3"},
                                  {"LINEIN", {"F"}, "three"},
                                  {"STREAM", {"F", "C", "SEEK <2 READ LINE"}, "2"},
                                  {"LINEIN", {"F"}, "two"},
                                  {"STREAM", {"F", "C", "SEEK <0 READ LINE"}, "4"},
                                  {"LINEIN", {"F"}, "", eof},
                                  {"STREAM", {"F", "C", "SEEK 2 WRITE LINE"}, "2"},
                                  {"LINEOUT", {"F", "TWO"}, "0"},
                                  {"STREAM", {"F", "C", "seek 1 line"}, "1"},
                                  {"LINEIN", {"F"}, "one"},
                                  {"LINEOUT", {"F", "ONE"}, "0"}},
                                 "ONE\nTWO\nthree\n"},
                      ScriptCase{"QUERY POSITION",
                                 three_lines,
                                 {{"STREAM", {"F", "C", "QUERY POSITION"}, ""},
                                  {"CHARIN", {"F", omitted, "2"}, "on"},
                                  {"STREAM", {"F", "C", "QUERY POSITION"}, "3"},
                                  {"STREAM", {"F", "C", "QUERY POSITION READ LINE"}, "1"},
                                  {"LINEIN", {"F"}, "e"},
                                  {"STREAM", {"F", "C", "QUERY POSITION READ CHAR"}, "5"},
                                  {"STREAM", {"F", "C", "QUERY POSITION LINE"}, "2"},
                                  {"CHARIN", {"F", "10", "0"}, ""},
                                  {"STREAM", {"F", "C", "QUERY POSITION READ LINE"}, "3"},
                                  {"STREAM", {"F", "C", "QUERY POSITION WRITE"}, "15"},
                                  {"STREAM", {"F", "C", "QUERY POSITION WRITE LINE"}, "4"}}},
                      ScriptCase{"QUERY SIZE and STREAMTYPE",
                                 "abc",
                                 {{"STREAM", {"F", "C", "QUERY STREAMTYPE"}, "UNKNOWN"},
                                  {"STREAM", {"F", "C", "QUERY SIZE"}, "3"},
                                  {"CHAROUT", {"F", "de"}, "0"},
                                  {"STREAM", {"F", "C", "query size"}, "5"},
                                  {"STREAM", {"F", "C", "QUERY STREAMTYPE"}, "PERSISTENT"},
                                  {"STREAM", {"G", "C", "QUERY SIZE"}, ""},
                                  {"STREAM", {"D", "C", "QUERY SIZE"}, ""},
                                  {"STREAM", {"STDIN", "C", "QUERY SIZE"}, ""},
                                  {"STREAM", {"STDIN", "C", "QUERY STREAMTYPE"}, "TRANSIENT"},
                                  {"STREAM", {"/dev/null", "C", "QUERY STREAMTYPE"}, "UNKNOWN"},
                                  {"CHARS", {"/dev/null"}, "0"},
                                  {"STREAM", {"/dev/null", "C", "QUERY STREAMTYPE"}, "TRANSIENT"},
                                  {"STREAM", {"/dev/null", "C", "QUERY POSITION"}, ""}}},
                      ScriptCase{"a second name for an open file is the same stream",
                                 std::nullopt,
                                 {{"LINEOUT", {"F", "a"}, "0"},
                                  {"LINEIN", {"D/./f"}, "a"},
                                  {"LINEOUT", {"D//f"}, "0"},
                                  {"STREAM", {"F"}, "UNKNOWN"}},
                                 "a\n"}),
    LabelName());

// Errors, each with its whole message.
struct ErrorCase {
  const char *label;
  const char *function;
  Arguments arguments;
  int code;
  // Together with code, the number of the Rexx error: 40 and 12 stand for 40.12.
  int subcode;
  // A std::string and not a const char *, because one expected message holds a NUL character and
  // has to be compared past it.
  std::string message;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Code, subcode and text are compared separately, so a failure shows which of them is wrong. The
// file F is there for the cases that need its bounds.
TEST_P(Errors, AreRaisedWithTheirMessages) {
  Script script;
  write_file(script.name("F"), three_lines);  // 14 characters, 3 lines
  FakeContext context;
  const ErrorCase &row = GetParam();
  try {
    call(context, row.function, script.named(row.arguments));
    // Reached only when the call returned, which is itself the failure.
    ADD_FAILURE() << "no error";
  } catch (const rexx::RexxError &error) {
    EXPECT_EQ(error.code(), row.code);
    EXPECT_EQ(error.subcode(), row.subcode);
    EXPECT_EQ(error.message(), row.message);
  }
  // An incorrect call is an error and not a condition of the stream: it must not raise NOTREADY as
  // well.
  EXPECT_TRUE(context.notready.empty());
}

// The subcodes tell apart values that look alike: x and 1.5 are not whole numbers (12), 0 is whole
// but not positive (14), and -1 as a count is below zero (13). STREAM's limits depend on its
// operation: at most 2 arguments with S, at least 3 with C. A missing first argument is 5 when a
// later one is present and 3 when there are none. The name with a NUL is built with its length, 3,
// because a plain literal would end after a.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Errors,
    ::testing::Values(
        ErrorCase{"CHARIN with too many arguments",
                  "CHARIN",
                  {"F", "1", "1", "1"},
                  40,
                  4,
                  "Too many arguments in invocation of CHARIN; maximum expected is 3"},
        ErrorCase{"CHARIN at no whole number",
                  "CHARIN",
                  {"F", "x"},
                  40,
                  12,
                  "CHARIN argument 2 must be a whole number; found \"x\""},
        ErrorCase{"CHARIN at zero",
                  "CHARIN",
                  {"F", "0"},
                  40,
                  14,
                  "CHARIN argument 2 must be positive; found \"0\""},
        ErrorCase{"CHARIN of a negative count",
                  "CHARIN",
                  {"F", "1", "-1"},
                  40,
                  13,
                  "CHARIN argument 3 must be zero or positive; found \"-1\""},
        ErrorCase{"CHARIN of a stream with a NUL in its name",
                  "CHARIN",
                  {std::string("a\0b", 3)},
                  40,
                  27,
                  "CHARIN argument 1 must be a valid stream name; found \"" +
                      std::string("a\0b", 3) + "\""},
        ErrorCase{"CHAROUT with too many arguments",
                  "CHAROUT",
                  {"F", "x", "1", "1"},
                  40,
                  4,
                  "Too many arguments in invocation of CHAROUT; maximum expected is 3"},
        ErrorCase{"CHAROUT at zero",
                  "CHAROUT",
                  {"F", "x", "0"},
                  40,
                  14,
                  "CHAROUT argument 3 must be positive; found \"0\""},
        ErrorCase{"CHARS with too many arguments",
                  "CHARS",
                  {"F", "N", "x"},
                  40,
                  4,
                  "Too many arguments in invocation of CHARS; maximum expected is 2"},
        ErrorCase{"CHARS with a null option",
                  "CHARS",
                  {"F", ""},
                  40,
                  21,
                  "CHARS argument 2 must not be null"},
        ErrorCase{"CHARS with a wrong option",
                  "CHARS",
                  {"F", "X"},
                  40,
                  28,
                  "CHARS argument 2, option must start with one of \"CN\"; found \"X\""},
        ErrorCase{"LINEIN of two lines",
                  "LINEIN",
                  {"F", omitted, "2"},
                  40,
                  39,
                  "LINEIN argument 3 is not zero or one; found \"2\""},
        ErrorCase{"LINEIN at a fraction",
                  "LINEIN",
                  {"F", "1.5"},
                  40,
                  12,
                  "LINEIN argument 2 must be a whole number; found \"1.5\""},
        ErrorCase{"LINEIN at zero",
                  "LINEIN",
                  {"F", "0"},
                  40,
                  14,
                  "LINEIN argument 2 must be positive; found \"0\""},
        ErrorCase{"LINEOUT at no whole number",
                  "LINEOUT",
                  {"F", "x", "y"},
                  40,
                  12,
                  "LINEOUT argument 3 must be a whole number; found \"y\""},
        ErrorCase{"LINES with a wrong option",
                  "LINES",
                  {"F", "Q"},
                  40,
                  28,
                  "LINES argument 2, option must start with one of \"CN\"; found \"Q\""},
        ErrorCase{"QUALIFY with too many arguments",
                  "QUALIFY",
                  {"F", "x"},
                  40,
                  4,
                  "Too many arguments in invocation of QUALIFY; maximum expected is 1"},
        ErrorCase{"STREAM with no arguments",
                  "STREAM",
                  {},
                  40,
                  3,
                  "Not enough arguments in invocation of STREAM; minimum expected is 1"},
        ErrorCase{"STREAM without its stream",
                  "STREAM",
                  {omitted, "S"},
                  40,
                  5,
                  "Missing argument in invocation of STREAM; argument 1 is required"},
        ErrorCase{"STREAM S with a third argument",
                  "STREAM",
                  {"F", "S", "x"},
                  40,
                  4,
                  "Too many arguments in invocation of STREAM; maximum expected is 2"},
        ErrorCase{"STREAM C without a command",
                  "STREAM",
                  {"F", "C"},
                  40,
                  3,
                  "Not enough arguments in invocation of STREAM; minimum expected is 3"},
        ErrorCase{"STREAM with a null operation",
                  "STREAM",
                  {"F", ""},
                  40,
                  21,
                  "STREAM argument 2 must not be null"},
        ErrorCase{"STREAM with a wrong operation",
                  "STREAM",
                  {"F", "X"},
                  40,
                  28,
                  "STREAM argument 2, option must start with one of \"CDS\"; found \"X\""}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Bounds, Errors,
    ::testing::Values(
        ErrorCase{"CHARIN past the last character",
                  "CHARIN",
                  {"F", "15"},
                  40,
                  41,
                  "CHARIN argument 2 must be within the bounds of the stream; found \"15\""},
        ErrorCase{"CHARIN shows the position as a whole number",
                  "CHARIN",
                  {"F", "15.0"},
                  40,
                  41,
                  "CHARIN argument 2 must be within the bounds of the stream; found \"15\""},
        ErrorCase{"LINEIN past the last line",
                  "LINEIN",
                  {"F", "4"},
                  40,
                  41,
                  "LINEIN argument 2 must be within the bounds of the stream; found \"4\""},
        ErrorCase{"CHAROUT more than one past the end",
                  "CHAROUT",
                  {"F", "x", "16"},
                  40,
                  41,
                  "CHAROUT argument 3 must be within the bounds of the stream; found \"16\""},
        ErrorCase{"LINEOUT more than one line past the end",
                  "LINEOUT",
                  {"F", "x", "5"},
                  40,
                  41,
                  "LINEOUT argument 3 must be within the bounds of the stream; found \"5\""},
        ErrorCase{"CHARIN at a position of the default input",
                  "CHARIN",
                  {omitted, "1"},
                  40,
                  42,
                  "CHARIN argument 1; cannot position on this stream; found \"\""},
        ErrorCase{"LINEIN at a line of STDIN",
                  "LINEIN",
                  {"STDIN", "1"},
                  40,
                  42,
                  "LINEIN argument 1; cannot position on this stream; found \"STDIN\""},
        ErrorCase{"CHAROUT at a position of STDOUT",
                  "CHAROUT",
                  {"STDOUT", "x", "1"},
                  40,
                  42,
                  "CHAROUT argument 1; cannot position on this stream; found \"STDOUT\""},
        ErrorCase{"LINEOUT at a line of the default output",
                  "LINEOUT",
                  {"", "x", "1"},
                  40,
                  42,
                  "LINEOUT argument 1; cannot position on this stream; found \"\""},
        ErrorCase{"LINEOUT at a line of stderr",
                  "LINEOUT",
                  {"stderr", omitted, "1"},
                  40,
                  42,
                  "LINEOUT argument 1; cannot position on this stream; found \"stderr\""},
        ErrorCase{"CHARIN at a position of a device",
                  "CHARIN",
                  {"/dev/null", "1"},
                  40,
                  42,
                  "CHARIN argument 1; cannot position on this stream; found \"/dev/null\""}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Commands, Errors,
    ::testing::Values(
        ErrorCase{"a null command",
                  "STREAM",
                  {"F", "C", " "},
                  40,
                  21,
                  "STREAM argument 3 must not be null"},
        ErrorCase{"an unknown command",
                  "STREAM",
                  {"F", "C", "JUMP 3"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"OPEN CLOSE FLUSH SEEK "
                  "POSITION QUERY\"; found \"JUMP\""},
        ErrorCase{"OPEN for an unknown use",
                  "STREAM",
                  {"F", "C", "OPEN SIDEWAYS"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"READ WRITE BOTH\"; found "
                  "\"SIDEWAYS\""},
        ErrorCase{"OPEN WRITE with an unknown way",
                  "STREAM",
                  {"F", "C", "OPEN WRITE LATER"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"APPEND REPLACE\"; found "
                  "\"LATER\""},
        ErrorCase{"OPEN READ with more",
                  "STREAM",
                  {"F", "C", "OPEN READ REPLACE"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"\"; found \"REPLACE\""},
        ErrorCase{"CLOSE with more",
                  "STREAM",
                  {"F", "C", "CLOSE NOW"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"\"; found \"NOW\""},
        ErrorCase{"FLUSH with more",
                  "STREAM",
                  {"F", "C", "FLUSH NOW"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"\"; found \"NOW\""},
        ErrorCase{"QUERY of nothing",
                  "STREAM",
                  {"F", "C", "QUERY"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"EXISTS SIZE DATETIME "
                  "STREAMTYPE POSITION\"; found \"\""},
        ErrorCase{"QUERY of an unknown thing",
                  "STREAM",
                  {"F", "C", "QUERY COLOUR"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"EXISTS SIZE DATETIME "
                  "STREAMTYPE POSITION\"; found \"COLOUR\""},
        ErrorCase{"QUERY SIZE with more",
                  "STREAM",
                  {"F", "C", "QUERY SIZE NOW"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"\"; found \"NOW\""},
        ErrorCase{"QUERY POSITION of an unknown direction",
                  "STREAM",
                  {"F", "C", "QUERY POSITION SIDEWAYS"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"READ WRITE CHAR LINE\"; "
                  "found \"SIDEWAYS\""},
        ErrorCase{"QUERY POSITION in an unknown unit",
                  "STREAM",
                  {"F", "C", "QUERY POSITION READ WORD"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"CHAR LINE\"; found "
                  "\"WORD\""},
        ErrorCase{"SEEK with more",
                  "STREAM",
                  {"F", "C", "SEEK 1 READ LINE NOW"},
                  40,
                  28,
                  "STREAM argument 3, option must start with one of \"\"; found \"NOW\""},
        ErrorCase{"SEEK to nowhere",
                  "STREAM",
                  {"F", "C", "SEEK"},
                  40,
                  12,
                  "STREAM argument 3 must be a whole number; found \"\""},
        ErrorCase{"SEEK to no number",
                  "STREAM",
                  {"F", "C", "SEEK x"},
                  40,
                  12,
                  "STREAM argument 3 must be a whole number; found \"x\""},
        ErrorCase{"SEEK to a fraction",
                  "STREAM",
                  {"F", "C", "SEEK +1.5"},
                  40,
                  12,
                  "STREAM argument 3 must be a whole number; found \"+1.5\""},
        ErrorCase{"SEEK by a negative number",
                  "STREAM",
                  {"F", "C", "SEEK =-1"},
                  40,
                  13,
                  "STREAM argument 3 must be zero or positive; found \"=-1\""},
        ErrorCase{"SEEK to zero",
                  "STREAM",
                  {"F", "C", "SEEK 0"},
                  40,
                  41,
                  "STREAM argument 3 must be within the bounds of the stream; found \"SEEK 0\""},
        ErrorCase{"SEEK past the end",
                  "STREAM",
                  {"F", "C", "SEEK 16"},
                  40,
                  41,
                  "STREAM argument 3 must be within the bounds of the stream; found \"SEEK 16\""},
        ErrorCase{"SEEK back past the start",
                  "STREAM",
                  {"F", "C", "SEEK -1 READ"},
                  40,
                  41,
                  "STREAM argument 3 must be within the bounds of the stream; found \"SEEK -1 "
                  "READ\""},
        ErrorCase{"SEEK back from the end past the start",
                  "STREAM",
                  {"F", "C", "SEEK <15"},
                  40,
                  41,
                  "STREAM argument 3 must be within the bounds of the stream; found \"SEEK "
                  "<15\""},
        ErrorCase{"SEEK past the last line",
                  "STREAM",
                  {"F", "C", "SEEK 5 LINE"},
                  40,
                  41,
                  "STREAM argument 3 must be within the bounds of the stream; found \"SEEK 5 "
                  "LINE\""},
        ErrorCase{"SEEK on STDIN",
                  "STREAM",
                  {"STDIN", "C", "SEEK 1"},
                  40,
                  42,
                  "STREAM argument 1; cannot position on this stream; found \"STDIN\""}),
    LabelName());

const std::string_view limit_message_prefix = "System resources exhausted: ";

// Returns the error by value so that a test can look at its number and message after the call. A
// call that succeeds throws std::logic_error, which GoogleTest reports as a failure. The context
// is the caller's: whatever the call changed before it failed stays for the steps that follow.
rexx::RexxError error_of(FakeContext &context, std::string_view function,
                         const Arguments &arguments) {
  try {
    call(context, function, arguments);
  } catch (const rexx::RexxError &error) {
    return error;
  }
  throw std::logic_error("no error");
}

// Follow the two places: f takes the first and g the second, then f is closed and h takes its
// place, then g is closed and f takes that one, so the final OPEN of g is refused.
TEST(Limits, OpenStreamsAreCounted) {
  Script script;
  FakeContext context;
  context.limits_value.streams = 2;
  const std::string f = script.name("F");
  const std::string g = script.name("G");
  const std::string h = (script.directory.path() / "h").string();
  EXPECT_EQ(call(context, "LINEOUT", {f, "x"}), "0");
  // A file that could not be opened is not open, another name of an open file is not another
  // stream, and the standard streams are not counted.
  EXPECT_EQ(call(context, "LINEIN", {script.name("M")}), "");
  EXPECT_EQ(call(context, "LINEOUT", {g, "x"}), "0");
  // The text x shows that this name led to the stream already open: with both places taken, a new
  // one would have been refused.
  EXPECT_EQ(call(context, "LINEIN", {(script.directory.path() / "." / "f").string()}), "x");
  EXPECT_EQ(call(context, "STREAM", {"STDOUT", "C", "FLUSH"}), "READY:");
  // The one condition comes from the file in the missing directory; the other calls so far raised
  // none.
  EXPECT_EQ(context.notready.size(), 1U);
  // At the limit, no more is tried.
  EXPECT_EQ(error_of(context, "LINEIN", {script.name("M")}).number(), "5.1");
  // The limit is checked before the file is opened, so h is not created, as the check of the disk
  // below shows.
  const rexx::RexxError error = error_of(context, "LINEOUT", {h, "x"});
  EXPECT_EQ(error.number(), "5.1");
  EXPECT_EQ(error.message(),
            std::string(limit_message_prefix) + "more than 2 streams open (--max-streams)");
  EXPECT_FALSE(fs::exists(h));
  // LINEOUT with just a name closes f and gives its place back, which h takes in the next call.
  EXPECT_EQ(call(context, "LINEOUT", {f}), "0");
  EXPECT_EQ(call(context, "LINEOUT", {h, "x"}), "0");
  EXPECT_EQ(call(context, "STREAM", {g, "C", "CLOSE"}), "READY:");
  EXPECT_EQ(call(context, "STREAM", {f, "C", "OPEN READ"}), "READY:");
  // h and f hold the two places now, and an explicit OPEN is counted like the opening that a read
  // or write does by itself.
  EXPECT_EQ(error_of(context, "STREAM", {g, "C", "OPEN"}).number(), "5.1");
}

TEST(Limits, ALineIsHeldToTheStringLimit) {
  Script script;
  write_file(script.name("F"), "0123456789\n01234567890\n");
  FakeContext context;
  // The first line is exactly 10 characters long without its line end and is accepted; the second
  // has 11, the first length refused.
  context.limits_value.string_length = 10;
  const std::string f = script.name("F");
  EXPECT_EQ(call(context, "LINEIN", {f}), "0123456789");
  const rexx::RexxError error = error_of(context, "LINEIN", {f});
  EXPECT_EQ(error.number(), "5.1");
  EXPECT_EQ(error.message(),
            std::string(limit_message_prefix) + "a string over 10 characters (--max-string)");
  // The stream is still usable after the error, and position 1 starts again at the first
  // character. CHARIN is held to the same limit: 10 characters pass, 11 do not.
  EXPECT_EQ(call(context, "CHARIN", {f, "1", "10"}), "0123456789");
  EXPECT_EQ(error_of(context, "CHARIN", {f, "1", "11"}).number(), "5.1");
}

// The work is a running total over the context, so the checks go 4, 6, 10, 12, 12 and 18. Line
// ends count too, which makes abc written by LINEOUT 4 units and not 3.
TEST(Limits, BytesReadWrittenAndScannedAreWork) {
  Script script;
  FakeContext context;
  const std::string f = script.name("F");
  EXPECT_EQ(call(context, "LINEOUT", {f, "abc"}), "0");
  EXPECT_EQ(context.work, 4U);
  EXPECT_EQ(call(context, "CHAROUT", {f, "de"}), "0");
  EXPECT_EQ(context.work, 6U);
  EXPECT_EQ(call(context, "LINEIN", {f}), "abc");
  EXPECT_EQ(context.work, 10U);
  EXPECT_EQ(call(context, "CHARIN", {f, omitted, "2"}), "de");
  EXPECT_EQ(context.work, 12U);
  // Counting lines reads the rest of the file: here all of its 6 characters.
  EXPECT_EQ(call(context, "LINES", {f, "C"}), "0");
  // Nothing was left to read, so counting the lines scanned no bytes and added no work.
  EXPECT_EQ(context.work, 12U);
  // Moves the reading position back to the start without reading, which costs nothing. The next
  // count then scans 6 bytes, abc with its line end and de, and 12 becomes 18.
  EXPECT_EQ(call(context, "CHARIN", {f, "1", "0"}), "");
  EXPECT_EQ(call(context, "LINES", {f, "C"}), "2");
  EXPECT_EQ(context.work, 18U);
  // A write past the work limit is refused before it is made.
  context.limits_value.work = 20;
  // 18 units are used and 3 more would make 21, over the limit of 20.
  const rexx::RexxError error = error_of(context, "CHAROUT", {f, "xyz"});
  EXPECT_EQ(error.message(),
            std::string(limit_message_prefix) + "more than 20 units of work (--max-work)");
  EXPECT_EQ(call(context, "LINEOUT", {f}), "0");
  // The refused xyz left no trace in the file, not even the two characters that would still have
  // fitted the limit.
  EXPECT_EQ(read_file(f), "abc\nde");
}

TEST(Policy, NamedFilesTurnedOffAreRefused) {
  Script script;
  write_file(script.name("F"), "secret\n");
  FakeContext context;
  // F exists and can be read, so the empty answers below come from the policy and not from the
  // disk.
  context.policy.named_files = false;
  const std::string f = script.name("F");
  const std::string g = script.name("G");
  const std::string refused = "ERROR:named files are turned off";
  // Refused reads answer as at the end of a file, an empty string or 0, while refused writes
  // answer what was not written, 1 line and 2 characters.
  EXPECT_EQ(call(context, "LINEIN", {f}), "");
  EXPECT_EQ(call(context, "CHARIN", {f}), "");
  EXPECT_EQ(call(context, "CHARS", {f}), "0");
  EXPECT_EQ(call(context, "LINES", {f}), "0");
  EXPECT_EQ(call(context, "LINEOUT", {g, "x"}), "1");
  EXPECT_EQ(call(context, "CHAROUT", {g, "xy"}), "2");
  // An explicit OPEN gives the description as its result and raises the condition too, so f
  // appears once more at the end of the list below.
  EXPECT_EQ(call(context, "STREAM", {f, "C", "OPEN READ"}), refused);
  // One pair of name and description for each refused call, in order: four reads of f, two writes
  // of g and the OPEN.
  const std::vector<std::pair<std::string, std::string>> raised = {
      {f, refused}, {f, refused}, {f, refused}, {f, refused},
      {g, refused}, {g, refused}, {f, refused}};
  EXPECT_EQ(context.notready, raised);
  EXPECT_EQ(call(context, "STREAM", {f}), "ERROR");
  EXPECT_EQ(call(context, "STREAM", {f, "D"}), refused);
  // The refusal comes before the file is opened; otherwise the writes would have left g behind.
  EXPECT_FALSE(fs::exists(g));
  // Nothing is learnt of the files either.
  EXPECT_EQ(call(context, "STREAM", {f, "C", "QUERY EXISTS"}), "");
  EXPECT_EQ(call(context, "STREAM", {f, "C", "QUERY SIZE"}), "");
  EXPECT_EQ(call(context, "STREAM", {f, "C", "QUERY DATETIME"}), "");
  // A real path would show where the directory lies, so the name comes back as it was given.
  EXPECT_EQ(call(context, "QUALIFY", {"../f"}), "../f");
  // The standard streams are not named files, so the policy leaves them alone, and they are
  // answered in upper case.
  EXPECT_EQ(call(context, "STREAM", {"STDERR", "C", "QUERY EXISTS"}), "STDERR");
  EXPECT_EQ(call(context, "QUALIFY", {"stdout"}), "STDOUT");
}

// Runs in the directory for the test's length.
class WorkingDirectory {
 public:
  // old_ is filled before the body changes the directory, so it holds the one to go back to. The
  // working directory belongs to the whole process, so relative names used meanwhile resolve from
  // the new one.
  explicit WorkingDirectory(const fs::path &path) : old_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(old_); }
  WorkingDirectory(const WorkingDirectory &) = delete;
  WorkingDirectory &operator=(const WorkingDirectory &) = delete;

 private:
  fs::path old_;
};

// Names are made absolute from the working directory, with . and .. removed. A part that does not
// exist is no error: nodir/x is kept, and nodir/../x becomes x.
TEST(Qualify, GivesTheRealPathOfTheDirectory) {
  Script script;
  const fs::path real = script.directory.path();  // itself a real path
  fs::create_directory(real / "sub");
  // link and alias test two sides of the rule: a link to a directory inside the path is replaced
  // by its target, sub, while alias as the last part stays alias and does not become file.
  fs::create_directory_symlink(real / "sub", real / "link");
  write_file(real / "sub" / "file", "x");
  fs::create_symlink(real / "sub" / "file", real / "sub" / "alias");
  // The relative names in the cases are resolved from here, so the expected results begin with
  // real.
  WorkingDirectory here(real);
  FakeContext context;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.txt", (real / "a.txt").string()},
      {"./sub/../a.txt", (real / "a.txt").string()},
      {"nodir/x", (real / "nodir" / "x").string()},
      {"nodir/../x", (real / "x").string()},
      {"link/file", (real / "sub" / "file").string()},
      // The file's own name is kept, even where it is a link.
      {"link/alias", (real / "sub" / "alias").string()},
      {(real / "sub" / "file").string(), (real / "sub" / "file").string()},
      {"sub/..", real.string()},
  };
  for (const auto &[name, qualified] : cases) {
    // The name is added to the message, since the cases share this line.
    EXPECT_EQ(call(context, "QUALIFY", {name}), qualified) << name;
  }
  // Without an argument the name is that of the default input. The three standard names are
  // recognised in other letter cases too and answered in upper case, not as files in the working
  // directory.
  EXPECT_EQ(call(context, "QUALIFY", {}), "STDIN");
  EXPECT_EQ(call(context, "QUALIFY", {"stdin"}), "STDIN");
  EXPECT_EQ(call(context, "QUALIFY", {"StdErr"}), "STDERR");
  EXPECT_EQ(call(context, "QUALIFY", {"STDOUT"}), "STDOUT");
}

TEST(Query, ExistsGivesTheQualifiedName) {
  Script script;
  const fs::path real = script.directory.path();
  fs::create_directory(real / "sub");
  write_file(real / "sub" / "file", "x");
  WorkingDirectory here(real);
  FakeContext context;
  EXPECT_EQ(call(context, "STREAM", {"sub/file", "C", "QUERY EXISTS"}),
            (real / "sub" / "file").string());
  // The command is accepted in lower case, and a name with . and .. in it gives the same answer as
  // the plain one.
  EXPECT_EQ(call(context, "STREAM", {"./sub/../sub/file", "C", "query exists"}),
            (real / "sub" / "file").string());
  EXPECT_EQ(call(context, "STREAM", {"sub/none", "C", "QUERY EXISTS"}), "");
  // sub exists, but as a directory, and a directory is not a stream.
  EXPECT_EQ(call(context, "STREAM", {"sub", "C", "QUERY EXISTS"}), "");
  // An empty name stands for the default input here, although in CHAROUT it writes to the default
  // output.
  EXPECT_EQ(call(context, "STREAM", {"", "C", "QUERY EXISTS"}), "STDIN");
  EXPECT_EQ(call(context, "STREAM", {"stdout", "C", "QUERY EXISTS"}), "STDOUT");
  // Querying opens nothing.
  EXPECT_EQ(call(context, "STREAM", {"sub/file"}), "UNKNOWN");
}

TEST(Query, DatetimeIsTheLastChangeInLocalTime) {
  Script script;
  const std::string f = script.name("F");
  write_file(f, "x");
  std::tm local{};
  // tm counts years from 1900 and months from 0, so year 121 and month 2 mean March 2021, shown as
  // 03-04-21: month, day and two digits of the year.
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  // Lets mktime find out whether daylight saving time holds on that day; a fixed 0 or 1 could move
  // the time by an hour in some zones.
  local.tm_isdst = -1;
  // The fields are read as local time and QUERY DATETIME shows local time, so the expected text
  // does not depend on the time zone of the machine.
  const std::time_t when = std::mktime(&local);
  // utimensat takes the access time and then the modification time; both get the same moment, with
  // no fraction of a second.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  FakeContext context;
  EXPECT_EQ(call(context, "STREAM", {f, "C", "QUERY DATETIME"}), "03-04-21 05:06:07");
  // Neither a missing file nor a standard stream has a time to show, and the answer is then empty
  // without an error.
  EXPECT_EQ(call(context, "STREAM", {script.name("G"), "C", "QUERY DATETIME"}), "");
  EXPECT_EQ(call(context, "STREAM", {"STDIN", "C", "QUERY DATETIME"}), "");
}

// Reads Linux's list of the process's open descriptors. The iterator has a descriptor of its own
// open while it counts, which is in the list too, so a single count is one too high; the test
// therefore compares counts only with each other.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(Lifetime, FilesAreClosedWithTheStreams) {
  Script script;
  const std::string f = script.name("F");
  const std::string g = script.name("G");
  write_file(g, "in\n");
  // Taken after write_file has closed g, so the difference counts what the context opened.
  const std::size_t before = open_descriptors();
  {
    FakeContext context;
    EXPECT_EQ(call(context, "LINEOUT", {f, "kept"}), "0");
    EXPECT_EQ(call(context, "CHAROUT", {f, "tail"}), "0");
    EXPECT_EQ(call(context, "LINEIN", {g}), "in");
    EXPECT_EQ(call(context, "LINEIN", {script.name("M")}), "");
    // f and g take one descriptor each, f for both of its writes; the failed open in the missing
    // directory leaves none behind.
    EXPECT_EQ(open_descriptors(), before + 2);
  }
  EXPECT_EQ(open_descriptors(), before);
  // Neither write was followed by a close or a flush, so ending the context is enough to have both
  // in the file.
  EXPECT_EQ(read_file(f), "kept\ntail");
}

// The default streams, in a child process whose standard input, output and error are files:
// what the steps gave, one line each, with the NOTREADY conditions raised; and what was
// written to standard output and error.
struct ChildRun {
  std::vector<std::string> transcript;
  std::string output;
  std::string errors;
  // Stays -1 when fork or waitpid fails. WIFEXITED is false for that value on Linux, so the tests'
  // first assertion catches it.
  int status = -1;
};

using ChildBody = void (*)(FakeContext &context, std::vector<std::string> &transcript);

// Runs body in a forked child, as redirecting descriptors 0, 1 and 2 here would disturb the test
// program's own output. The results come back through files: the child writes its transcript, and
// the parent reads it after the child has ended. Body is a plain function pointer, so the lambdas
// passed cannot capture anything and get what they need through their two parameters.
ChildRun run_child(const fs::path &directory, std::string_view input, ChildBody body,
                   bool named_files = true, const char *output_file = nullptr) {
  const fs::path in = directory / "child.in";
  // Another file, such as /dev/full, can take the place of child.out to make writes fail.
  const fs::path out = output_file ? fs::path(output_file) : directory / "child.out";
  const fs::path err = directory / "child.err";
  const fs::path transcript = directory / "child.transcript";
  write_file(in, input);
  // Text still in the parent's stdio buffers would be copied by fork and written a second time by
  // the child's own flush, into the output under test.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // The files are opened in the child, so the parent has none of these descriptors to close.
    const int in_fd = ::open(in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A set-up that fails ends the child with 3, and an exception from the body with 4, so the
    // status tells the two apart. _exit leaves at once, without the exit handlers and static
    // destructors copied from the test program.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0) {
      ::_exit(3);
    }
    std::vector<std::string> lines;
    try {
      // Made after the redirection, so its default streams meet the files, and destroyed at the
      // end of the try block, before the flush and the transcript.
      FakeContext context;
      context.policy.named_files = named_files;
      body(context, lines);
      // The conditions follow the results, in the order raised. An omitted or empty stream name
      // leaves two blanks in a row, as in the expected lines of the tests.
      for (const auto &[stream, description] : context.notready) {
        std::string line = "NOTREADY ";
        line += stream;
        line += ' ';
        line += description;
        lines.push_back(std::move(line));
      }
    } catch (...) {
      ::_exit(4);
    }
    // _exit does not flush stdio, so printf output still buffered would be lost without this.
    std::fflush(nullptr);
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    // The transcript has a file of its own, because those behind descriptors 1 and 2 must hold
    // just what the functions wrote.
    write_file(transcript, text);
    ::_exit(0);
  }
  ChildRun run;
  // With no child, or none to wait for, the empty run goes back with a status the tests refuse.
  // Waiting comes before the files are read, as they are complete only when the child has ended.
  if (child < 0 || ::waitpid(child, &run.status, 0) != child) return run;
  std::istringstream lines(read_file(transcript));
  // An empty result is an empty line and is kept. A result with a line end in it would be split in
  // two, so the bodies must not add one.
  for (std::string line; std::getline(lines, line);) run.transcript.push_back(line);
  // A file given by the caller is not read back: /dev/full would deliver zero bytes without end.
  if (output_file == nullptr) run.output = read_file(out);
  run.errors = read_file(err);
  return run;
}

// Mixes the ways to read the default input, which share one position: calls without a name, with
// an empty name, with STDIN in two spellings, and default_line. What one of them reads is gone for
// the next.
TEST(DefaultStreams, ReadStandardInput) {
  Script script;
  const ChildRun run =
      run_child(script.directory.path(), "first\nsecond\nthird\nlast",
                [](FakeContext &context, std::vector<std::string> &transcript) {
                  transcript.push_back(call(context, "LINEIN", {}));
                  transcript.push_back(context.streams().default_line(context));
                  // Standard input is a transient stream, even with a file behind it: CHARS
                  // answers 1 for something left, not the number of characters, and LINES with C
                  // also answers 1 although third and last are both unread.
                  transcript.push_back(call(context, "CHARS", {}));
                  transcript.push_back(call(context, "LINES", {"STDIN", "C"}));
                  transcript.push_back(call(context, "CHARIN", {}));
                  // third is taken in pieces: t, then hir, and the LINEIN that follows gives the
                  // rest of the line, d.
                  transcript.push_back(call(context, "CHARIN", {"", omitted, "3"}));
                  transcript.push_back(call(context, "LINEIN", {"stdin"}));
                  transcript.push_back(call(context, "STREAM", {""}));
                  // last has no line end, and the end of the input completes it without a
                  // condition.
                  transcript.push_back(call(context, "LINEIN", {""}));
                  transcript.push_back(call(context, "LINEIN", {}));
                  transcript.push_back(call(context, "STREAM", {""}));
                  transcript.push_back(call(context, "STREAM", {"STDIN", "D"}));
                  // default_line raises NOTREADY at the end as LINEIN does. With the LINEIN before
                  // and the CHARIN after, that makes the three conditions in the expected list;
                  // CHARS and LINES answer 0 and raise none.
                  transcript.push_back(context.streams().default_line(context));
                  transcript.push_back(call(context, "CHARS", {}));
                  transcript.push_back(call(context, "LINES", {}));
                  transcript.push_back(call(context, "CHARIN", {}));
                });
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const std::vector<std::string> expected = {"first",
                                             "second",
                                             "1",
                                             "1",
                                             "t",
                                             "hir",
                                             "d",
                                             "READY",
                                             "last",
                                             "",
                                             "NOTREADY",
                                             "NOTREADY:EOF",
                                             "",
                                             "0",
                                             "0",
                                             "",
                                             "NOTREADY  NOTREADY:EOF",
                                             "NOTREADY  NOTREADY:EOF",
                                             "NOTREADY  NOTREADY:EOF"};
  EXPECT_EQ(run.transcript, expected);
  EXPECT_EQ(run.output, "");
}

TEST(DefaultStreams, WriteStandardOutputInOrderWithPackages) {
  Script script;
  const ChildRun run = run_child(
      script.directory.path(), "", [](FakeContext &context, std::vector<std::string> &transcript) {
        transcript.push_back(call(context, "LINEOUT", {omitted, "one"}));
        // Plain stdio output, as a package in the same process might print it. It has to land
        // between one and two, so the streams must not write past text that stdio still holds.
        std::printf("package\n");
        context.streams().say("two");
        transcript.push_back(call(context, "CHAROUT", {"", "ab"}));
        transcript.push_back(call(context, "CHAROUT", {"STDOUT", "c"}));
        // The empty line ends the text begun by the two CHAROUTs, ab and c, and gives the line
        // abc.
        transcript.push_back(call(context, "LINEOUT", {"stdout", ""}));
        // With neither name nor string these two calls write nothing, not even a line end, and
        // they leave the default output usable, as its READY state below shows.
        transcript.push_back(call(context, "LINEOUT", {}));
        transcript.push_back(call(context, "CHAROUT", {}));
        transcript.push_back(call(context, "LINEOUT", {"STDERR", "err"}));
        transcript.push_back(call(context, "STREAM", {"STDOUT"}));
        transcript.push_back(call(context, "STREAM", {"STDOUT", "C", "QUERY STREAMTYPE"}));
        // Reading an output stream answers an empty string, raises the condition and leaves the
        // state ERROR, which the next call shows.
        transcript.push_back(call(context, "LINEIN", {"STDOUT"}));
        transcript.push_back(call(context, "STREAM", {"STDOUT"}));
        // The other way round: the one line not written gives 1.
        transcript.push_back(call(context, "LINEOUT", {"STDIN", "x"}));
        // CHARS of an output stream answers 0 and raises nothing: the expected list holds just the
        // two conditions of the calls above.
        transcript.push_back(call(context, "CHARS", {"STDERR"}));
      });
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const std::vector<std::string> expected = {"0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "0",
                                             "READY",
                                             "TRANSIENT",
                                             "",
                                             "ERROR",
                                             "1",
                                             "0",
                                             "NOTREADY STDOUT ERROR:not an input stream",
                                             "NOTREADY STDIN ERROR:not an output stream"};
  EXPECT_EQ(run.transcript, expected);
  EXPECT_EQ(run.output, "one\npackage\ntwo\nabc\n");
  EXPECT_EQ(run.errors, "err\n");
}

// The policy concerns names given to the functions. The files behind descriptors 0, 1 and 2 were
// opened by run_child, so the three standard streams work with no condition raised.
TEST(DefaultStreams, StayUsableWithNamedFilesTurnedOff) {
  Script script;
  const ChildRun run = run_child(
      script.directory.path(), "in\n",
      [](FakeContext &context, std::vector<std::string> &transcript) {
        transcript.push_back(call(context, "LINEIN", {}));
        transcript.push_back(call(context, "LINEOUT", {omitted, "out"}));
        transcript.push_back(call(context, "LINEOUT", {"STDERR", "err"}));
      },
      false);
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.transcript, (std::vector<std::string>{"in", "0", "0"}));
  EXPECT_EQ(run.output, "out\n");
  EXPECT_EQ(run.errors, "err\n");
}

// The two ways to write report a failure differently: say throws std::system_error, while LINEOUT
// on the same output answers 1 line not written and raises NOTREADY.
TEST(DefaultStreams, SayThatCannotWriteThrows) {
  Script script;
  const ChildRun run = run_child(
      script.directory.path(), "",
      [](FakeContext &context, std::vector<std::string> &transcript) {
        // Without a buffer the write reaches /dev/full inside the call; with one, it could seem to
        // succeed and fail later, at a flush.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        try {
          context.streams().say("lost");
          // Reached only if say did not throw, and the expected transcript has no such line.
          transcript.push_back("written");
        } catch (const std::system_error &failure) {
          // Comparing with std::errc tests the error as a portable condition instead of by its
          // number or message.
          transcript.push_back(failure.code() == std::errc::no_space_on_device ? "no space"
                                                                               : "other");
        }
        // LINEOUT's failure is NOTREADY instead.
        transcript.push_back(call(context, "LINEOUT", {omitted, "lost"}));
      },
      true, "/dev/full");
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  // The one condition comes from LINEOUT, with an empty name; the failure of say raised none.
  const std::vector<std::string> expected = {"no space", "1",
                                             "NOTREADY  ERROR:28 No space left on device"};
  EXPECT_EQ(run.transcript, expected);
}

}  // namespace
}  // namespace qalpik_test
