// A program's variables: one pool for the program and one for each active procedure, as the
// standard's Var_ functions describe them (section 7.1). A name a procedure exposes is the
// caller's own variable; a stem's compounds are found by their tails. Every entry, set or
// dropped, is counted against the limits on variables and their bytes, so that no program
// can hold more memory in them than the limits allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrix::rexx {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// A variable's place. It stays where it is while its pool lasts.
struct Variable {
  std::string value;
  std::int64_t integer = 0;  // the value, where integer_state says it is a plain integer
  bool has_value = false;
  // A compound dropped after its stem was assigned: it has no value though its stem has one.
  bool dropped = false;
  // 0 not known yet, 1 a plain integer, 2 a plain integer in its own digits (no sign, blank or
  // leading zero that the number lacks), -1 not one.
  std::int8_t integer_state = 0;
  std::uint32_t pins = 0;  // procedures that expose it
};

struct Stem {
  std::optional<std::string> value;  // once the stem itself is assigned
  std::unordered_map<std::string, Variable, TextHash, std::equal_to<>> compounds;  // by tail
  std::uint32_t pins = 0;
};

// One pool: a procedure's, or the program's.
struct Scope {
  std::unordered_map<std::string, Variable, TextHash, std::equal_to<>> simple;
  std::unordered_map<std::string, Stem, TextHash, std::equal_to<>> stems;
  // The caller's places of the names its procedure exposes.
  std::unordered_map<std::string, Variable *, TextHash, std::equal_to<>> exposed;
  std::unordered_map<std::string, Stem *, TextHash, std::equal_to<>> exposed_stems;
  // Exposed compounds, by derived name ("A.B").
  std::unordered_map<std::string, Variable *, TextHash, std::equal_to<>> exposed_compounds;
  std::uint64_t serial = 0;  // unique to this scope, for the interpreter's caches
};

// What an entry costs besides its name and value, counted against the variable bytes.
inline constexpr std::size_t entry_overhead = 128;

class Variables {
 public:
  Variables();

  // The limits: on variables with a value, and on the bytes of every entry.
  void set_limits(std::uint64_t max_variables, std::uint64_t max_bytes);
  std::uint64_t count() const { return count_; }
  std::uint64_t bytes() const { return bytes_; }
  // Bytes held elsewhere for the program (arguments of active calls, the queue...), counted
  // with the variables' own.
  void hold(std::int64_t bytes) { held_ += bytes; }
  std::uint64_t held() const { return static_cast<std::uint64_t>(held_); }
  // Whether bytes more fit within the limit on bytes.
  bool room_for(std::uint64_t bytes) const {
    const std::uint64_t used = bytes_ + held();
    return used <= max_bytes_ && bytes <= max_bytes_ - used;
  }
  // Whether a new variable, its entries and value taking bytes, fits within both limits.
  bool room_for_new(std::uint64_t bytes) const {
    return count_ < max_variables_ && room_for(bytes);
  }

  Scope &scope() { return *scopes_.back(); }
  const Scope &scope() const { return *scopes_.back(); }
  // A procedure's pool, until pop_scope. expose_* make a caller's name the same variable in
  // it; they are called before the procedure runs.
  void push_scope();
  void pop_scope();
  // false when the entry would pass the limits.
  bool expose_simple(std::string_view name);
  bool expose_stem(std::string_view stem);
  bool expose_compound(std::string_view stem, std::string_view tail);

  // Places, found or made in the current scope (exposed names lead to the caller's).
  // simple_place and stem_place never fail; a place made costs its entry.
  Variable &simple_place(std::string_view name);
  Stem &stem_place(std::string_view stem);
  Variable *find_simple(std::string_view name);
  Stem *find_stem(std::string_view stem);
  // The stem a compound named by a package or VALUE is looked for in: none when it has none
  // and no compound is exposed, so that reading or dropping names makes no entries.
  Stem *stem_of_compound(std::string_view stem);
  // A compound's place, when it has one, exposed compounds of the current scope included.
  Variable *find_compound(Stem &stem, std::string_view stem_name, std::string_view tail);
  Variable &compound_place(Stem &stem, std::string_view stem_name, std::string_view tail);

  // The value of a compound: its own, its stem's unless it was dropped, or none.
  const std::string *compound_value(Stem &stem, std::string_view stem_name, std::string_view tail);

  // Assignment and DROP, counted. assign returns whether the variable is new; it refuses
  // (returning nullopt, changing nothing) what would pass a limit.
  std::optional<bool> assign(Variable &variable, std::string_view name_for_bytes,
                             std::string &&value);
  std::optional<bool> append(Variable &variable, std::string_view text);
  // The same as assign, the value copied into the variable's own buffer (it may be the
  // variable's own value), or a whole number's text written there: no string is made.
  std::optional<bool> assign_text(Variable &variable, std::string_view value);
  std::optional<bool> assign_integer(Variable &variable, long long value);
  void drop(Variable &variable);
  // Stem assignment gives every compound the value; dropping a stem drops them all.
  bool assign_stem(Stem &stem, std::string_view stem_name, std::string &&value);
  void drop_stem(Stem &stem, std::string_view stem_name);
  // Drops a compound; an entry is left only where one must mark it dropped. false, changing
  // nothing, when that entry would pass the limit on bytes.
  bool drop_compound(Stem &stem, std::string_view stem_name, std::string_view tail);

  // The NEXTV walk over the current scope's variables with values: simple ones, then the
  // compounds of each stem, one at a time. Restarted by restart_walk.
  bool next_in_walk(std::string &name, std::string &value);
  void restart_walk();

  std::uint64_t scope_serial() const { return scope().serial; }

 private:
  void count_entry(std::size_t name_size);
  void uncount_entry(std::size_t name_size);

  std::vector<std::unique_ptr<Scope>> scopes_;
  std::uint64_t next_serial_ = 1;
  std::uint64_t count_ = 0;
  std::uint64_t bytes_ = 0;
  std::int64_t held_ = 0;
  std::uint64_t max_variables_ = UINT64_MAX;
  std::uint64_t max_bytes_ = UINT64_MAX;

  struct Walk {
    bool active = false;
    int phase = 0;  // simple, exposed, stems, exposed stems, exposed compounds
    std::unordered_map<std::string, Variable, TextHash, std::equal_to<>>::iterator simple;
    std::unordered_map<std::string, Variable *, TextHash, std::equal_to<>>::iterator exposed;
    std::unordered_map<std::string, Stem, TextHash, std::equal_to<>>::iterator stem;
    std::unordered_map<std::string, Stem *, TextHash, std::equal_to<>>::iterator exposed_stem;
    std::unordered_map<std::string, Variable, TextHash, std::equal_to<>>::iterator compound;
    bool in_stem = false;
  };
  Walk walk_;
};

inline std::optional<bool> Variables::assign_text(Variable &variable, std::string_view value) {
  const bool is_new = !variable.has_value;
  if (is_new && count_ >= max_variables_) return std::nullopt;
  const std::uint64_t old_size = is_new ? 0 : variable.value.size();
  if (value.size() > old_size && !room_for(value.size() - old_size)) return std::nullopt;
  bytes_ = bytes_ - old_size + value.size();
  if (is_new) ++count_;
  variable.value.assign(value.data(), value.size());
  variable.has_value = true;
  variable.dropped = false;
  variable.integer_state = 0;
  return is_new;
}

}  // namespace ombrix::rexx
