// A Context for calling built-in functions outside a program: settings and state a test sets,
// the work it was charged, and the NOTREADY conditions raised.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rexx/builtins.hpp"
#include "rexx/streams.hpp"

namespace qalpik_test {

class FakeContext : public ombrix::rexx::Context {
 public:
  ombrix::rexx::Limits limits_value;
  ombrix::rexx::NumericSettings settings;
  std::uint64_t work = 0;
  ombrix::rexx::TimeStamp now = 0;  // what clause_time gives
  std::optional<ombrix::rexx::TimeStamp> origin;
  ombrix::rexx::RandomState random_state;
  ombrix::rexx::StreamPolicy policy;
  std::vector<std::pair<std::string, std::string>> notready;  // stream and description

  const ombrix::rexx::Limits &limits() const override { return limits_value; }
  ombrix::rexx::ArithmeticContext arithmetic() override {
    ombrix::rexx::ArithmeticContext context;
    context.settings = settings;
    context.work = &work;
    context.limits = &limits_value;
    return context;
  }
  void charge(std::uint64_t units) override {
    work += units;
    if (work > limits_value.work)
      ombrix::rexx::limit_passed(ombrix::rexx::Limit::work, limits_value);
  }
  ombrix::rexx::TimeStamp clause_time() override { return now; }
  std::optional<ombrix::rexx::TimeStamp> &elapsed_origin() override { return origin; }
  ombrix::rexx::RandomState &random() override { return random_state; }
  ombrix::rexx::Streams &streams() override {
    if (!streams_) streams_.emplace(policy);
    return *streams_;
  }
  void raise_notready(std::string_view stream, std::string_view description) override {
    notready.emplace_back(stream, description);
  }

 private:
  std::optional<ombrix::rexx::Streams> streams_;
};

}  // namespace qalpik_test
