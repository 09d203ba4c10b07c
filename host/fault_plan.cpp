// The faults a test has planned, and the answers they give.
#include "fault_plan.hpp"

namespace ombrix::detail {

namespace {

template <typename Code, typename Answers>
std::optional<Code> answer_for(const Answers &answers, std::string_view name) {
  auto found = answers.find(name);
  if (found == answers.end()) return std::nullopt;
  return found->second;
}

}  // namespace

void FaultPlan::fail_nth_set(unsigned nth, unsigned char code) {
  std::lock_guard lock(mutex_);
  sets_seen_ = 0;
  failing_set_ = nth;
  failing_set_code_ = code;
  rearm();
}

void FaultPlan::fail_sets_of(std::string name, unsigned char code) {
  std::lock_guard lock(mutex_);
  failing_set_names_[std::move(name)] = code;
  rearm();
}

void FaultPlan::answer_registration(std::string name, std::uint32_t code) {
  std::lock_guard lock(mutex_);
  registration_answers_[std::move(name)] = code;
}

void FaultPlan::answer_deregistration(std::string name, std::uint32_t code) {
  std::lock_guard lock(mutex_);
  deregistration_answers_[std::move(name)] = code;
}

void FaultPlan::clear() {
  std::lock_guard lock(mutex_);
  sets_seen_ = 0;
  failing_set_ = 0;
  failing_set_names_.clear();
  registration_answers_.clear();
  deregistration_answers_.clear();
  rearm();
}

std::optional<unsigned char> FaultPlan::pool_answer(const SHVBLOCK &request) {
  if (request.shvcode != RXSHV_SET || !sets_armed_) return std::nullopt;
  std::lock_guard lock(mutex_);
  ++sets_seen_;
  std::optional<unsigned char> code;
  if (failing_set_ != 0 && sets_seen_ == failing_set_) {
    code = failing_set_code_;
  } else if (request.shvname.strptr != nullptr) {
    code = answer_for<unsigned char>(
        failing_set_names_, std::string_view(request.shvname.strptr, request.shvname.strlength));
  }
  if (code == RXSHV_OK) return std::nullopt;
  return code;
}

std::optional<std::uint32_t> FaultPlan::registration_answer(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return answer_for<std::uint32_t>(registration_answers_, name);
}

std::optional<std::uint32_t> FaultPlan::deregistration_answer(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return answer_for<std::uint32_t>(deregistration_answers_, name);
}

}  // namespace ombrix::detail
