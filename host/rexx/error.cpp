// Standard REXX error texts and how ombrix reports an error.
#include "error.hpp"

#include <utility>

namespace ombrix::rexx {

namespace {

constexpr std::pair<int, const char *> error_texts[] = {
    {3, "Failure during initialization"},
    {5, "System resources exhausted"},
    {6, "Unmatched \"/*\" or quote"},
    {7, "WHEN or OTHERWISE expected"},
    {8, "Unexpected THEN or ELSE"},
    {9, "Unexpected WHEN or OTHERWISE"},
    {10, "Unexpected or unmatched END"},
    {11, "Control stack full"},
    {13, "Invalid character in program"},
    {14, "Incomplete DO/SELECT/IF"},
    {15, "Invalid hexadecimal or binary string"},
    {17, "Unexpected PROCEDURE"},
    {18, "THEN expected"},
    {19, "String or symbol expected"},
    {20, "Name expected"},
    {21, "Invalid data on end of clause"},
    {25, "Invalid sub-keyword found"},
    {26, "Invalid whole number"},
    {27, "Invalid DO syntax"},
    {28, "Invalid LEAVE or ITERATE"},
    {31, "Name starts with number or \".\""},
    {34, "Logical value not \"0\" or \"1\""},
    {35, "Invalid expression"},
    {36, "Unmatched \"(\" in expression"},
    {37, "Unexpected \",\" or \")\""},
    {38, "Invalid template or pattern"},
    {40, "Incorrect call to routine"},
    {41, "Bad arithmetic conversion"},
    {42, "Arithmetic overflow/underflow"},
    {43, "Routine not found"},
    {44, "Function did not return data"},
    {45, "No data specified on function RETURN"},
    {46, "Invalid variable reference"},
    {49, "Interpretation error"},
};

// The standard text of an error number.
const char *error_text(int number) {
  for (const auto &[known, text] : error_texts) {
    if (known == number) return text;
  }
  return "Interpretation error";
}

}  // namespace

std::string error_message(const std::string &program, const RexxError &error) {
  std::string message = "Error " + std::to_string(error.number()) + " running \"" + program + "\"";
  if (error.line() > 0) message += ", line " + std::to_string(error.line());
  message += ": ";
  message += error_text(error.number());
  message += "\n";
  if (!error.detail().empty())
    message += "Error " + std::to_string(error.number()) + ": " + error.detail() + "\n";
  return message;
}

std::string outside_subset(const std::string &what) {
  return what + " is outside the subset of REXX that ombrix runs (see docs/ombrix.md)";
}

}  // namespace ombrix::rexx
