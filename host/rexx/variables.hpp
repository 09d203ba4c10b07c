// A program's variables: one pool for the program and one for each active procedure, as the
// standard's Var_ functions describe them (section 7.1). A name a procedure exposes is the
// caller's own variable; a stem's compounds are found by their tails. Every entry, set or
// dropped, is counted against the limits on variables and their bytes, so that no program
// can hold more memory in them than the limits allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // The value, where integer_state says it is a plain integer. In a free compound entry, the
  // link to the next free one.
  std::int64_t integer = 0;
  bool has_value = false;
  // A compound dropped after its stem was assigned: it has no value though its stem has one.
  bool dropped = false;
  // 0 not known yet, 1 a plain integer, 2 a plain integer in its own digits (no sign, blank or
  // leading zero that the number lacks), -1 not one.
  std::int8_t integer_state = 0;
  std::uint32_t pins = 0;  // procedures that expose it
};

inline std::int64_t &free_link(Variable &entry) {
  return entry.integer;
}

// The tail of a compound found by its text: up to 15 bytes in place, a longer one on the heap.
// Half the size of a std::string, on every such entry.
class Tail {
 public:
  Tail() = default;
  explicit Tail(std::string_view text);
  Tail(Tail &&other) noexcept;
  Tail &operator=(Tail &&other) noexcept;
  Tail(const Tail &) = delete;
  Tail &operator=(const Tail &) = delete;
  ~Tail();
  std::string_view view() const;

 private:
  static constexpr unsigned char on_heap = 0xFF;  // in the last byte, instead of the size
  // In place: the text, then its size in the last byte. On the heap: the pointer, the size
  // as 32 bits, then on_heap in the last byte.
  char bytes_[16] = {};
};

// Entries of one kind in chunks that never move, so that an entry keeps its address while it
// lasts. An entry is named by a reference of 32 bits, its chunk and its place in the chunk
// plus one (0 names none). Each chunk keeps its own free entries and is freed when its last
// entry is (all but the first, of 4), so that entries a program dropped do not hold memory
// while others live elsewhere.
template <typename Entry>
class EntryPool {
 public:
  Entry &at(std::uint32_t ref) {
    const std::uint32_t place = ref - 1;
    return chunks_[place >> chunk_bits].entries[place & (most_per_chunk - 1)];
  }
  const Entry &at(std::uint32_t ref) const {
    const std::uint32_t place = ref - 1;
    return chunks_[place >> chunk_bits].entries[place & (most_per_chunk - 1)];
  }
  // A new entry in its initial state.
  std::uint32_t make();
  // The entry goes back to its initial state, free to be made again.
  void release(std::uint32_t ref);
  // Frees every chunk at once, the entries in them whatever their state.
  void clear();
  // At most the first chunk.
  bool small() const { return chunks_.size() <= 1; }

 private:
  static constexpr unsigned chunk_bits = 10;
  static constexpr std::uint32_t most_per_chunk = 1u << chunk_bits;
  // Chunks grow from 4 entries, so that a stem with few compounds takes little.
  static std::uint32_t capacity(std::size_t chunk) {
    return chunk < 8 ? 4u << chunk : most_per_chunk;
  }
  struct Chunk {
    std::unique_ptr<Entry[]> entries;  // none once freed
    std::uint16_t live = 0;            // entries made and not released
    std::uint16_t used = 0;            // entries ever made since the chunk was allocated
    std::uint16_t free = 0;            // the first free entry's place plus one, 0 none
    bool open = false;                 // in open_
  };
  std::vector<Chunk> chunks_;
  // Chunks that may have room, the last first; a chunk found full or freed is taken out when
  // it is met. Reserved as large as chunks_, so that release never allocates.
  std::vector<std::uint32_t> open_;
  std::vector<std::uint32_t> freed_;  // chunks freed, for the next chunk to take their place
};

// A stem's compounds. Tails that are whole numbers written plainly ("0", "7", "100000": digits
// only, no leading zero) are found by their number in the array part while they are dense
// enough; every other tail, and a number too far beyond the others, by its text in the hash
// part (open addressing, linear probing). An entry is in one of the two and never moves.
class Compounds {
 public:
  // The number a tail is, when it is a whole number written plainly in at most 19 digits.
  static std::optional<std::uint64_t> plain_index(std::string_view tail);

