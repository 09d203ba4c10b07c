// A REXX condition that stops the program: the standard error number and text, and a
// detail line for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace ombrix::rexx {

class RexxError : public std::runtime_error {
 public:
  RexxError(int number, int line, std::string detail)
      : std::runtime_error(detail), number_(number), line_(line), detail_(std::move(detail)) {}
  int number() const { return number_; }
  int line() const { return line_; }
  const std::string &detail() const { return detail_; }

 private:
  int number_;
  int line_;
  std::string detail_;
};

// "Error 43 running "demo.rexx", line 7: Routine not found" and its detail line.
std::string error_message(const std::string &program, const RexxError &error);

// A detail for what standard REXX accepts but this subset does not run.
std::string outside_subset(const std::string &what);

}  // namespace ombrix::rexx
