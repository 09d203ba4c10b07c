// The table of limits and the error that says one was passed.
#include "limits.hpp"

#include <string>

#include "error.hpp"

namespace ombrix::rexx {

namespace {

constexpr LimitRow rows[] = {
    {Limit::clauses, "--max-clauses", &Limits::clauses, "stop after N clauses",
     "more than N clauses"},
    {Limit::work, "--max-work", &Limits::work, "stop after N units of work",
     "more than N units of work"},
    {Limit::string_length, "--max-string", &Limits::string_length,
     "refuse strings longer than N characters", "a string over N characters"},
    {Limit::variables, "--max-variables", &Limits::variables, "refuse a variable past the N-th",
     "more than N variables"},
    {Limit::variable_bytes, "--max-variable-bytes", &Limits::variable_bytes,
     "refuse variables, arguments, queue and registrations of more than N bytes",
     "over N bytes held"},
    {Limit::program_bytes, "--max-program-bytes", &Limits::program_bytes,
     "refuse a program, or an INTERPRET string, longer than N bytes", "program text over N bytes"},
    {Limit::seconds, "--max-seconds", &Limits::seconds,
     "stop after N seconds of processor time (0: no limit)", "over N seconds of processor time"},
    {Limit::streams, "--max-streams", &Limits::streams, "refuse to open more than N streams",
     "more than N streams open"},
};

}  // namespace

std::span<const LimitRow> limit_rows() {
  return rows;
}

const LimitRow &limit_row(Limit limit) {
  return rows[static_cast<std::size_t>(limit)];
}

void limit_passed(Limit limit, const Limits &limits) {
  const LimitRow &row = limit_row(limit);
  std::string description(row.passed);
  description.replace(description.find('N'), 1, std::to_string(limits.*row.field));
  description += " (";
  description += row.option;
  description += ")";
  throw RexxError(5, 1, {description});
}

}  // namespace ombrix::rexx
