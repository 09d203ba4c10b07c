// The faults a test has planned, read from their text, and the answers they give; and the
// host's variants read from theirs.
#include "fault_plan.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "pool_requests.hpp"
#include "text.hpp"

namespace ombrix {

namespace {

// Reads fault plans and host variants from comma-separated text, and holds the installed plan
// while requests are checked against it. parse_fault_plan passes each entry to add_entry, which
// refuses bad or repeated ones. A plan may also be built by hand, so FaultState::set checks it
// again, builds new tables aside and swaps them in under the mutex. After that pool_answer and
// allocation_fails count the calls made to them and compare the counts with the plan, skipping the
// lock while nothing of their sort is planned. An empty optional from a query means that no fault
// applies.
std::size_t index_of(PoolRequest request) {
  return static_cast<std::size_t>(request);
}

// An empty ProgramInfo is enough, because only whether the name is recognised matters here, not
// the value it would give.
bool is_private_name(std::string_view name) {
  return private_info_of(ProgramInfo{}, name).has_value();
}

// How an entry's text after "=" is read: by_name is NAME:CODE, by_count is K:CODE, the two
// registration forms are a function's name and a code, and allocation is K alone, with no code.
enum class EntryForm { by_name, by_count, registration, deregistration, allocation };

struct EntrySyntax {
  std::string_view kind;
  EntryForm form;
  // Used for the by_name and by_count forms only; in the other rows it is a filler that add_entry
  // never puts into a plan.
  PoolRequest request;
};

// NEXTV appears only as nth-next, since it has no name to match. The order of the rows is the
// order in which an error message lists the kinds.
constexpr EntrySyntax entry_kinds[] = {
    {"set", EntryForm::by_name, PoolRequest::set},
    {"fetch", EntryForm::by_name, PoolRequest::fetch},
    {"drop", EntryForm::by_name, PoolRequest::drop},
    {"syset", EntryForm::by_name, PoolRequest::symbolic_set},
    {"syfetch", EntryForm::by_name, PoolRequest::symbolic_fetch},
    {"sydrop", EntryForm::by_name, PoolRequest::symbolic_drop},
    {"priv", EntryForm::by_name, PoolRequest::private_info},
    {"nth-set", EntryForm::by_count, PoolRequest::set},
    {"nth-fetch", EntryForm::by_count, PoolRequest::fetch},
    {"nth-drop", EntryForm::by_count, PoolRequest::drop},
    {"nth-syset", EntryForm::by_count, PoolRequest::symbolic_set},
    {"nth-syfetch", EntryForm::by_count, PoolRequest::symbolic_fetch},
    {"nth-sydrop", EntryForm::by_count, PoolRequest::symbolic_drop},
    {"nth-next", EntryForm::by_count, PoolRequest::next},
    {"nth-priv", EntryForm::by_count, PoolRequest::private_info},
    {"register", EntryForm::registration, PoolRequest::set},
    {"deregister", EntryForm::deregistration, PoolRequest::set},
    {"alloc", EntryForm::allocation, PoolRequest::set},
};

// Commas separate the kinds except before the last, so the list ends "register, deregister and
// alloc".
std::string kind_list() {
  std::string list;
  constexpr std::size_t count = std::size(entry_kinds);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? " and " : ", ";
    list += entry_kinds[i].kind;
  }
  return list;
}

// A pool fault's count is kept in 32 bits, so add_entry's cast of a checked K loses nothing.
constexpr std::uint64_t largest_nth = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t largest_allocation = std::numeric_limits<std::uint64_t>::max();

// One entry of the plan's text added to plan, or why it cannot be.
std::string add_entry(FaultPlan &plan, std::string_view entry) {
  const auto equals = entry.find('=');
  if (equals == std::string_view::npos) return "not KIND=TARGET:CODE";
  const std::string_view kind = entry.substr(0, equals);
  // Catches a colon before the "=", as in "set:A=5", which would otherwise be reported as an
  // unknown kind "set:A".
  if (kind.find(':') != std::string_view::npos) return "not KIND=TARGET:CODE";
  const auto *syntax = std::find_if(std::begin(entry_kinds), std::end(entry_kinds),
                                    [kind](const EntrySyntax &row) { return row.kind == kind; });
  if (syntax == std::end(entry_kinds)) {
    return "unknown kind \"" + std::string(kind) + "\"; the kinds are " + kind_list();
  }
  std::string_view rest = entry.substr(equals + 1);
  if (syntax->form == EntryForm::allocation) {
    const auto nth = whole_number(rest, 1, largest_allocation);
    if (!nth) return "K must be a whole number from 1 to " + std::to_string(largest_allocation);
    if (!plan.failing_allocations.insert(*nth).second) return "repeats an earlier entry's target";
    return {};
  }
  // The last colon separates the code, so a target may hold colons itself: "register=A:B:5" gives
  // target A:B and code 5.
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return "not KIND=TARGET:CODE";
  const std::string_view target = rest.substr(0, colon);
  const std::string_view code_text = rest.substr(colon + 1);
  if (target.empty()) return "the target is empty";
  const bool registration =
      syntax->form == EntryForm::registration || syntax->form == EntryForm::deregistration;
  // A pool request's code is stored in one byte, a registration's in 32 bits.
  const std::uint64_t largest_code = registration ? std::numeric_limits<std::uint32_t>::max() : 255;
  // A count of 0 marks a fault by name, which is why K starts at 1.
  PoolFault fault{syntax->request, {}, 0, RXSHV_OK};
  if (syntax->form == EntryForm::by_count) {
    const auto nth = whole_number(target, 1, largest_nth);
    if (!nth) return "K must be a whole number from 1 to " + std::to_string(largest_nth);
    fault.nth = static_cast<std::uint32_t>(*nth);
  } else if (syntax->form == EntryForm::by_name) {
    fault.name = target;
    if (std::string why = detail::pool_fault_error(fault); !why.empty()) return why;
  }
  const auto code = whole_number(code_text, 0, largest_code);
  if (!code) return "CODE must be a whole number from 0 to " + std::to_string(largest_code);
  if (registration) {
    // Function names are kept in capitals, so "register=Foo:1,register=FOO:2" is refused as a
    // repeat.
    auto &answers =
        syntax->form == EntryForm::registration ? plan.registrations : plan.deregistrations;
    if (!answers.emplace(upper_cased(target), static_cast<std::uint32_t>(*code)).second) {
      return "repeats an earlier entry's target";
    }
    return {};
  }
  fault.code = static_cast<unsigned char>(*code);
  // Two faults clash when request, count and name all agree. Names are compared in capitals, so
  // "syset=a.1:4,syset=A.1:8" is a repeat, while "set=A:4,nth-set=1:8" is not, because the counts
  // 0 and 1 differ. Faults by count have empty names, so there the count decides.
  const bool repeated =
      std::any_of(plan.pool_faults.begin(), plan.pool_faults.end(), [&](const PoolFault &other) {
        return other.request == fault.request && other.nth == fault.nth &&
               upper_cased(other.name) == upper_cased(fault.name);
      });
  if (repeated) return "repeats an earlier entry's target";
  plan.pool_faults.push_back(std::move(fault));
  return {};
}

// The entries of a comma-separated list, each given to add; throws for an empty one.
template <typename Add>
void for_each_entry(std::string_view text, Add add) {
  // An empty text is an empty list, not a list with one empty entry. A trailing comma does fail:
  // "a," yields "a" and then an empty entry.
  if (text.empty()) return;
  for (;;) {
    const auto comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    if (entry.empty()) {
      throw std::invalid_argument("has an empty entry; entries are separated by single commas");
    }
    add(entry);
    // The test must come before the text is shortened: npos + 1 wraps to 0, nothing would be
    // removed, and the last entry would be read again without end.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

// Stops at the first bad entry with std::invalid_argument, quoting the entry and the reason, so a
// caller never gets half a plan.
FaultPlan parse_fault_plan(std::string_view text) {
  FaultPlan plan;
  for_each_entry(text, [&plan](std::string_view entry) {
    if (std::string why = add_entry(plan, entry); !why.empty()) {
      throw std::invalid_argument("entry \"" + std::string(entry) + "\": " + why);
    }
  });
  return plan;
}

namespace {

// One accepted spelling: apply makes the choice, and given tells whether that choice has been made
// already. Rows that decide the same matter must test the same field, or contradicting entries
// would both be accepted.
struct VariantSyntax {
  std::string_view text;
  void (*apply)(Variants &variants);
  bool (*given)(const Variants &variants);
};

constexpr VariantSyntax variant_kinds[] = {
    {"null-value=empty", [](Variants &v) { v.null_value = NullValueSet::store_empty; },
     [](const Variants &v) { return v.null_value.has_value(); }},
    {"null-value=unset", [](Variants &v) { v.null_value = NullValueSet::leave_unset; },
     [](const Variants &v) { return v.null_value.has_value(); }},
    {"missing-routine=at-call",
     [](Variants &v) { v.registration_check = RegistrationCheck::at_first_call; },
     [](const Variants &v) { return v.registration_check.has_value(); }},
    {"missing-routine=at-registration",
     [](Variants &v) { v.registration_check = RegistrationCheck::at_registration; },
     [](const Variants &v) { return v.registration_check.has_value(); }},
};

}  // namespace

// A choice that the text does not mention stays without a value, so the caller can tell it from
// one made explicitly.
Variants parse_variants(std::string_view text) {
  Variants variants;
  for_each_entry(text, [&variants](std::string_view entry) {
    const auto *row = std::find_if(std::begin(variant_kinds), std::end(variant_kinds),
                                   [entry](const VariantSyntax &r) { return r.text == entry; });
    if (row == std::end(variant_kinds)) {
      throw std::invalid_argument("unknown variant \"" + std::string(entry) +
                                  "\"; known are null-value=empty|unset and "
                                  "missing-routine=at-call|at-registration");
    }
    // Has to be asked before apply, after which it would be true for every row. It refuses
    // "null-value=empty,null-value=unset" and also the same entry given twice.
    if (row->given(variants)) {
      throw std::invalid_argument("variant \"" + std::string(entry) +
                                  "\" chooses again what an earlier entry chose");
    }
    row->apply(variants);
  });
  return variants;
}

namespace detail {

// Returns the reason a fault cannot be used, or an empty string when it can. add_entry calls it
// for faults by name, and FaultState::set for each pool fault of a plan.
std::string pool_fault_error(const PoolFault &fault) {
  if (fault.nth != 0) {
    return fault.name.empty() ? std::string() : "a fault by count names no variable";
  }
  switch (fault.request) {
    case PoolRequest::set:
    case PoolRequest::fetch:
    case PoolRequest::drop:
      // A request names its variable as the pool sees it; any other name would never fail.
      if (!is_direct_name(fault.name)) {
        return "NAME must be a variable name in capitals, as the variable pool sees it";
      }
      return {};
    case PoolRequest::symbolic_set:
    case PoolRequest::symbolic_fetch:
    case PoolRequest::symbolic_drop:
      // A symbolic request takes its name in any case, so the name is put in capitals before it is
      // tested.
      if (!is_valid_variable_name(upper_cased(fault.name))) {
        return "NAME must be a symbol that names a variable";
      }
      return {};
    case PoolRequest::private_info:
      if (!is_private_name(fault.name))
        return "NAME must be VERSION, SOURCE, PARM, PARM.n or QUENAME";
      return {};
    case PoolRequest::next:
      return "a NEXTV fails by its count only (nth-next)";
  }
  // Reached by a request value that the switch does not list.
  return "unknown request";
}

// Everything that can throw because of a bad plan happens on local tables, before the lock is
// taken, so a refused plan leaves the installed one and its counts as they were.
void FaultState::set(const FaultPlan &plan) {
  std::array<Requests, pool_request_kinds> requests;
  for (const PoolFault &fault : plan.pool_faults) {
    // Must come before the indexing below, which would otherwise run past the array.
    if (index_of(fault.request) >= pool_request_kinds) {
      throw std::invalid_argument("a fault of an unknown request");
    }
    if (std::string why = pool_fault_error(fault); !why.empty()) {
      throw std::invalid_argument("fault of \"" + fault.name + "\": " + why);
    }
    Requests &kind = requests[index_of(fault.request)];
    const bool symbolic = fault.request == PoolRequest::symbolic_set ||
                          fault.request == PoolRequest::symbolic_fetch ||
                          fault.request == PoolRequest::symbolic_drop;
    // Symbolic names become keys in capitals, other names as they stand. pool_answer does no
    // folding of its own, so its caller has to pass a symbolic name in capitals.
    const bool added =
        fault.nth != 0
            ? kind.by_count.emplace(fault.nth, fault.code).second
            : kind.by_name.emplace(symbolic ? upper_cased(fault.name) : fault.name, fault.code)
                  .second;
    if (!added) {
      throw std::invalid_argument(
          "two faults of one target: " +
          (fault.nth != 0 ? "request " + std::to_string(fault.nth) : "\"" + fault.name + "\""));
    }
  }
  Answers registrations;
  Answers deregistrations;
  // Names that differ only in case can be separate entries in a plan built by hand, but become one
  // key here, so the clash is found at this point.
  for (const auto &[name, code] : plan.registrations) {
    if (!registrations.emplace(upper_cased(name), code).second) {
      throw std::invalid_argument("two registration faults of \"" + name + "\"");
    }
  }
  for (const auto &[name, code] : plan.deregistrations) {
    if (!deregistrations.emplace(upper_cased(name), code).second) {
      throw std::invalid_argument("two deregistration faults of \"" + name + "\"");
    }
  }
  // allocation_fails adds one before it compares, so a 0 would never match.
  if (plan.failing_allocations.contains(0)) {
    throw std::invalid_argument("allocations are counted from 1");
  }
  std::lock_guard lock(mutex_);
  requests_ = std::move(requests);
  failing_allocations_ = plan.failing_allocations;
  // Counting starts afresh with each plan: K = 1 is the first allocation checked after this call.
  allocations_seen_ = 0;
  registration_answers_ = std::move(registrations);
  deregistration_answers_ = std::move(deregistrations);
  // The flags are set after the tables and under the same lock. A thread that sees a flag set then
  // waits for the mutex and finds the new tables complete.
  pool_armed_ = std::any_of(requests_.begin(), requests_.end(), [](const Requests &kind) {
    return !kind.by_name.empty() || !kind.by_count.empty();
  });
  allocations_armed_ = !failing_allocations_.empty();
}

// Adds one answer to the installed plan and replaces an earlier one for the same name, where set
// would throw. The name is stored as given, so it should come in capitals like the keys that set
// makes.
void FaultState::answer_registration(std::string name, std::uint32_t code) {
  std::lock_guard lock(mutex_);
  registration_answers_[std::move(name)] = code;
}

void FaultState::answer_deregistration(std::string name, std::uint32_t code) {
  std::lock_guard lock(mutex_);
  deregistration_answers_[std::move(name)] = code;
}

// Installing an empty plan also restarts the allocation count, turns both flags off and forgets
// the answers added one by one.
void FaultState::clear() {
  set(FaultPlan{});
}

// Gives the code a request must fail with, or nothing when it should go ahead. The name matters
// only when no fault by count matches.
std::optional<unsigned char> FaultState::pool_answer(PoolRequest request, std::string_view name) {
  if (!pool_armed_.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard lock(mutex_);
  Requests &kind = requests_[index_of(request)];
  // Each request of this kind is counted, whether or not it fails, because K means the Kth request
  // made and not the Kth failure.
  ++kind.seen;
  std::optional<unsigned char> code;
  // The count is tried before the name. With "nth-set=2:8,set=A:16" the first SET of A is answered
  // 16 and the second 8.
  if (auto counted = kind.by_count.find(kind.seen); counted != kind.by_count.end()) {
    code = counted->second;
  } else if (auto named = kind.by_name.find(name); named != kind.by_name.end()) {
    code = named->second;
  }
  // A planned code of 0 lets the request go ahead. Since the count wins, "nth-set=2:0,set=A:16"
  // spares the second SET even when it names A.
  if (code == RXSHV_OK) return std::nullopt;
  return code;
}

bool FaultState::allocation_fails() {
  if (!allocations_armed_.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(mutex_);
  // Counting and comparing happen under one lock, so two threads cannot both be the Kth
  // allocation.
  return failing_allocations_.contains(++allocations_seen_);
}

// Unlike pool_answer, this hands back a planned 0 as an answer, distinct from having none. The
// name is looked up as given, without folding.
std::optional<std::uint32_t> FaultState::registration_answer(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto found = registration_answers_.find(name);
  if (found == registration_answers_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::uint32_t> FaultState::deregistration_answer(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto found = deregistration_answers_.find(name);
  if (found == deregistration_answers_.end()) return std::nullopt;
  return found->second;
}

}  // namespace detail
}  // namespace ombrix
