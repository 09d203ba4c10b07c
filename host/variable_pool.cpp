// VariablePool, a host's own variables for calls made without a program, and the names and
// private information that every Pool shares.
#include <algorithm>
#include <array>
#include <charconv>

#include "pool_requests.hpp"
#include "text.hpp"

#ifndef OMBRIX_LIBRARY_VERSION
#error "the build defines OMBRIX_LIBRARY_VERSION and OMBRIX_RELEASE_DATE"
#endif

namespace ombrix {

Pool::~Pool() = default;

namespace {

// A symbol's characters, its letters in capitals: a direct name is given as the program
// would have made it. A table, as it is asked of every byte of every name.
constexpr auto name_characters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const char each = static_cast<char>(c);
    table[static_cast<std::size_t>(c)] = is_symbol_character(each) && !(each >= 'a' && each <= 'z');
  }
  return table;
}();

bool is_name_character(char c) {
  return name_characters[static_cast<unsigned char>(c)];
}

// A stem's name is everything up to and including the first dot; a name whose only dot is
// its last character names the stem itself.
std::string_view stem_of(std::string_view name) {
  const auto dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot + 1);
}

bool is_stem_name(std::string_view name) {
  return !name.empty() && name.find('.') == name.size() - 1;
}

constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

}  // namespace

bool is_valid_variable_name(std::string_view name) {
  if (name.empty() || is_digit(name.front()) || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), is_name_character);
}

namespace detail {

bool is_direct_name(std::string_view name) {
  const auto dot = name.find('.');
  // The tail after the stem's dot is any bytes, taken as they are.
  return is_valid_variable_name(dot == std::string_view::npos ? name : name.substr(0, dot + 1));
}

}  // namespace detail

std::optional<std::string> private_info_of(const ProgramInfo &info, std::string_view name) {
  if (name == "VERSION") return info.version;
  if (name == "SOURCE") return info.source;
  if (name == "QUENAME") return info.queue;
  if (name == "PARM") return std::to_string(info.arguments.size());
  constexpr std::string_view parm = "PARM.";
  if (!name.starts_with(parm)) return std::nullopt;
  const std::string_view digits = name.substr(parm.size());
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // A number too large for a size_t is a whole number all the same, beyond the last argument.
  if (error == std::errc::result_out_of_range) return std::string();
  if (error != std::errc() || end != digits.data() + digits.size() || n == 0) return std::nullopt;
  if (n > info.arguments.size() || !info.arguments[n - 1]) return std::string();
  return *info.arguments[n - 1];
}

std::string library_version() {
  return "REXX-ombrix_" OMBRIX_LIBRARY_VERSION " 5.00 " OMBRIX_RELEASE_DATE;
}

struct VariablePool::State {
  // An assigned stem: its value, and the compounds dropped since, which have none.
  struct Stem {
    std::string value;
    std::set<std::string, std::less<>> dropped;
  };
  // Simple variables and compounds that have a value of their own, by name: ordered, so that
  // the NEXTV walk goes on from the last name it returned, whatever changed meanwhile.
  std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, Stem, std::less<>> stems;  // by "S."
  std::size_t count = 0;                           // values and assigned stems
  std::size_t bytes = 0;                           // their names and values
  std::size_t max_variables = no_limit;
  std::size_t max_bytes = no_limit;
  std::optional<std::string> walk_last;  // the name NEXTV returned last
  bool walk_ended = false;
  ProgramInfo info{library_version(), "LINUX COMMAND ombrix", {}, "SESSION"};

  // Whether the variables would keep to the limits with added more of them and bytes more
  // bytes than now, removed_count and removed_bytes going first. Compared by subtraction,
  // so no sum can wrap.
  bool fits(std::size_t added_count, std::size_t removed_count, std::size_t added_bytes,
            std::size_t removed_bytes) const {
    const std::size_t kept_count = count - removed_count;
    const std::size_t kept_bytes = bytes - removed_bytes;
    return added_count <= max_variables && kept_count <= max_variables - added_count &&
           added_bytes <= max_bytes && kept_bytes <= max_bytes - added_bytes;
  }

