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

VariablePool::VariablePool() {
  scopes_.push_back(std::make_unique<Scope>());
}

VariablePool::Variable &VariablePool::place_in(Scope &scope, std::string_view name) {
  if (auto exposed = scope.exposed.find(name); exposed != scope.exposed.end()) {
    return *exposed->second;
  }
  auto found = scope.simple.find(name);
  if (found == scope.simple.end()) {
    found = scope.simple.emplace(std::string(name), Variable{}).first;
    found->second.name_size = name.size();
  }
  return found->second;
}

VariablePool::Stem &VariablePool::stem_in(Scope &scope, std::string_view stem) {
  if (auto exposed = scope.exposed_stems.find(stem); exposed != scope.exposed_stems.end()) {
    return *exposed->second;
  }
  auto found = scope.stems.find(stem);
  if (found == scope.stems.end()) found = scope.stems.emplace(std::string(stem), Stem{}).first;
  return found->second;
}

VariablePool::Variable &VariablePool::simple_place(std::string_view name) {
  return place_in(scope(), name);
}

VariablePool::Stem &VariablePool::stem_place(std::string_view stem) {
  return stem_in(scope(), stem);
}

VariablePool::Variable &VariablePool::compound_place(Stem &stem, std::string_view name) {
  auto found = stem.compounds.find(name);
  if (found == stem.compounds.end()) {
    found = stem.compounds.emplace(std::string(name), Variable{}).first;
    found->second.name_size = name.size();
  }
  return found->second;
}

void VariablePool::push_scope() {
  scopes_.push_back(std::make_unique<Scope>());
  walk_.reset();
}

void VariablePool::pop_scope() {
  Scope &own = scope();
  for (auto &[name, variable] : own.simple) drop(variable);
  for (auto &[name, stem] : own.stems) drop_stem(stem);
  scopes_.pop_back();
  walk_.reset();
}

bool VariablePool::expose_simple(std::string_view name) {
  Scope &caller = *scopes_[scopes_.size() - 2];
  const bool made = !caller.exposed.contains(name) && !caller.simple.contains(name);
  scope().exposed.insert_or_assign(std::string(name), &place_in(caller, name));
  return made;
}

bool VariablePool::expose_stem(std::string_view stem) {
  Scope &caller = *scopes_[scopes_.size() - 2];
  const bool made = !caller.exposed_stems.contains(stem) && !caller.stems.contains(stem);
  scope().exposed_stems.insert_or_assign(std::string(stem), &stem_in(caller, stem));
  return made;
}

unsigned char VariablePool::assign(Variable &variable, std::string value,
                                   std::optional<long long> whole) {
  const bool existed = variable.exists;
  if (existed) {
    bytes_ -= variable.value.size();
  } else {
    bytes_ += variable.name_size;
    ++count_;
  }
  bytes_ += value.size();
  variable.value = std::move(value);
  variable.whole = whole;
  variable.whole_written = whole.has_value();
  variable.exists = true;
  variable.dropped = false;
  return existed ? RXSHV_OK : RXSHV_NEWV;
}

void VariablePool::append(Variable &variable, std::string_view text) {
  variable.value += text;
  variable.whole.reset();
  variable.whole_written = false;
  bytes_ += text.size();
}

void VariablePool::drop(Variable &variable) {
  if (!variable.exists) return;
  bytes_ -= variable.name_size + variable.value.size();
  --count_;
  variable.value = std::string();
  variable.whole.reset();
  variable.whole_written = false;
  variable.exists = false;
}

const std::string *VariablePool::compound_value(const Stem &stem, std::string_view name) const {
  auto found = stem.compounds.find(name);
  if (found != stem.compounds.end()) {
    if (found->second.exists) return &found->second.value;
    if (found->second.dropped) return nullptr;
  }
  return stem.value ? &*stem.value : nullptr;
}

void VariablePool::assign_stem(Stem &stem, std::string value) {
  drop_stem(stem);
  bytes_ += value.size();
  stem.value = std::move(value);
}

void VariablePool::drop_stem(Stem &stem) {
  for (auto &[name, variable] : stem.compounds) drop(variable);
  stem.numbered.clear();
  stem.compounds.clear();
  if (stem.value) bytes_ -= stem.value->size();
  stem.value.reset();
  walk_.reset();
}

