// The standard's error texts, and how an error's message is made from them.
#include "error.hpp"

#include <algorithm>

namespace ombrix::rexx {

namespace {

// One row of the message table. error_text() finds a row by its code and subcode together, and
// expand_message() fills the text's placeholders, so a row holds a template, not finished wording.
struct ErrorText {
  // The main number, shared by every row of one error. The rows of code 0 hold heading and trace
  // texts and have no row with subcode 0, so error_text(0, 0) is empty.
  int code;
  // 0 marks the general text of a code, which error_message() puts on its first line; other values
  // pick a specific text. Gaps are allowed, as between 19.4 and 19.6.
  int subcode;
  // A view of a string literal, which lives as long as the program, so error_text() can hand it
  // out without copying. Placeholders in angle brackets are filled by position: apart from
  // <keywords>, the name between the brackets has no effect, and changing their order in a text
  // means changing the order of the inserts wherever that error is raised.
  std::string_view text;
};

// In order of code and subcode. "<limit>" is the limit an error names, given as an insert
// where it is a setting of ombrix's.
constexpr ErrorText error_texts[] = {
    {0, 1, "Error <value> running <source>, line <linenumber>:"},
    {0, 2, "Error <value> in interactive trace:"},
    {0, 3, "Interactive trace. \"Trace Off\" to end debug.  ENTER to continue."},
    {2, 0, "Failure during finalization"},
    {2, 1, "Failure during finalization: <description>"},
    {3, 0, "Failure during initialization"},
    {3, 1, "Failure during initialization: <description>"},
    {4, 0, "Program interrupted"},
    {4, 1, "Program interrupted with HALT condition: <description>"},
    {5, 0, "System resources exhausted"},
    {5, 1, "System resources exhausted: <description>"},
    {6, 0, "Unmatched \"/*\" or quote"},
    {6, 1, "Unmatched comment delimiter (\"/*\")"},
    {6, 2, "Unmatched single quote (')"},
    {6, 3, "Unmatched double quote (\")"},
    {7, 0, "WHEN or OTHERWISE expected"},
    {7, 1, "SELECT on line <linenumber> requires WHEN; found \"<token>\""},
    {7, 2, "SELECT on line <linenumber> requires WHEN, OTHERWISE, or END; found \"<token>\""},
    {7, 3, "All WHEN expressions of SELECT on line <linenumber> are false; OTHERWISE expected"},
    {8, 0, "Unexpected THEN or ELSE"},
    {8, 1, "THEN has no corresponding IF or WHEN clause"},
    {8, 2, "ELSE has no corresponding THEN clause"},
    {9, 0, "Unexpected WHEN or OTHERWISE"},
    {9, 1, "WHEN has no corresponding SELECT"},
    {9, 2, "OTHERWISE has no corresponding SELECT"},
    {10, 0, "Unexpected or unmatched END"},
    {10, 1, "END has no corresponding DO or SELECT"},
    {10, 2,
     "END corresponding to DO on line <linenumber> must have a symbol following that matches the "
     "control variable (or no symbol); found \"<token>\""},
    {10, 3,
     "END corresponding to DO on line <linenumber> must not have a symbol following it because "
     "there is no control variable; found \"<token>\""},
    {10, 4,
     "END corresponding to SELECT on line <linenumber> must not have a symbol following; found "
     "\"<token>\""},
    {10, 5, "END must not immediately follow THEN"},
    {10, 6, "END must not immediately follow ELSE"},
    // The standard numbers this error but gives it no text; this is the book's.
    {11, 0, "Control stack full"},
    {13, 0, "Invalid character in program"},
    {13, 1, "Invalid character in program \"<char>\" ('<hex-encoding>'X)"},
    {14, 0, "Incomplete DO/SELECT/IF"},
    {14, 1, "DO instruction requires a matching END"},
    {14, 2, "SELECT instruction requires a matching END"},
    {14, 3, "THEN requires a following instruction"},
    {14, 4, "ELSE requires a following instruction"},
    {15, 0, "Invalid hexadecimal or binary string"},
    {15, 1, "Invalid location of blank in position <position> in hexadecimal string"},
    {15, 2, "Invalid location of blank in position <position> in binary string"},
    {15, 3, "Only 0-9, a-f, A-F, and blank are valid in a hexadecimal string; found \"<char>\""},
    {15, 4, "Only 0, 1, and blank are valid in a binary string; found \"<char>\""},
    {16, 0, "Label not found"},
    {16, 1, "Label \"<name>\" not found"},
    {16, 2, "Cannot SIGNAL to label \"<name>\" because it is inside an IF, SELECT or DO group"},
    {16, 3, "Cannot invoke label \"<name>\" because it is inside an IF, SELECT or DO group"},
    {17, 0, "Unexpected PROCEDURE"},
    {17, 1,
     "PROCEDURE is valid only when it is the first instruction executed after an internal CALL or "
     "function invocation"},
    {18, 0, "THEN expected"},
    {18, 1, "IF keyword on line <linenumber> requires matching THEN clause; found \"<token>\""},
    {18, 2, "WHEN keyword on line <linenumber> requires matching THEN clause; found \"<token>\""},
    {19, 0, "String or symbol expected"},
    {19, 1, "String or symbol expected after ADDRESS keyword; found \"<token>\""},
    {19, 2, "String or symbol expected after CALL keyword; found \"<token>\""},
    {19, 3, "String or symbol expected after NAME keyword; found \"<token>\""},
    {19, 4, "String or symbol expected after SIGNAL keyword; found \"<token>\""},
    {19, 6, "String or symbol expected after TRACE keyword; found \"<token>\""},
    {19, 7, "Symbol expected in parsing pattern; found \"<token>\""},
    {20, 0, "Name expected"},
    {20, 1, "Name required; found \"<token>\""},
    {20, 2, "Found \"<token>\" where only a name is valid"},
    {21, 0, "Invalid data on end of clause"},
    {21, 1, "The clause ended at an unexpected token; found \"<token>\""},
    {22, 0, "Invalid character string"},
    {22, 1, "Invalid character string '<hex-encoding>'X"},
    {23, 0, "Invalid data string"},
    {23, 1, "Invalid data string '<hex-encoding>'X"},
    {24, 0, "Invalid TRACE request"},
    {24, 1, "TRACE request letter must be one of \"ACEFILNOR\"; found \"<value>\""},
    {25, 0, "Invalid sub-keyword found"},
    {25, 1, "CALL ON must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 2, "CALL OFF must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 3, "SIGNAL ON must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 4, "SIGNAL OFF must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 5, "ADDRESS WITH must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 6, "INPUT must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 7, "OUTPUT must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 8, "APPEND must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 9, "REPLACE must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 11, "NUMERIC FORM must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 12, "PARSE must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 13, "UPPER must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 14, "ERROR must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 15, "NUMERIC must be followed by one of the keywords <keywords>; found \"<token>\""},
    {25, 16,
     "FOREVER must be followed by one of the keywords <keywords> or nothing; found \"<token>\""},
    {25, 17, "PROCEDURE must be followed by the keyword EXPOSE or nothing; found \"<token>\""},
    {26, 0, "Invalid whole number"},
    {26, 1, "Whole numbers must fit within current DIGITS setting(<value>); found \"<value>\""},
    {26, 2,
     "Value of repetition count expression in DO instruction must be zero or a positive whole "
     "number; found \"<value>\""},
    {26, 3,
     "Value of FOR expression in DO instruction must be zero or a positive whole number; found "
     "\"<value>\""},
    {26, 4, "Positional pattern of parsing template must be a whole number; found \"<value>\""},
    {26, 5, "NUMERIC DIGITS value must be a positive whole number; found \"<value>\""},
    {26, 6, "NUMERIC FUZZ value must be zero or a positive whole number; found \"<value>\""},
    {26, 7, "Number used in TRACE setting must be a whole number; found \"<value>\""},
    {26, 8,
     "Operand to right of the power operator (\"**\") must be a whole number; found \"<value>\""},
    {26, 11,
     "Result of <value> % <value> operation would need exponential notation at current NUMERIC "
     "DIGITS <value>"},
    {26, 12,
     "Result of % operation used for <value> // <value> operation would need exponential notation "
     "at current NUMERIC DIGITS <value>"},
    {27, 0, "Invalid DO syntax"},
    {27, 1, "Invalid use of keyword \"<token>\" in DO clause"},
    {28, 0, "Invalid LEAVE or ITERATE"},
    {28, 1, "LEAVE is valid only within a repetitive DO loop"},
    {28, 2, "ITERATE is valid only within a repetitive DO loop"},
    {28, 3,
     "Symbol following LEAVE (\"<token>\") must either match control variable of a current DO loop "
     "or be omitted"},
    {28, 4,
     "Symbol following ITERATE (\"<token>\") must either match control variable of a current DO "
     "loop or be omitted"},
    {29, 0, "Environment name too long"},
    {29, 1, "Environment name exceeds 250 characters; found \"<name>\""},
    {30, 0, "Name or string too long"},
    {30, 1, "Name exceeds 250 characters"},
    {30, 2, "Literal string exceeds <limit> characters"},
    {31, 0, "Name starts with number or \".\""},
    {31, 1, "A value cannot be assigned to a number; found \"<token>\""},
    {31, 2, "Variable symbol must not start with a number; found \"<token>\""},
    {31, 3, "Variable symbol must not start with a \".\"; found \"<token>\""},
    {33, 0, "Invalid expression result"},
    {33, 1,
     "Value of NUMERIC DIGITS (\"<value>\") must exceed value of NUMERIC FUZZ \"(<value>)\""},
    {33, 2, "Value of NUMERIC DIGITS (\"<value>\") must not exceed 99999"},
    {33, 3,
     "Result of expression following NUMERIC FORM must start with \"E\" or \"S\"; found "
     "\"<value>\""},
    {34, 0, "Logical value not \"0\" or \"1\""},
    {34, 1,
     "Value of expression following IF keyword must be exactly \"0\" or \"1\"; found \"<value>\""},
    {34, 2,
     "Value of expression following WHEN keyword must be exactly \"0\" or \"1\"; found "
     "\"<value>\""},
    {34, 3,
     "Value of expression following WHILE keyword must be exactly \"0\" or \"1\"; found "
     "\"<value>\""},
    {34, 4,
     "Value of expression following UNTIL keyword must be exactly \"0\" or \"1\"; found "
     "\"<value>\""},
    {34, 5,
     "Value of expression to left of logical operator \"<operator>\" must be exactly \"0\" or "
     "\"1\"; found \"<value>\""},
    {34, 6,
     "Value of expression to right of logical operator \"<operator>\" must be exactly \"0\" or "
     "\"1\"; found \"<value>\""},
    {35, 0, "Invalid expression"},
    {35, 1, "Invalid expression detected at \"<token>\""},
    {36, 0, "Unmatched \"(\" in expression"},
    {37, 0, "Unexpected \",\" or \")\""},
    {37, 1, "Unexpected \",\""},
    {37, 2, "Unmatched \")\" in expression"},
    {38, 0, "Invalid template or pattern"},
    {38, 1, "Invalid parsing template detected at \"<token>\""},
    {38, 2, "Invalid parsing position detected at \"<token>\""},
    {38, 3, "PARSE VALUE instruction requires WITH keyword"},
    {40, 0, "Incorrect call to routine"},
    {40, 1, "External routine \"<name>\" failed"},
    {40, 3, "Not enough arguments in invocation of <bif>; minimum expected is <argnumber>"},
    {40, 4, "Too many arguments in invocation of <bif>; maximum expected is <argnumber>"},
    {40, 5, "Missing argument in invocation of <bif>; argument <argnumber> is required"},
    {40, 9, "<bif> argument <argnumber> exponent exceeds 9 digits; found \"<value>\""},
    {40, 11, "<bif> argument <argnumber> must be a number; found \"<value>\""},
    {40, 12, "<bif> argument <argnumber> must be a whole number; found \"<value>\""},
    {40, 13, "<bif> argument <argnumber> must be zero or positive; found \"<value>\""},
    {40, 14, "<bif> argument <argnumber> must be positive; found \"<value>\""},
    {40, 15, "<bif> argument <argnumber> must fit in <value> digits; found \"<value>\""},
    {40, 16,
     "<bif> argument 1 requires a whole number fitting within DIGITS(<value>); found \"<value>\""},
    {40, 17,
     "<bif> argument 1 must have an integer part in the range 0:90 and a decimal part no larger "
     "than .9; found \"<value>\""},
    {40, 18, "<bif> conversion must have a year in the range 0001 to 9999"},
    {40, 19,
     "<bif> argument 2, \"<value>\", is not in the format described by argument 3, \"<value>\""},
    {40, 21, "<bif> argument <argnumber> must not be null"},
    {40, 23, "<bif> argument <argnumber> must be a single character; found \"<value>\""},
    {40, 24, "<bif> argument 1 must be a binary string; found \"<value>\""},
    {40, 25, "<bif> argument 1 must be a hexadecimal string; found \"<value>\""},
    {40, 26, "<bif> argument 1 must be a valid symbol; found \"<value>\""},
    {40, 27, "<bif> argument 1 must be a valid stream name; found \"<value>\""},
    {40, 28,
     "<bif> argument <argnumber>, option must start with one of \"<optionslist>\"; found "
     "\"<value>\""},
    {40, 29, "<bif> conversion to format \"<value>\" is not allowed"},
    {40, 31, "<bif> argument 1 (\"<value>\") must not exceed 100000"},
    {40, 32,
     "<bif> the difference between argument 1 (\"<value>\") and argument 2 (\"<value>\") must not "
     "exceed 100000"},
    {40, 33,
     "<bif> argument 1 (\"<value>\") must be less than or equal to argument 2 (\"<value>\")"},
    {40, 34,
     "<bif> argument 1 (\"<value>\") must be less than or equal to the number of lines in the "
     "program (<sourceline()>)"},
    {40, 35, "<bif> argument 1 cannot be expressed as a whole number; found \"<value>\""},
    {40, 36, "<bif> argument 1 must be the name of a variable in the pool; found \"<value>\""},
    {40, 37, "<bif> argument 3 must be the name of a pool; found \"<value>\""},
    {40, 38, "<bif> argument <argnumber> is not large enough to format \"<value>\""},
    {40, 39, "<bif> argument 3 is not zero or one; found \"<value>\""},
    {40, 41,
     "<bif> argument <argnumber> must be within the bounds of the stream; found \"<value>\""},
    {40, 42, "<bif> argument 1; cannot position on this stream; found \"<value>\""},
    {41, 0, "Bad arithmetic conversion"},
    {41, 1, "Non-numeric value (\"<value>\") to left of arithmetic operation \"<operator>\""},
    {41, 2, "Non-numeric value (\"<value>\") to right of arithmetic operation \"<operator>\""},
    {41, 3, "Non-numeric value (\"<value>\") used with prefix operator \"<operator>\""},
    {41, 4, "Value of TO expression in DO instruction must be numeric; found \"<value>\""},
    {41, 5, "Value of BY expression in DO instruction must be numeric; found \"<value>\""},
    {41, 6,
     "Value of control variable expression of DO instruction must be numeric; found \"<value>\""},
    {41, 7, "Exponent exceeds 9 digits; found \"<value>\""},
    {42, 0, "Arithmetic overflow/underflow"},
    {42, 1,
     "Arithmetic overflow detected at \"<value> <operation> <value>\"; exponent of result requires "
     "more than 9 digits"},
    {42, 2,
     "Arithmetic underflow detected at \"<value> <operation> <value>\"; exponent of result "
     "requires more than 9 digits"},
    {42, 3, "Arithmetic overflow; divisor must not be zero"},
    {43, 0, "Routine not found"},
    {43, 1, "Could not find routine \"<name>\""},
    {44, 0, "Function did not return data"},
    {44, 1, "No data returned from function \"<name>\""},
    {45, 0, "No data specified on function RETURN"},
    {45, 1,
     "Data expected on RETURN instruction because routine \"<name>\" was called as a function"},
    {46, 0, "Invalid variable reference"},
    {46, 1, "Extra token (\"<token>\") found in variable reference; \")\" expected"},
    {47, 0, "Unexpected label"},
    {47, 1, "INTERPRET data must not contain labels; found \"<name>\""},
    {48, 0, "Failure in system service"},
    {48, 1, "Failure in system service: <description>"},
    {49, 0, "Interpretation Error"},
    {49, 1, "Interpretation Error: <description>"},
    {50, 0, "Unrecognized reserved symbol"},
    {50, 1, "Unrecognized reserved symbol \"<token>\""},
    {51, 0, "Invalid function name"},
    {51, 1, "Unquoted function names must not end with a period; found \"<token>\""},
    {52, 0, "Result returned by \"<name>\" is longer than <limit> characters"},
    {53, 0, "Invalid option"},
    {53, 1, "Variable reference expected after STREAM keyword; found \"<token>\""},
    {53, 2, "Variable reference expected after STEM keyword; found \"<token>\""},
    {53, 3, "Argument to STEM must have one period, as its last character; found \"<name>\""},
    {54, 0, "Invalid STEM value"},
    {54, 1,
     "For this STEM APPEND, the value of \"<name>\" must be a count of lines; found: \"<value>\""},
};

// Compares each row with the one before it, first by code and then by subcode, which is the order
// error_text() searches in. It is constexpr so that the static_assert below can run it while
// compiling.
constexpr bool in_order() {
  for (std::size_t i = 1; i < std::size(error_texts); ++i) {
    const ErrorText &a = error_texts[i - 1];
    const ErrorText &b = error_texts[i];
    // The >= on the subcode makes the order strict, so a repeated pair fails as well as a
    // misplaced one. 7.3 followed by 8.0 passes because the code grows, and 19.4 followed by 19.6
    // passes in spite of the gap, but a second 40.19 after the first would return false.
    if (a.code > b.code || (a.code == b.code && a.subcode >= b.subcode)) return false;
  }
  return true;
}
// A new row in the wrong place stops the build here. Without this check the binary search could
// miss rows that are in the table, and their messages would come out empty.
static_assert(in_order(), "error_texts is searched by halves");

}  // namespace

// Looks up the template for a code and subcode by binary search, and returns an empty view when
// the table has no such row. Placeholders are still in the result; expand_message() replaces them.
std::string_view error_text(int code, int subcode) {
  // lower_bound gives the first row that is not below the key, which need not be the row asked
  // for. For 40.2 it stops at 40.3, the next row present, and for 54.2 it runs to the end of the
  // table.
  const auto *found =
      std::lower_bound(std::begin(error_texts), std::end(error_texts), std::pair(code, subcode),
                       [](const ErrorText &row, std::pair<int, int> key) {
                         // Pairs compare by code and then by subcode, so this is the same order
                         // in_order() checks. The two must be changed together.
                         return std::pair(row.code, row.subcode) < key;
                       });
  // The test for the end has to come first, since the other two read the row. They then turn away
  // a neighbour: a search for 40.2 that stopped at 40.3 matches in code but not in subcode.
  if (found == std::end(error_texts) || found->code != code || found->subcode != subcode) {
    // An unknown pair is not reported as a failure. expand_message() turns the empty text into an
    // empty string, so the numbers of the error still show but its wording does not.
    return {};
  }
  return found->text;
}

// Copies text from left to right and puts the next insert in place of each <...> it meets. Inserts
// are used strictly in order: a placeholder with none left becomes nothing, and inserts left over
// are ignored. For example, "Label \"<name>\" not found" with the insert LOOP gives: Label "LOOP"
// not found.
std::string expand_message(std::string_view text, const std::vector<std::string> &inserts) {
  std::string expanded;
  std::size_t next = 0;
  // Each pass handles one placeholder and shortens text past it, so the loop ends. What an insert
  // contributes goes straight to expanded and is not searched again, so a program's value that
  // contains <name> is shown as it is and uses up no insert.
  while (!text.empty()) {
    const auto open = text.find('<');
    // When there is no '<', open is npos and is passed on as close, so that the one test below
    // covers both a missing '<' and a '<' that has no '>' after it.
    const auto close = open == std::string_view::npos ? open : text.find('>', open);
    // What remains has no complete placeholder. It is not lost: the append after the loop copies
    // it, a lone '<' included.
    if (close == std::string_view::npos) break;
    expanded += text.substr(0, open);
    // The view points into inserts, which is not changed during the loop. An empty view stands in
    // for a missing insert, so too short a list cannot lead to a read past its end.
    const std::string_view insert =
        next < inserts.size() ? std::string_view(inserts[next]) : std::string_view();
    // Counted for each placeholder, whether or not an insert was there, which keeps later
    // placeholders matched to their own positions.
    ++next;
    // A list of keywords is shown whole.
    const bool whole = text.substr(open, close + 1 - open) == "<keywords>";
    // An insert of exactly max_message_insert characters is kept whole; one more and it is cut.
    // Size is counted in chars, not in displayed characters.
    const bool cut = !whole && insert.size() > static_cast<std::size_t>(max_message_insert);
    expanded += cut ? insert.substr(0, max_message_insert) : insert;
    // Drops the literal part and the placeholder together, so that text now begins with whatever
    // followed the '>'. The check for a closing quote below relies on this.
    text.remove_prefix(close + 1);
    // A cut insert in quotes shows "..." after its closing quote.
    if (cut && !text.empty() && (text.front() == '"' || text.front() == '\'')) {
      // The quote is copied here and then removed from text, or the next pass would write it
      // twice. If the limit were 5, the insert abcdefgh in "found \"<value>\"" would give: found
      // "abcde"... with the dots outside the quotes, so they cannot be taken for part of the
      // value. A cut insert with no quote after its placeholder gets no dots.
      expanded += text.front();
      expanded += "...";
      text.remove_prefix(1);
    }
  }
  // The literal tail after the last placeholder, or the whole text when it had none.
  expanded += text;
  return expanded;
}

// Takes the inserts by value and moves them in, so a caller that passes a temporary vector pays
// for no copy of the strings. Neither constructor checks that the code and subcode are in the
// table.
RexxError::RexxError(int code, int subcode, std::vector<std::string> inserts)
    : code_(code), subcode_(subcode), inserts_(std::move(inserts)) {}

// For inserts written out at the place of the throw. The order of the list is kept, as
// expand_message() matches by position.
RexxError::RexxError(int code, int subcode, std::initializer_list<std::string_view> inserts)
    : code_(code), subcode_(subcode) {
  // Each view is copied into a string the error owns. The views may refer to temporaries that are
  // gone by the time the error is caught and its message is made.
  for (std::string_view insert : inserts) inserts_.emplace_back(insert);
}

// The number as it is shown to the user: "48.1" for code 48 with subcode 1, but plain "48" when
// the subcode is 0.
std::string RexxError::number() const {
  std::string shown = std::to_string(code_);
  if (subcode_ != 0) {
    shown += '.';
    shown += std::to_string(subcode_);
  }
  return shown;
}

std::string RexxError::message() const {
  // Subcode 0 means there is no specific message, and the result is empty. The general text comes
  // from description() instead.
  if (subcode_ == 0) return {};
  std::string text = expand_message(error_text(code_, subcode_), inserts_);
  // detail is added after the inserts have been expanded, so it is neither cut to
  // max_message_insert nor searched for placeholders.
  if (!detail.empty()) text += ": " + detail;
  return text;
}

// The most specific text the error has: message() when there is a subcode, otherwise the general
// text of the code. The general text is expanded too, because that of 52 has placeholders: the
// inserts F and 100 give: Result returned by "F" is longer than 100 characters. In that case
// detail is not added.
std::string RexxError::description() const {
  return subcode_ == 0 ? expand_message(error_text(code_, 0), inserts_) : message();
}

std::string error_message(const RexxError &error, const std::string &program) {
  std::string message = "Error " + std::to_string(error.code()) + " running \"" + program + "\"";
  // A line of 0 or less counts as not known, and the heading then goes from the program's name
  // straight to the colon.
  if (error.line > 0) message += ", line " + std::to_string(error.line);
  message += ": ";
  // A code without subcodes may have inserts of its own (52).
  message += error.subcode() == 0 ? error.description() : std::string(error_text(error.code(), 0));
  message += '\n';
  // With subcode 0 the heading already carries the description, and message() would be empty, so a
  // second line would add nothing.
  if (error.subcode() != 0) message += "Error " + error.number() + ": " + error.message() + "\n";
  return message;
}

}  // namespace ombrix::rexx
