// A program's variables and the RexxVariablePool requests served against them.
#include <algorithm>
#include <cstring>

#include "pool_requests.hpp"

namespace ombrix {

namespace {

// The stem of a compound's derived name: everything up to and including its first dot.
std::string_view stem_of(std::string_view name) {
  const auto dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot + 1);
}

}  // namespace

VariablePool::Stem *VariablePool::assigned_stem_of(std::string_view name) {
  const std::string_view stem = stem_of(name);
  if (stem.empty()) return nullptr;
  auto found = stems_.find(stem);
  return found == stems_.end() ? nullptr : &found->second;
}

unsigned char VariablePool::set(std::string_view name, std::string_view value) {
  if (Stem *stem = assigned_stem_of(name)) {
    if (auto dropped = stem->dropped.find(name); dropped != stem->dropped.end()) {
      bytes_ -= dropped->size();
      stem->dropped.erase(dropped);
    }
  }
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
  bool existed = false;
  if (auto found = values_.find(name); found != values_.end()) {
    if (walk_after_ && *walk_after_ == name) walk_after_.reset();
    bytes_ -= found->first.size() + found->second.size();
    values_.erase(found);
    existed = true;
  }
  // Dropped after its stem was assigned, a compound is uninitialised, not the stem's value.
  if (Stem *stem = assigned_stem_of(name)) {
    if (stem->dropped.emplace(name).second) bytes_ += name.size();
    existed = true;
  }
  return existed;
}

void VariablePool::set_stem(std::string_view stem, std::string_view value) {
  drop_stem(stem);
  stems_.emplace(std::string(stem), Stem{std::string(value), {}});
  bytes_ += stem.size() + value.size();
}

void VariablePool::drop_stem(std::string_view stem) {
  auto first = values_.lower_bound(stem);
  auto last = first;
  while (last != values_.end() && last->first.starts_with(stem)) {
    bytes_ -= last->first.size() + last->second.size();
    ++last;
  }
  values_.erase(first, last);
  if (auto found = stems_.find(stem); found != stems_.end()) {
    bytes_ -= found->first.size() + found->second.value.size();
    for (const std::string &dropped : found->second.dropped) bytes_ -= dropped.size();
    stems_.erase(found);
  }
  walk_after_.reset();
}

const std::string *VariablePool::stem_value(std::string_view stem) const {
  auto found = stems_.find(stem);
  return found == stems_.end() ? nullptr : &found->second.value;
}

const std::string *VariablePool::compound_value(std::string_view name,
                                                std::string_view stem) const {
  if (const std::string *own = find(name)) return own;
  auto found = stems_.find(stem);
  if (found == stems_.end() || found->second.dropped.contains(name)) return nullptr;
  return &found->second.value;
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
unsigned char copy_out(std::string_view text, RXSTRING &target, std::size_t capacity) {
  if (target.strptr == nullptr) return RXSHV_MEMFL;
  const std::size_t length = std::min(text.size(), capacity);
  if (length > 0) std::memcpy(target.strptr, text.data(), length);
  target.strlength = length;
  return length < text.size() ? RXSHV_TRUNC : RXSHV_OK;
}

// A name that ends in its only dot names a stem, as in the SAA interface.
bool is_stem_name(std::string_view name) {
  return name.find('.') == name.size() - 1;
}

const std::string *value_of(const VariablePool &pool, std::string_view name) {
  if (is_stem_name(name)) return pool.stem_value(name);
  const std::string_view stem = stem_of(name);
  return stem.empty() ? pool.find(name) : pool.compound_value(name, stem);
}

unsigned char fetch(VariablePool &pool, SHVBLOCK &request) {
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  const std::string *value = value_of(pool, name);
  // An unset variable's value is its own name.
  const unsigned char copied =
      copy_out(value ? std::string_view(*value) : name, request.shvvalue, request.shvvaluelen);
  return static_cast<unsigned char>(copied | (value ? RXSHV_OK : RXSHV_NEWV));
}

unsigned char drop(VariablePool &pool, const SHVBLOCK &request) {
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  if (is_stem_name(name)) {
    const bool existed = pool.stem_value(name) != nullptr;
    pool.drop_stem(name);
    return existed ? RXSHV_OK : RXSHV_NEWV;
  }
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

unsigned char serve_set(VariablePool &pool, const SHVBLOCK &request, unsigned char injected,
                        NullValueSet null_value) {
  pool.restart_walk();
  if (injected != RXSHV_OK) return injected;
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  if (request.shvvalue.strptr == nullptr && null_value == NullValueSet::leave_unset) {
    // No value at all, as opposed to an empty one: the variable is left uninitialised.
    if (is_stem_name(name)) {
      pool.drop_stem(name);
    } else {
      pool.drop(name);
    }
    return RXSHV_OK;
  }
  const std::string_view value =
      request.shvvalue.strptr == nullptr
          ? std::string_view()
          : std::string_view(request.shvvalue.strptr, request.shvvalue.strlength);
  if (is_stem_name(name)) {
    const bool existed = pool.stem_value(name) != nullptr;
    pool.set_stem(name, value);
    return existed ? RXSHV_OK : RXSHV_NEWV;
  }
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
