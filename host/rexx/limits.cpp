// The table of limits and the error that says one was passed.
#include "limits.hpp"

#include <string>

#include "error.hpp"

namespace ombrix::rexx {

namespace {

// In the order of Limit.
constexpr LimitRow rows[] = {
    {"--max-clauses", "stop after N clauses", "more than N clauses", &Limits::clauses},
    {"--max-work", "stop after N units of work", "more than N units of work", &Limits::work},
    {"--max-string", "refuse strings longer than N characters", "a string over N characters",
     &Limits::string_length},
    {"--max-variables", "refuse a variable past the N-th", "more than N variables",
     &Limits::variables},
    {"--max-variable-bytes",
     "refuse variables, arguments, queue and registrations of more than N bytes",
     "over N bytes held", &Limits::variable_bytes},
    {"--max-program-bytes", "refuse a program, or an INTERPRET string, longer than N bytes",
     "program text over N bytes", &Limits::program_bytes},
    {"--max-seconds", "stop after N seconds of processor time (0: no limit)",
     "over N seconds of processor time", &Limits::seconds},
    {"--max-streams", "refuse to open more than N streams", "more than N streams open",
     &Limits::streams},
};

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and callers have
// nothing to free.
std::span<const LimitRow> limit_rows() {
  return rows;
}

// The enumerator's value is the index, with no range check: a new Limit needs its row at the same
// position in the table.
const LimitRow &limit_row(Limit limit) {
  return rows[static_cast<std::size_t>(limit)];
}

void limit_passed(Limit limit, const Limits &limits) {
  const LimitRow &row = limit_row(limit);
  std::string description(row.passed);
  // Only the first capital N gives way to the limit's value, so each row's text needs one: with
  // clauses at 1000, "more than N clauses" becomes "more than 1000 clauses (--max-clauses)".
  description.replace(description.find('N'), 1, std::to_string(limits.*row.field));
  description += " (";
  description += row.option;
  description += ")";
  RexxError error(5, 1, {description});
  // True for the three limits whose rows say "stop after", false for those that refuse a single
  // request.
  error.ends_program = limit == Limit::clauses || limit == Limit::work || limit == Limit::seconds;
  throw error;
}

}  // namespace ombrix::rexx

namespace ombrix {

// LimitRow is an alias of LimitOption, so the table passes out unconverted.
std::span<const LimitOption> limit_options() {
  return rexx::limit_rows();
}

}  // namespace ombrix