  Variable *find(std::string_view tail);
  Variable *find_index(std::uint64_t index);
  // A new entry for a tail that has none.
  Variable &make(std::string_view tail);
  Variable &make_index(std::uint64_t index);
  // Removes the tail's entry when it is this variable; false when it is not.
  bool erase(std::string_view tail, const Variable *variable);
  std::size_t size() const { return live_; }

  // Each entry with the size of its tail; then the entries no procedure exposes are removed,
  // at once where none is exposed.
  template <typename Visit>
  void drop_all(Visit &&visit);
  // The entry at or after position, with its tail; position goes past it. nullptr at the end.
  Variable *next(std::size_t &position, std::string &tail);

 private:
  struct Named {
    Variable variable;
    Tail tail;
  };
  // A hash part's slot: the hash's upper 32 bits, which place it, and its entry.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t ref = 0;  // 0 for an empty slot
  };
  friend std::int64_t &free_link(Named &entry) { return entry.variable.integer; }

  // The tag's upper bits, plus its low four, which place tails that end in a digit in runs.
  std::size_t home(std::uint32_t tag) const {
    return ((tag >> home_shift_) + (tag & 15)) & (slots_.size() - 1);
  }
  std::size_t find_slot(std::string_view tail, std::uint32_t tag) const;
  Variable &make_named(std::string_view tail);
  void erase_slot(std::size_t slot);
  void rehash(std::size_t size);
  void place(Slot slot);
  bool fits_array(std::uint64_t index) const;
  bool holds_much() const;
  void emptied();
  void release_all();

  std::vector<std::uint32_t> array_;  // by index, the entry's reference or 0
  std::vector<Slot> slots_;           // none, or a power of two of them
  unsigned home_shift_ = 32;
  std::size_t named_count_ = 0;  // entries in the hash part
  std::size_t live_ = 0;         // entries in both parts
  EntryPool<Variable> numbered_;
  EntryPool<Named> named_;
};

struct Stem {
  std::optional<std::string> value;  // once the stem itself is assigned
  Compounds compounds;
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
  // The same for a tail the caller knows is a whole number written plainly (its digits are
  // the tail), found without writing it out.
  Variable *find_compound_index(Stem &stem, std::string_view stem_name, std::uint64_t index);
  Variable &compound_place_index(Stem &stem, std::string_view stem_name, std::uint64_t index);
  // A compound's new place, for a tail that find_compound (or find_compound_index) has just
  // found none for: made without looking for it again.
  Variable &new_compound(Stem &stem, std::string_view stem_name, std::string_view tail);
  Variable &new_compound_index(Stem &stem, std::string_view stem_name, std::uint64_t index);

  // The value of a compound: its own, its stem's unless it was dropped, or none.
  const std::string *compound_value(Stem &stem, std::string_view stem_name, std::string_view tail);
  const std::string *compound_value_index(Stem &stem, std::string_view stem_name,
                                          std::uint64_t index);

  // Assignment and DROP, counted. assign returns whether the variable is new; it refuses
  // (returning nullopt, changing nothing) what would pass a limit.
  std::optional<bool> assign(Variable &variable, std::string_view name_for_bytes,
                             std::string &&value);
  std::optional<bool> append(Variable &variable, std::string_view text);
  // The same as assign, the value copied into the variable's own buffer (it may be the
  // variable's own value), or a whole number's text written there: no string is made.
  std::optional<bool> assign_text(Variable &variable, std::string_view value);
  std::optional<bool> assign_integer(Variable &variable, long long value);
  // The same for the texts joined, none of them the variable's own value.
  std::optional<bool> assign_joined(Variable &variable, std::string_view first,
                                    std::string_view between, std::string_view second);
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
  // Counts a value of size bytes in place of the variable's: whether the variable is new, or
  // none, counting nothing, where it would pass a limit.
  std::optional<bool> count_value(const Variable &variable, std::size_t size);
  // What every assignment leaves: a value of its own, its whole number not known yet.
  static void mark_assigned(Variable &variable);
  void uncount_entry(std::size_t name_size);