const VariablePool::Variable *VariablePool::find_variable(std::string_view name) const {
  const std::string_view stem = stem_of(name);
  if (stem.empty()) {
    if (auto exposed = scope().exposed.find(name); exposed != scope().exposed.end()) {
      return exposed->second;
    }
    auto found = scope().simple.find(name);
    return found == scope().simple.end() ? nullptr : &found->second;
  }
  const Stem *found_stem = find_stem(stem);
  if (found_stem == nullptr) return nullptr;
  auto found = found_stem->compounds.find(name);
  return found == found_stem->compounds.end() ? nullptr : &found->second;
}

const VariablePool::Stem *VariablePool::find_stem(std::string_view stem) const {
  if (auto exposed = scope().exposed_stems.find(stem); exposed != scope().exposed_stems.end()) {
    return exposed->second;
  }
  auto found = scope().stems.find(stem);
  return found == scope().stems.end() ? nullptr : &found->second;
}

unsigned char VariablePool::set(std::string_view name, std::string_view value) {
  const std::string_view stem = stem_of(name);
  Variable &variable = stem.empty() ? simple_place(name) : compound_place(stem_place(stem), name);
  return assign(variable, std::string(value));
}

const std::string *VariablePool::find(std::string_view name) const {
  const Variable *variable = find_variable(name);
  return variable != nullptr && variable->exists ? &variable->value : nullptr;
}

bool VariablePool::drop(std::string_view name) {
  const std::string_view stem_name = stem_of(name);
  if (stem_name.empty()) {
    auto *variable = const_cast<Variable *>(find_variable(name));
    if (variable == nullptr || !variable->exists) return false;
    drop(*variable);
    return true;
  }
  Stem &stem = stem_place(stem_name);
  auto found = stem.compounds.find(name);
  const bool existed = found != stem.compounds.end() && found->second.exists;
  if (!stem.value) {
    if (existed) drop(found->second);
    return existed;
  }
  // Dropped after its stem was assigned, a compound is uninitialised, not the stem's value.
  Variable &variable = found != stem.compounds.end() ? found->second : compound_place(stem, name);
  drop(variable);
  variable.dropped = true;
  return true;
}

void VariablePool::set_stem(std::string_view stem, std::string_view value) {
  assign_stem(stem_place(stem), std::string(value));
}

void VariablePool::drop_stem(std::string_view stem) {
  if (const Stem *found = find_stem(stem)) drop_stem(*const_cast<Stem *>(found));
}

const std::string *VariablePool::stem_value(std::string_view stem) const {
  const Stem *found = find_stem(stem);
  return found == nullptr || !found->value ? nullptr : &*found->value;
}

const std::string *VariablePool::compound_value(std::string_view name,
                                                std::string_view stem) const {
  const Stem *found = find_stem(stem);
  return found == nullptr ? nullptr : compound_value(*found, name);
}

void VariablePool::set_limits(std::size_t max_variables, std::size_t max_bytes) {
  max_variables_ = max_variables;
  max_bytes_ = max_bytes;
}

bool VariablePool::fits_limits(std::string_view name, std::string_view value,
                               const std::string *old_value, bool is_new) const {
  if (is_new && count_ >= max_variables_) return false;
  // What the variable would take, and what the others take besides; compared by
  // subtraction, so no sum can wrap.
  const std::size_t others =
      is_new ? bytes_ : bytes_ - name.size() - (old_value ? old_value->size() : 0);
  return value.size() <= max_bytes_ && name.size() <= max_bytes_ - value.size() &&
         others <= max_bytes_ - value.size() - name.size();
}

unsigned char VariablePool::set_within_limits(std::string_view name, std::string_view value) {
  // Looked up first, not made: a refused SET of a new name must leave nothing behind.
  auto *existing = const_cast<Variable *>(find_variable(name));
  const bool is_new = existing == nullptr || !existing->exists;
  if (!fits_limits(name, value, is_new ? nullptr : &existing->value, is_new)) return RXSHV_MEMFL;
  if (existing != nullptr) return assign(*existing, std::string(value));
  return set(name, value);
}