  const std::string *value_of(std::string_view name) const {
    if (is_stem_name(name)) {
      auto stem = stems.find(name);
      return stem == stems.end() ? nullptr : &stem->second.value;
    }
    if (auto own = values.find(name); own != values.end()) return &own->second;
    const std::string_view stem_name = stem_of(name);
    if (stem_name.empty()) return nullptr;
    auto stem = stems.find(stem_name);
    if (stem == stems.end() || stem->second.dropped.contains(name)) return nullptr;
    return &stem->second.value;
  }

  // The compounds of a stem that have values of their own.
  auto compounds_of(std::string_view stem) {
    auto first = values.lower_bound(stem);
    auto last = first;
    while (last != values.end() && last->first.starts_with(stem)) ++last;
    return std::pair(first, last);
  }

  void erase_compounds(std::string_view stem) {
    auto [first, last] = compounds_of(stem);
    for (auto it = first; it != last; ++it) {
      --count;
      bytes -= it->first.size() + it->second.size();
    }
    values.erase(first, last);
  }

  unsigned char set_stem(std::string_view name, std::string_view value, bool limited) {
    auto [first, last] = compounds_of(name);
    std::size_t removed_count = 0;
    std::size_t removed_bytes = 0;
    for (auto it = first; it != last; ++it) {
      ++removed_count;
      removed_bytes += it->first.size() + it->second.size();
    }
    auto existing = stems.find(name);
    const bool existed = existing != stems.end();
    if (existed) {
      ++removed_count;
      removed_bytes += name.size() + existing->second.value.size();
    }
    if (limited && !fits(1, removed_count, name.size() + value.size(), removed_bytes)) {
      return RXSHV_MEMFL;
    }
    erase_compounds(name);
    if (existed) {
      bytes -= name.size() + existing->second.value.size();
      existing->second = Stem{std::string(value), {}};
    } else {
      ++count;
      stems.emplace(std::string(name), Stem{std::string(value), {}});
    }
    bytes += name.size() + value.size();
    return existed ? RXSHV_OK : RXSHV_NEWV;
  }

  unsigned char set(std::string_view name, std::string_view value, bool limited) {
    if (is_stem_name(name)) return set_stem(name, value, limited);
    const bool had_value = value_of(name) != nullptr;
    auto own = values.find(name);
    if (own != values.end()) {
      if (limited && !fits(0, 0, value.size(), own->second.size())) return RXSHV_MEMFL;
      bytes = bytes - own->second.size() + value.size();
      own->second.assign(value);
      return RXSHV_OK;
    }
    if (limited && !fits(1, 0, name.size() + value.size(), 0)) return RXSHV_MEMFL;
    values.emplace(std::string(name), std::string(value));
    ++count;
    bytes += name.size() + value.size();
    if (auto stem = stems.find(stem_of(name)); stem != stems.end()) {
      if (auto dropped = stem->second.dropped.find(name); dropped != stem->second.dropped.end()) {
        stem->second.dropped.erase(dropped);
      }
    }
    return had_value ? RXSHV_OK : RXSHV_NEWV;
  }

  // RXSHV_NEWV when the variable had no value.
  unsigned char drop(std::string_view name) {
    if (is_stem_name(name)) {
      auto stem = stems.find(name);
      const bool existed = stem != stems.end();
      erase_compounds(name);
      if (existed) {
        --count;
        bytes -= name.size() + stem->second.value.size();
        stems.erase(stem);
      }
      return existed ? RXSHV_OK : RXSHV_NEWV;
    }
    const bool had_value = value_of(name) != nullptr;
    if (auto own = values.find(name); own != values.end()) {
      --count;
      bytes -= own->first.size() + own->second.size();
      values.erase(own);
    }
    // Dropped after its stem was assigned, a compound is uninitialised, not the stem's value.
    if (auto stem = stems.find(stem_of(name)); stem != stems.end()) {
      stem->second.dropped.emplace(name);
    }
    return had_value ? RXSHV_OK : RXSHV_NEWV;
  }

