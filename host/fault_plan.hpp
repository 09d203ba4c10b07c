// Fault injection: answers the host gives on purpose instead of doing what it was asked, so
// that a package's handling of every failure can be tested. The host consults the plan before
// it serves a request; serving itself knows nothing of faults.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <ombrix/saa.h>

namespace ombrix::detail {

class FaultPlan {
 public:
  // The SET requests made from now on are counted from 1; the nth answers code.
  void fail_nth_set(unsigned nth, unsigned char code);
  // Every SET of the variable name answers code.
  void fail_sets_of(std::string name, unsigned char code);
  // Registering or dropping the (upper-cased) name answers code and does nothing.
  void answer_registration(std::string name, std::uint32_t code);
  void answer_deregistration(std::string name, std::uint32_t code);
  void clear();

  // The answer that stands in for serving this variable-pool request, if the plan fails it.
  // A planned code of RXSHV_OK lets the request through.
  std::optional<unsigned char> pool_answer(const SHVBLOCK &request);
  std::optional<std::uint32_t> registration_answer(std::string_view name) const;
  std::optional<std::uint32_t> deregistration_answer(std::string_view name) const;

 private:
  template <typename Code>
  using Answers = std::map<std::string, Code, std::less<>>;

  void rearm() { sets_armed_ = failing_set_ != 0 || !failing_set_names_.empty(); }

  mutable std::mutex mutex_;
  // Unarmed, a SET costs one atomic load and takes no lock.
  std::atomic<bool> sets_armed_{false};
  unsigned sets_seen_ = 0;
  unsigned failing_set_ = 0;
  unsigned char failing_set_code_ = RXSHV_OK;
  Answers<unsigned char> failing_set_names_;
  Answers<std::uint32_t> registration_answers_;
  Answers<std::uint32_t> deregistration_answers_;
};

}  // namespace ombrix::detail
