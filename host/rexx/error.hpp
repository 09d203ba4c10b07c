// The errors of the language: each has a number, its code and subcode (40.11 is code 40,
// subcode 11), and a message made from the standard text of that number and its inserts.
// Every error of a program, of the interpreter and of a built-in is one of these, so that
// SIGNAL ON SYNTAX traps them all alike.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix::rexx {

class RexxError : public std::exception {
 public:
  // inserts replace the text's <...> insertions in order.
  RexxError(int code, int subcode, std::vector<std::string> inserts = {});
  RexxError(int code, int subcode, std::initializer_list<std::string_view> inserts);

  int code() const { return code_; }
  int subcode() const { return subcode_; }
  // "40.11", or "36" for an error without subcode, as CONDITION('D') and the messages show it.
  std::string number() const;
  // The subcode's text with its inserts, or empty for subcode 0.
  std::string message() const;
  // As the SYNTAX condition describes the error: the message, or the code's own text for an
  // error without subcode.
  std::string description() const;
  const char *what() const noexcept override { return "REXX error"; }

  // Where it arose: the line of the clause, once known (0 until then), and whether it came
  // from the text of an INTERPRET.
  int line = 0;
  bool in_interpret = false;
  // More than the standard text says, shown after the message: why a routine was not found.
  std::string detail;
  // A limit on the time a program takes: it ends the program, whatever SIGNAL ON SYNTAX,
  // as a trap could otherwise run on past the limit for ever.
  bool ends_program = false;

 private:
  int code_;
  int subcode_;
  std::vector<std::string> inserts_;
};

// The standard text of an error number, with its insertions still in it; empty when the
// number has none. The limits it names are ombrix's own.
std::string_view error_text(int code, int subcode);

// text with each <...> insertion replaced by the next insert, each cut to 50 characters (with
// "..." after the closing quote where a cut insert stands in quotes).
std::string expand_message(std::string_view text, const std::vector<std::string> &inserts);

// The error message: "Error 43 running "prog", line 7: Routine not found", and the
// subcode's line when the error has one, each line ended.
std::string error_message(const RexxError &error, const std::string &program);

// The limits an error text names.
inline constexpr int max_name_length = 250;         // of a symbol
inline constexpr int max_environment_length = 250;  // of an ADDRESS environment's name
inline constexpr int max_message_insert = 50;

}  // namespace ombrix::rexx