  std::vector<std::unique_ptr<Scope>> scopes_;
  std::vector<std::unique_ptr<Scope>> spare_scopes_;  // popped, emptied, for push_scope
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
    std::size_t compound = 0;  // the position in the stem's compounds
    bool in_stem = false;
  };
  Walk walk_;
  // find_stem's last answer, for the scope of that serial.
  struct LastStem {
    std::uint64_t serial = 0;
    std::string name;
    Stem *place = nullptr;
  };
  LastStem last_stem_;
};

// The first and last sizeof(Word) bytes of size, both read before either is written: a
// move of sizeof(Word) to 2 * sizeof(Word) bytes that may overlap.
template <typename Word>
void move_ends(char *to, const char *from, std::size_t size) {
  Word first;
  Word last;
  std::memcpy(&first, from, sizeof first);
  std::memcpy(&last, from + size - sizeof last, sizeof last);
  std::memcpy(to, &first, sizeof first);
  std::memcpy(to + size - sizeof last, &last, sizeof last);
}

// memmove, the few bytes of most values moved by a load and a store or two instead of a
// call. Out of line, so that assign_text stays small enough for the compiler to inline
// where it is hot.
[[gnu::noinline]] inline void move_text(char *to, std::string_view from) {
  const std::size_t size = from.size();
  const char *source = from.data();
  if (size > 16) {
    std::memmove(to, source, size);
  } else if (size >= 8) {
    move_ends<std::uint64_t>(to, source, size);
  } else if (size >= 4) {
    move_ends<std::uint32_t>(to, source, size);
  } else if (size > 0) {
    // One to three bytes: the first, the middle and the last, read before any is written.
    const char first = source[0];
    const char middle = source[size / 2];
    const char last = source[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  }
}

inline std::optional<bool> Variables::count_value(const Variable &variable, std::size_t size) {
  const bool is_new = !variable.has_value;
  if (is_new && count_ >= max_variables_) return std::nullopt;
  const std::uint64_t old_size = is_new ? 0 : variable.value.size();
  if (size > old_size && !room_for(size - old_size)) return std::nullopt;
  bytes_ = bytes_ - old_size + size;
  if (is_new) ++count_;
  return is_new;
}

inline void Variables::mark_assigned(Variable &variable) {
  variable.has_value = true;
  variable.dropped = false;
  variable.integer_state = 0;
}

inline std::optional<bool> Variables::assign_joined(Variable &variable, std::string_view first,
                                                    std::string_view between,
                                                    std::string_view second) {
  const std::optional<bool> is_new =
      count_value(variable, first.size() + between.size() + second.size());
  if (!is_new) return std::nullopt;
  // Written into the variable's buffer, which holds the last value of about that size: the
  // parts are never the variable's own text.
  std::string &text = variable.value;
  text.resize(first.size() + between.size() + second.size());
  char *out = text.data();
  if (!first.empty()) std::memcpy(out, first.data(), first.size());
  out += first.size();
  if (!between.empty()) std::memcpy(out, between.data(), between.size());
  out += between.size();
  if (!second.empty()) std::memcpy(out, second.data(), second.size());
  mark_assigned(variable);
  return is_new;
}

inline std::optional<bool> Variables::assign_text(Variable &variable, std::string_view value) {
  const std::optional<bool> is_new = count_value(variable, value.size());
  if (!is_new) return std::nullopt;
  std::string &text = variable.value;
  // The common cases, a value that fits the variable's buffer: copied into it, without
  // assign's checks. The value may be part of the variable's own, which lies before its
  // end: a shorter one is moved before the end is cut, a longer one after it is grown.
  if (value.size() <= text.size()) {
    move_text(text.data(), value);
    text.resize(value.size());
  } else if (value.size() <= text.capacity()) {
    text.resize(value.size());
    move_text(text.data(), value);
  } else {
    text.assign(value.data(), value.size());
  }
  mark_assigned(variable);
  return is_new;
}

}  // namespace ombrix::rexx
