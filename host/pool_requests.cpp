// The host's side of each RexxVariablePool request: checking the request, applying the fault
// plan, and copying values out; the Pool does the work on variables.
#include "pool_requests.hpp"

#include <algorithm>
#include <cstring>

#include "text.hpp"

namespace ombrix::detail {

namespace {

std::string_view name_of(const SHVBLOCK &request) {
  if (request.shvname.strptr == nullptr) return {};
  return {request.shvname.strptr, request.shvname.strlength};
}

// Copies text into a caller's buffer of capacity bytes; RXSHV_TRUNC when it does not fit.
// A caller without a buffer gets one from RexxAllocateMemory, which it then owns: the text
// and a terminating NUL, its capacity the text's length plus one.
unsigned char copy_out(std::string_view text, RXSTRING &target, std::size_t &capacity) {
  if (target.strptr == nullptr) {
    target.strptr = static_cast<char *>(RexxAllocateMemory(text.size() + 1));
    if (target.strptr == nullptr) return RXSHV_MEMFL;
    target.strptr[text.size()] = '\0';
    capacity = text.size() + 1;
  }
  const std::size_t length = std::min(text.size(), capacity);
  if (length > 0) std::memcpy(target.strptr, text.data(), length);
  target.strlength = length;
  return length < text.size() ? RXSHV_TRUNC : RXSHV_OK;
}

unsigned char set(Pool &pool, SHVBLOCK &request, std::string_view name, bool symbolic,
                  NullValueSet null_value) {
  if (request.shvvalue.strptr == nullptr) {
    // No value at all, as opposed to an empty one: stored empty, or left uninitialised.
    if (null_value == NullValueSet::leave_unset) return pool.set(name, symbolic, std::nullopt);
    return pool.set(name, symbolic, std::string_view());
  }
  return pool.set(name, symbolic,
                  std::string_view(request.shvvalue.strptr, request.shvvalue.strlength));
}

unsigned char fetch(Pool &pool, SHVBLOCK &request, std::string_view name, bool symbolic,
                    NullValueSet) {
  std::string value;
  const unsigned char found = pool.fetch(name, symbolic, value);
  if ((found & RXSHV_MEMFL) != 0) return found;
  return static_cast<unsigned char>(found | copy_out(value, request.shvvalue, request.shvvaluelen));
}

unsigned char drop(Pool &pool, SHVBLOCK &, std::string_view name, bool symbolic, NullValueSet) {
  return pool.drop(name, symbolic);
}

unsigned char next(Pool &pool, SHVBLOCK &request, std::string_view, bool, NullValueSet) {
  std::string name;
  std::string value;
  const unsigned char found = pool.next(name, value);
  if (found != RXSHV_OK) return found;
  const bool had_name_buffer = request.shvname.strptr != nullptr;
  const unsigned char name_copied = copy_out(name, request.shvname, request.shvnamelen);
  if (name_copied == RXSHV_MEMFL) return RXSHV_MEMFL;
  const unsigned char value_copied = copy_out(value, request.shvvalue, request.shvvaluelen);
  if (value_copied == RXSHV_MEMFL && !had_name_buffer) {
    // Nothing half-given: the name's buffer goes back too.
    RexxFreeMemory(request.shvname.strptr);
    request.shvname.strptr = nullptr;
    request.shvname.strlength = 0;
  }
  return static_cast<unsigned char>(name_copied | value_copied);
}

unsigned char private_info(Pool &pool, SHVBLOCK &request, std::string_view name, bool,
                           NullValueSet) {
  const std::optional<std::string> info = pool.private_info(name);
  if (!info) return RXSHV_BADN;
  return copy_out(*info, request.shvvalue, request.shvvaluelen);
}

enum class NameForm { none, direct, symbolic, private_name };

struct RequestForm {
  unsigned char code;
  PoolRequest kind;
  NameForm name;
  unsigned char (*serve)(Pool &, SHVBLOCK &, std::string_view, bool, NullValueSet);
};

constexpr RequestForm request_forms[] = {
    {RXSHV_SET, PoolRequest::set, NameForm::direct, set},
    {RXSHV_FETCH, PoolRequest::fetch, NameForm::direct, fetch},
    {RXSHV_DROPV, PoolRequest::drop, NameForm::direct, drop},
    {RXSHV_SYSET, PoolRequest::symbolic_set, NameForm::symbolic, set},
    {RXSHV_SYFET, PoolRequest::symbolic_fetch, NameForm::symbolic, fetch},
    {RXSHV_SYDRO, PoolRequest::symbolic_drop, NameForm::symbolic, drop},
    {RXSHV_NEXTV, PoolRequest::next, NameForm::none, next},
    {RXSHV_PRIV, PoolRequest::private_info, NameForm::private_name, private_info},
};

}  // namespace

unsigned char serve_request(Pool &pool, SHVBLOCK &request, FaultState &faults,
                            NullValueSet null_value) {
  // RXSHV_EXIT sets an exit handler's value; with no exit handler running it is refused as
  // any code the host does not serve.
  const auto *form =
      std::find_if(std::begin(request_forms), std::end(request_forms),
                   [&request](const RequestForm &row) { return row.code == request.shvcode; });
  if (form == std::end(request_forms)) return RXSHV_BADF;
  if (form->kind != PoolRequest::next) pool.restart_walk();
  std::string_view name = name_of(request);
  std::string upper;
  if (form->name == NameForm::symbolic) {
    upper = upper_cased(name);
    name = upper;
  }
  if (auto answer = faults.pool_answer(form->kind, form->name == NameForm::none ? "" : name)) {
    return *answer;
  }
  const bool valid = form->name == NameForm::direct     ? is_direct_name(name)
                     : form->name == NameForm::symbolic ? is_valid_variable_name(name)
                                                        : true;
  if (!valid) return RXSHV_BADN;
  return form->serve(pool, request, name, form->name == NameForm::symbolic, null_value);
}

bool is_cyclic(const SHVBLOCK *first) {
  // Floyd's tortoise and hare: constant space, and at most three steps per block of a chain
  // that ends.
  const SHVBLOCK *slow = first;
  const SHVBLOCK *fast = first;
  while (fast != nullptr && fast->shvnext != nullptr) {
    slow = slow->shvnext;
    fast = fast->shvnext->shvnext;
    if (slow == fast) return true;
  }
  return false;
}

}  // namespace ombrix::detail