std::map<std::string, std::string, std::less<>> VariablePool::variables() const {
  std::map<std::string, std::string, std::less<>> existing;
  const auto add_compounds = [&](const Stem &stem) {
    for (const auto &[name, variable] : stem.compounds) {
      if (variable.exists) existing.emplace(name, variable.value);
    }
  };
  const Scope &current = scope();
  for (const auto &[name, variable] : current.simple) {
    if (variable.exists) existing.emplace(name, variable.value);
  }
  for (const auto &[name, variable] : current.exposed) {
    if (variable->exists) existing.emplace(name, variable->value);
  }
  for (const auto &[name, stem] : current.stems) add_compounds(stem);
  for (const auto &[name, stem] : current.exposed_stems) add_compounds(*stem);
  return existing;
}

std::optional<std::pair<std::string, std::string>> VariablePool::next_in_walk() {
  if (!walk_) {
    walk_.emplace();
    for (auto &[name, value] : variables()) walk_->push_back(name);
    std::reverse(walk_->begin(), walk_->end());
  }
  // A name goes from the walk as it is returned; one dropped meanwhile is passed over.
  while (!walk_->empty()) {
    std::string name = std::move(walk_->back());
    walk_->pop_back();
    if (const std::string *value = find(name)) return std::pair(std::move(name), *value);
  }
  return std::nullopt;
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

// A name that ends in its only dot names a stem, as in the SAA interface.
bool is_stem_name(std::string_view name) {
  return name.find('.') == name.size() - 1;
}

const std::string *value_of(const VariablePool &pool, std::string_view name) {
  if (is_stem_name(name)) return pool.stem_value(name);
  const std::string_view stem = stem_of(name);
  return stem.empty() ? pool.find(name) : pool.compound_value(name, stem);
}

unsigned char fetch(VariablePool &pool, SHVBLOCK &request, NullValueSet) {
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  const std::string *value = value_of(pool, name);
  // An unset variable's value is its own name.
  const unsigned char copied =
      copy_out(value ? std::string_view(*value) : name, request.shvvalue, request.shvvaluelen);
  return static_cast<unsigned char>(copied | (value ? RXSHV_OK : RXSHV_NEWV));
}

unsigned char set(VariablePool &pool, SHVBLOCK &request, NullValueSet null_value) {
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
  return pool.set_within_limits(name, value);
}

unsigned char drop(VariablePool &pool, SHVBLOCK &request, NullValueSet) {
  const std::string_view name = name_of(request);
  if (!is_valid_variable_name(name)) return RXSHV_BADN;
  if (is_stem_name(name)) {
    const bool existed = pool.stem_value(name) != nullptr;
    pool.drop_stem(name);
    return existed ? RXSHV_OK : RXSHV_NEWV;
  }
  return pool.drop(name) ? RXSHV_OK : RXSHV_NEWV;
}

unsigned char next(VariablePool &pool, SHVBLOCK &request, NullValueSet) {
  const auto variable = pool.next_in_walk();
  if (!variable) return RXSHV_LVAR;
  return static_cast<unsigned char>(
      copy_out(variable->first, request.shvname, request.shvnamelen) |
      copy_out(variable->second, request.shvvalue, request.shvvaluelen));
}

// How a request code is served, and whether it starts the NEXTV walk again (every request
// but NEXTV itself does).
struct RequestForm {
  unsigned char (*serve)(VariablePool &, SHVBLOCK &, NullValueSet);
  bool restarts_walk;
};

std::optional<RequestForm> form_of(unsigned char code) {
  switch (code) {
    case RXSHV_SET:
      return RequestForm{set, true};
    case RXSHV_FETCH:
      return RequestForm{fetch, true};
    case RXSHV_DROPV:
      return RequestForm{drop, true};
    case RXSHV_NEXTV:
      return RequestForm{next, false};
    default:
      return std::nullopt;
  }
}

}  // namespace

namespace detail {

unsigned char serve_request(VariablePool &pool, SHVBLOCK &request,
                            std::optional<unsigned char> answer, NullValueSet null_value) {
  const std::optional<RequestForm> form = form_of(request.shvcode);
  if (!form) return RXSHV_BADF;
  if (form->restarts_walk) pool.restart_walk();
  return answer ? *answer : form->serve(pool, request, null_value);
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

}  // namespace detail
}  // namespace ombrix
