// Fault injection: answers the host gives on purpose instead of doing what it was asked, so
// that a package's handling of every failure can be tested. The host consults the plan before
// it serves a request or allocates; serving itself knows nothing of faults.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ombrix.hpp"

namespace ombrix::detail {

inline constexpr std::size_t pool_request_kinds = 8;

// Why a planned fault of a variable-pool request can never act, or empty when it can: a
// name the pool never sees, a count of 0, a NEXTV named by a variable.
std::string pool_fault_error(const PoolFault &fault);

class FaultState {
 public:
  // Replaces the plan in force; its counts start from 1. Throws std::invalid_argument.
  void set(const FaultPlan &plan);
  void answer_registration(std::string name, std::uint32_t code);
  void answer_deregistration(std::string name, std::uint32_t code);
  void clear();

  // The answer that stands in for serving a request of this kind for name (a symbolic one
  // upper-cased), if the plan fails it; every request counts, failed or not.
  std::optional<unsigned char> pool_answer(PoolRequest request, std::string_view name);
  // Whether this RexxAllocateMemory call is one the plan fails.
  bool allocation_fails();
  std::optional<std::uint32_t> registration_answer(std::string_view name) const;
  std::optional<std::uint32_t> deregistration_answer(std::string_view name) const;

 private:
  struct Requests {
    std::map<std::string, unsigned char, std::less<>> by_name;
    std::map<std::uint64_t, unsigned char> by_count;
    std::uint64_t seen = 0;
  };
  using Answers = std::map<std::string, std::uint32_t, std::less<>>;

  mutable std::mutex mutex_;
  // Unarmed, a request or an allocation costs one atomic load and takes no lock.
  std::atomic<bool> pool_armed_{false};
  std::atomic<bool> allocations_armed_{false};
  std::array<Requests, pool_request_kinds> requests_;
  std::set<std::uint64_t> failing_allocations_;
  std::uint64_t allocations_seen_ = 0;
  Answers registration_answers_;
  Answers deregistration_answers_;
};

}  // namespace ombrix::detail
