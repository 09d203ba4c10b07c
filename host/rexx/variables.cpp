// The pools of a program's variables and what they hold against the limits.
#include "variables.hpp"

#include "text.hpp"

namespace ombrix::rexx {

Variables::Variables() {
  push_scope();
}

void Variables::set_limits(std::uint64_t max_variables, std::uint64_t max_bytes) {
  max_variables_ = max_variables;
  max_bytes_ = max_bytes;
}

void Variables::count_entry(std::size_t name_size) {
  bytes_ += name_size + entry_overhead;
}

void Variables::uncount_entry(std::size_t name_size) {
  bytes_ -= name_size + entry_overhead;
}

void Variables::push_scope() {
  auto scope = std::make_unique<Scope>();
  scope->serial = next_serial_++;
  scopes_.push_back(std::move(scope));
  restart_walk();
}

void Variables::pop_scope() {
  Scope &own = scope();
  // The caller's variables it exposed stay as they are: let them go first, so that dropping
  // the scope's own stems below reaches none of them.
  for (auto &[name, variable] : own.exposed) {
    --variable->pins;
    uncount_entry(name.size());
  }
  for (auto &[name, stem] : own.exposed_stems) {
    --stem->pins;
    uncount_entry(name.size());
  }
  for (auto &[name, variable] : own.exposed_compounds) {
    --variable->pins;
    uncount_entry(name.size());
  }
  own.exposed_compounds.clear();
  for (auto &[name, variable] : own.simple) {
    if (variable.has_value) {
      bytes_ -= variable.value.size();
      --count_;
    }
    uncount_entry(name.size());
  }
  for (auto &[name, stem] : own.stems) {
    drop_stem(stem, name);
    uncount_entry(name.size());
  }
  scopes_.pop_back();
  restart_walk();
}

bool Variables::expose_simple(std::string_view name) {
  if (scope().exposed.contains(name)) return true;
  if (!room_for(name.size() + entry_overhead)) return false;
  // The caller's place, made in the caller's scope.
  std::unique_ptr<Scope> own = std::move(scopes_.back());
  scopes_.pop_back();
  Variable &caller = simple_place(name);
  scopes_.push_back(std::move(own));
  ++caller.pins;
  scope().exposed.emplace(std::string(name), &caller);
  count_entry(name.size());
  return true;
}

bool Variables::expose_stem(std::string_view stem) {
  if (scope().exposed_stems.contains(stem)) return true;
  if (!room_for(stem.size() + entry_overhead)) return false;
  // The caller's place, made in the caller's scope.
  std::unique_ptr<Scope> own = std::move(scopes_.back());
  scopes_.pop_back();
  Stem &caller = stem_place(stem);
  scopes_.push_back(std::move(own));
  ++caller.pins;
  scope().exposed_stems.emplace(std::string(stem), &caller);
  count_entry(stem.size());
  return true;
}

bool Variables::expose_compound(std::string_view stem, std::string_view tail) {
  std::string name(stem);
  name += tail;
  if (scope().exposed_compounds.contains(name)) return true;
  if (!room_for(2 * (name.size() + entry_overhead))) return false;
  std::unique_ptr<Scope> own = std::move(scopes_.back());
  scopes_.pop_back();
  Stem &caller_stem = stem_place(stem);
  Variable &caller = compound_place(caller_stem, stem, tail);
  scopes_.push_back(std::move(own));
  ++caller.pins;
  count_entry(name.size());
  scope().exposed_compounds.emplace(std::move(name), &caller);
  return true;
}

Variable *Variables::find_simple(std::string_view name) {
  Scope &own = scope();
  if (!own.exposed.empty()) {
    if (auto exposed = own.exposed.find(name); exposed != own.exposed.end()) {
      return exposed->second;
    }
  }
  auto found = own.simple.find(name);
  return found == own.simple.end() ? nullptr : &found->second;
}

Variable &Variables::simple_place(std::string_view name) {
  if (Variable *found = find_simple(name)) return *found;
  count_entry(name.size());
  return scope().simple.emplace(std::string(name), Variable{}).first->second;
}

Stem *Variables::find_stem(std::string_view stem) {
  Scope &own = scope();
  if (!own.exposed_stems.empty()) {
    if (auto exposed = own.exposed_stems.find(stem); exposed != own.exposed_stems.end()) {
      return exposed->second;
    }
  }
  auto found = own.stems.find(stem);
  return found == own.stems.end() ? nullptr : &found->second;
}

Stem *Variables::stem_of_compound(std::string_view stem) {
  if (Stem *found = find_stem(stem)) return found;
  // An exposed compound is found through a stem of the procedure's own.
  return scope().exposed_compounds.empty() ? nullptr : &stem_place(stem);
}

Stem &Variables::stem_place(std::string_view stem) {
  if (Stem *found = find_stem(stem)) return *found;
  count_entry(stem.size());
  return scope().stems.emplace(std::string(stem), Stem{}).first->second;
}

Variable *Variables::find_compound(Stem &stem, std::string_view stem_name, std::string_view tail) {
  Scope &own = scope();
  if (!own.exposed_compounds.empty()) {
    std::string name(stem_name);
    name += tail;
    if (auto exposed = own.exposed_compounds.find(name); exposed != own.exposed_compounds.end()) {
      return exposed->second;
    }
  }
  auto found = stem.compounds.find(tail);
  return found == stem.compounds.end() ? nullptr : &found->second;
}

Variable &Variables::compound_place(Stem &stem, std::string_view stem_name, std::string_view tail) {
  if (Variable *found = find_compound(stem, stem_name, tail)) return *found;
  count_entry(stem_name.size() + tail.size());
  return stem.compounds.emplace(std::string(tail), Variable{}).first->second;
}

const std::string *Variables::compound_value(Stem &stem, std::string_view stem_name,
                                             std::string_view tail) {
  const Variable *found = find_compound(stem, stem_name, tail);
  if (found != nullptr) {
    if (found->has_value) return &found->value;
    if (found->dropped) return nullptr;
  }
  return stem.value ? &*stem.value : nullptr;
}

std::optional<bool> Variables::assign(Variable &variable, std::string_view name_for_bytes,
                                      std::string &&value) {
  (void)name_for_bytes;
  const bool is_new = !variable.has_value;
  if (is_new && count_ >= max_variables_) return std::nullopt;
  const std::uint64_t old_size = is_new ? 0 : variable.value.size();
  if (value.size() > old_size && !room_for(value.size() - old_size)) return std::nullopt;
  bytes_ = bytes_ - old_size + value.size();
  if (is_new) ++count_;
  variable.value = std::move(value);
  variable.has_value = true;
  variable.dropped = false;
  variable.integer_state = 0;
  return is_new;
}

std::optional<bool> Variables::assign_integer(Variable &variable, long long value) {
  // A counting loop's step: its text, the number's own, is added to where it is.
  if (variable.integer_state == 2 && variable.integer >= 0 && value == variable.integer + 1) {
    std::string &text = variable.value;
    std::size_t at = text.size();
    while (at > 0 && text[at - 1] == '9') text[--at] = '0';
    if (at > 0) {
      ++text[at - 1];
    } else {
      if (!room_for(1)) return std::nullopt;
      ++bytes_;
      text.insert(text.begin(), '1');
    }
    variable.integer = value;
    return false;
  }
  char digits[24];
  const std::optional<bool> is_new = assign_text(variable, integer_digits(value, digits));
  if (is_new) {
    variable.integer = value;
    variable.integer_state = 2;
  }
  return is_new;
}

std::optional<bool> Variables::append(Variable &variable, std::string_view text) {
  if (!room_for(text.size())) return std::nullopt;
  bytes_ += text.size();
  variable.value += text;
  variable.integer_state = 0;
  return false;
}

void Variables::drop(Variable &variable) {
  if (variable.has_value) {
    bytes_ -= variable.value.size();
    --count_;
    variable.value = std::string();
    variable.has_value = false;
  }
  variable.integer_state = 0;
}

bool Variables::assign_stem(Stem &stem, std::string_view stem_name, std::string &&value) {
  const std::uint64_t old_size = stem.value ? stem.value->size() : 0;
  if (value.size() > old_size && !room_for(value.size() - old_size)) return false;
  drop_stem(stem, stem_name);
  bytes_ += value.size();
  stem.value = std::move(value);
  // Compounds a procedure exposed from this stem take the value too.
  for (auto &[name, variable] : scope().exposed_compounds) {
    if (name.starts_with(stem_name)) {
      std::string copy = *stem.value;
      if (!assign(*variable, name, std::move(copy))) return false;
    }
  }
  return true;
}

void Variables::drop_stem(Stem &stem, std::string_view stem_name) {
  for (auto entry = stem.compounds.begin(); entry != stem.compounds.end();) {
    Variable &variable = entry->second;
    drop(variable);
    variable.dropped = false;
    if (variable.pins == 0) {
      uncount_entry(stem_name.size() + entry->first.size());
      entry = stem.compounds.erase(entry);
    } else {
      ++entry;
    }
  }
  if (stem.value) {
    bytes_ -= stem.value->size();
    stem.value.reset();
  }
  for (auto &[name, variable] : scope().exposed_compounds) {
    if (name.starts_with(stem_name) && name.size() > stem_name.size()) drop(*variable);
  }
  restart_walk();
}

bool Variables::drop_compound(Stem &stem, std::string_view stem_name, std::string_view tail) {
  Variable *variable = find_compound(stem, stem_name, tail);
  // Dropped after its stem was assigned, a compound is uninitialised, not the stem's value:
  // that needs an entry, counted like any other, and refused like any other past the limit.
  if (stem.value && variable == nullptr) {
    if (!room_for(stem_name.size() + tail.size() + entry_overhead)) return false;
    Variable &made = compound_place(stem, stem_name, tail);
    made.dropped = true;
    return true;
  }
  if (variable == nullptr) return true;
  drop(*variable);
  if (stem.value) {
    variable->dropped = true;
    return true;
  }
  if (variable->pins == 0) {
    if (auto own = stem.compounds.find(tail);
        own != stem.compounds.end() && &own->second == variable) {
      uncount_entry(stem_name.size() + tail.size());
      stem.compounds.erase(own);
    }
  }
  restart_walk();
  return true;
}

void Variables::restart_walk() {
  walk_.active = false;
}

bool Variables::next_in_walk(std::string &name, std::string &value) {
  Scope &own = scope();
  if (!walk_.active) {
    walk_ = Walk{};
    walk_.active = true;
    walk_.simple = own.simple.begin();
    walk_.exposed = own.exposed.begin();
    walk_.stem = own.stems.begin();
    walk_.exposed_stem = own.exposed_stems.begin();
  }
  // Simple variables, then exposed ones.
  for (; walk_.phase == 0; ++walk_.simple) {
    if (walk_.simple == own.simple.end()) {
      walk_.phase = 1;
      break;
    }
    if (walk_.simple->second.has_value) {
      name = walk_.simple->first;
      value = walk_.simple->second.value;
      ++walk_.simple;
      return true;
    }
  }
  for (; walk_.phase == 1; ++walk_.exposed) {
    if (walk_.exposed == own.exposed.end()) {
      walk_.phase = 2;
      break;
    }
    if (walk_.exposed->second->has_value) {
      name = walk_.exposed->first;
      value = walk_.exposed->second->value;
      ++walk_.exposed;
      return true;
    }
  }
  // The compounds of each stem of the scope's own, then of each exposed stem.
  const auto compounds_of = [&](const std::string &stem_name, Stem &stem) {
    if (!walk_.in_stem) {
      walk_.compound = stem.compounds.begin();
      walk_.in_stem = true;
    }
    for (; walk_.compound != stem.compounds.end(); ++walk_.compound) {
      if (walk_.compound->second.has_value) {
        name = stem_name + walk_.compound->first;
        value = walk_.compound->second.value;
        ++walk_.compound;
        return true;
      }
    }
    walk_.in_stem = false;
    return false;
  };
  for (; walk_.phase == 2; ++walk_.stem) {
    if (walk_.stem == own.stems.end()) {
      walk_.phase = 3;
      break;
    }
    if (compounds_of(walk_.stem->first, walk_.stem->second)) return true;
  }
  for (; walk_.phase == 3; ++walk_.exposed_stem) {
    if (walk_.exposed_stem == own.exposed_stems.end()) {
      walk_.phase = 4;
      break;
    }
    if (compounds_of(walk_.exposed_stem->first, *walk_.exposed_stem->second)) return true;
  }
  return false;
}

}  // namespace ombrix::rexx
