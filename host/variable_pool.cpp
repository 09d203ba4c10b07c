// A program's variables and the RexxVariablePool requests served against them.
#include <algorithm>
#include <cstring>

#include "pool_requests.hpp"

namespace ombrix {

unsigned char VariablePool::set(std::string_view name, std::string_view value) {
  auto found = values_.find(name);
  if (found != values_.end()) {
    bytes_ = bytes_ - found->second.size() + value.size();
    found->second.assign(value);
    return RXSHV_OK;
  }
  values_.emplace(std::string(name), std::string(value));
  bytes_ += name.size() + value.size();
  return RXSHV_NEWV;
}

const std::string *VariablePool::find(std::string_view name) const {
  auto found = values_.find(name);
  return found == values_.end() ? nullptr : &found->second;
}

bool VariablePool::drop(std::string_view name) {
  auto found = values_.find(name);
  if (found == values_.end()) return false;
  if (walk_after_ && *walk_after_ == name) walk_after_.reset();
  bytes_ -= found->first.size() + found->second.size();
  values_.erase(found);
  return true;
}

void VariablePool::drop_prefixed(std::string_view prefix) {
  auto first = values_.lower_bound(prefix);
  auto last = first;
  while (last != values_.end() && last->first.starts_with(prefix)) {
    bytes_ -= last->first.size() + last->second.size();
    ++last;
  }
  values_.erase(first, last);
  walk_after_.reset();
}

const std::pair<const std::string, std::string> *VariablePool::next_in_walk() {
  auto next = walk_after_ ? values_.upper_bound(*walk_after_) : values_.begin();
  if (next == values_.end()) return nullptr;
  walk_after_ = next->first;
  return &*next;
}

namespace {

bool is_symbol_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '!' || c == '?' ||
         c == '_';
}

}  // namespace

bool is_valid_variable_name(std::string_view name) {
  if (name.empty()) return false;
  if ((name.front() >= '0' && name.front() <= '9') || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), is_symbol_character);
}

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

unsigned char fetch(VariablePool &pool, SHVBLOCK &request) {
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  const std::string *value = pool.find(name);
  // An unset variable's value is its own name.
  const unsigned char copied =
      copy_out(value ? std::string_view(*value) : name, request.shvvalue, request.shvvaluelen);
  return static_cast<unsigned char>(copied | (value ? RXSHV_OK : RXSHV_NEWV));
}

unsigned char drop(VariablePool &pool, const SHVBLOCK &request) {
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  return pool.drop(name) ? RXSHV_OK : RXSHV_NEWV;
}

unsigned char next(VariablePool &pool, SHVBLOCK &request) {
  const auto *variable = pool.next_in_walk();
  if (variable == nullptr) return RXSHV_LVAR;
  return static_cast<unsigned char>(
      copy_out(variable->first, request.shvname, request.shvnamelen) |
      copy_out(variable->second, request.shvvalue, request.shvvaluelen));
}

}  // namespace

namespace detail {

unsigned char serve_set(VariablePool &pool, const SHVBLOCK &request, unsigned char injected) {
  pool.restart_walk();
  if (injected != RXSHV_OK) return injected;
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  const std::string_view value =
      request.shvvalue.strptr == nullptr
          ? std::string_view()
          : std::string_view(request.shvvalue.strptr, request.shvvalue.strlength);
  return pool.set(name, value);
}

unsigned char serve_other(VariablePool &pool, SHVBLOCK &request) {
  switch (request.shvcode) {
    case RXSHV_FETCH:
      pool.restart_walk();
      return fetch(pool, request);
    case RXSHV_DROPV:
      pool.restart_walk();
      return drop(pool, request);
    case RXSHV_NEXTV:
      return next(pool, request);
    default:
      return RXSHV_BADF;
  }
}

std::string_view set_name(const SHVBLOCK &request) {
  return name_of(request);
}

}  // namespace detail
}  // namespace ombrix