  // The name a symbol stands for: its tail's parts that name simple variables with a value
  // replaced by those values.
  std::string derived(std::string_view symbol) const {
    const std::string_view stem = stem_of(symbol);
    if (stem.empty()) return std::string(symbol);
    std::string name(stem);
    std::string_view tail = symbol.substr(stem.size());
    for (bool first = true;; first = false) {
      const auto dot = tail.find('.');
      const std::string_view part = tail.substr(0, dot);
      if (!first) name += '.';
      auto variable = part.empty() || is_digit(part.front()) ? values.end() : values.find(part);
      name += variable == values.end() ? part : std::string_view(variable->second);
      if (dot == std::string_view::npos) break;
      tail.remove_prefix(dot + 1);
    }
    return name;
  }
};

VariablePool::VariablePool() : state_(std::make_unique<State>()) {}
VariablePool::~VariablePool() = default;
VariablePool::VariablePool(VariablePool &&) noexcept = default;
VariablePool &VariablePool::operator=(VariablePool &&) noexcept = default;

unsigned char VariablePool::set(std::string_view name, std::string_view value) {
  if (!detail::is_direct_name(name)) return RXSHV_BADN;
  return state_->set(name, value, false);
}

std::optional<std::string> VariablePool::find(std::string_view name) const {
  const std::string *value = state_->value_of(name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

bool VariablePool::drop(std::string_view name) {
  if (!detail::is_direct_name(name)) return false;
  return state_->drop(name) == RXSHV_OK;
}

void VariablePool::set_limits(std::size_t max_variables, std::size_t max_bytes) {
  state_->max_variables = max_variables;
  state_->max_bytes = max_bytes;
}

std::map<std::string, std::string, std::less<>> VariablePool::variables() const {
  return state_->values;
}

void VariablePool::set_program_info(ProgramInfo info) {
  state_->info = std::move(info);
}

unsigned char VariablePool::set(std::string_view name, bool symbolic,
                                std::optional<std::string_view> value) {
  const std::string derived = symbolic ? state_->derived(name) : std::string();
  const std::string_view target = symbolic ? std::string_view(derived) : name;
  if (!value) {
    state_->drop(target);
    return RXSHV_OK;
  }
  return state_->set(target, *value, true);
}

unsigned char VariablePool::fetch(std::string_view name, bool symbolic, std::string &value) {
  std::string derived = symbolic ? state_->derived(name) : std::string();
  const std::string_view target = symbolic ? std::string_view(derived) : name;
  if (const std::string *found = state_->value_of(target)) {
    value = *found;
    return RXSHV_OK;
  }
  // An unset variable's value is its own name.
  value = target;
  return RXSHV_NEWV;
}

unsigned char VariablePool::drop(std::string_view name, bool symbolic) {
  if (!symbolic) return state_->drop(name);
  return state_->drop(state_->derived(name));
}

unsigned char VariablePool::next(std::string &name, std::string &value) {
  State &state = *state_;
  if (state.walk_ended) return RXSHV_LVAR;
  auto it = state.walk_last ? state.values.upper_bound(*state.walk_last) : state.values.begin();
  if (it == state.values.end()) {
    state.walk_ended = true;
    return RXSHV_LVAR;
  }
  name = it->first;
  value = it->second;
  state.walk_last = it->first;
  return RXSHV_OK;
}

void VariablePool::restart_walk() {
  state_->walk_last.reset();
  state_->walk_ended = false;
}

std::optional<std::string> VariablePool::private_info(std::string_view name) {
  return private_info_of(state_->info, name);
}

}  // namespace ombrix
