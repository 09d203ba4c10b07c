// The pools of a program's variables and what they hold against the limits.
#include "variables.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>

#include "text.hpp"

namespace ombrix::rexx {

namespace {

std::uint64_t load64(const char *at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

std::uint32_t load32(const char *at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A multiply and shift over 8 bytes at a time, the last 1 to 7 read as two overlapping words
// (or three bytes), then more, which joins in with a last multiply (see tail_tag), and
// murmur's finaliser so that the upper bits, which place a tail in the table, depend on
// every byte. Tails are short: "K123", "1.2", a name.
std::uint64_t tail_hash(std::string_view tail, std::uint64_t more = 0) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
  const char *at = tail.data();
  std::size_t left = tail.size();
  std::uint64_t hash = (tail.size() + 1) * multiplier;
  for (; left >= 8; at += 8, left -= 8) {
    hash = (hash ^ load64(at)) * multiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t word = 0;
  if (left >= 4) {
    word = load32(at) | std::uint64_t{load32(at + left - 4)} << 32;
  } else if (left > 0) {
    const auto byte = [&](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(at[i])};
    };
    word = byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16;
  }
  hash = (hash ^ word) * multiplier;
  hash = (hash ^ more) * multiplier;
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDULL;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ULL;
  hash ^= hash >> 33;
  return hash;
}

// A tail's tag, whose upper bits place it in the table (see home). Tails that end in a digit,
// as a loop makes them ("k1", "k2"...), are placed in runs of ten: the text before the last
// digit is hashed, and the tag's low four bits are that digit, which home adds to the place.
// A loop over such tails visits the table's slots in order, a cache miss for each ten of
// them instead of each one.
std::uint32_t tail_tag(std::string_view tail) {
  const auto digit = tail.empty() ? 10u : static_cast<unsigned char>(tail.back() - '0') + 0u;
  if (digit > 9) return static_cast<std::uint32_t>(tail_hash(tail) >> 32);
  const auto run = static_cast<std::uint32_t>(tail_hash(tail.substr(0, tail.size() - 1), 1) >> 32);
  return (run & ~std::uint32_t{15}) | digit;
}

std::string_view write_index(std::uint64_t index, char (&digits)[20]) {
  const auto written = std::to_chars(digits, digits + sizeof digits, index);
  return {digits, static_cast<std::size_t>(written.ptr - digits)};
}

}  // namespace

// ---- tails ---------------------------------------------------------------------------------

Tail::Tail(std::string_view text) {
  if (text.size() < sizeof bytes_) {
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    bytes_[sizeof bytes_ - 1] = static_cast<char>(text.size());
    return;
  }
  if (text.size() > UINT32_MAX) throw std::length_error("a tail of more than 4 GB");
  char *heap = new char[text.size()];
  std::memcpy(heap, text.data(), text.size());
  const auto size = static_cast<std::uint32_t>(text.size());
  std::memcpy(bytes_, &heap, sizeof heap);
  std::memcpy(bytes_ + sizeof heap, &size, sizeof size);
  bytes_[sizeof bytes_ - 1] = static_cast<char>(on_heap);
}

Tail::Tail(Tail &&other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  std::memset(other.bytes_, 0, sizeof other.bytes_);
}

Tail &Tail::operator=(Tail &&other) noexcept {
  if (this != &other) {
    this->~Tail();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memset(other.bytes_, 0, sizeof other.bytes_);
  }
  return *this;
}

Tail::~Tail() {
  if (static_cast<unsigned char>(bytes_[sizeof bytes_ - 1]) != on_heap) return;
  char *heap;
  std::memcpy(&heap, bytes_, sizeof heap);
  delete[] heap;
}

std::string_view Tail::view() const {
  const auto last = static_cast<unsigned char>(bytes_[sizeof bytes_ - 1]);
  if (last != on_heap) return {bytes_, last};
  const char *heap;
  std::uint32_t size;
  std::memcpy(&heap, bytes_, sizeof heap);
  std::memcpy(&size, bytes_ + sizeof heap, sizeof size);
  return {heap, size};
}

// ---- entries in chunks ---------------------------------------------------------------------

template <typename Entry>
std::uint32_t EntryPool<Entry>::make() {
  std::uint32_t chunk = 0;
  for (;;) {
    if (open_.empty()) {
      // A new chunk, where a freed one was if there is one. A reference names at most 2^22
      // chunks.
      const bool reused = !freed_.empty();
      chunk = reused ? freed_.back() : static_cast<std::uint32_t>(chunks_.size());
      if (!reused && chunks_.size() >= (std::size_t{1} << (32 - chunk_bits)) - 1) {
        throw std::bad_alloc();
      }
      auto entries = std::make_unique<Entry[]>(capacity(chunk));
      if (reused) {
        freed_.pop_back();
      } else {
        open_.reserve(chunks_.size() + 1);
        freed_.reserve(chunks_.size() + 1);
        chunks_.emplace_back();
      }
      chunks_[chunk].entries = std::move(entries);
      if (!chunks_[chunk].open) {
        open_.push_back(chunk);
        chunks_[chunk].open = true;
      }
      break;
    }
    chunk = open_.back();
    const Chunk &candidate = chunks_[chunk];
    if (candidate.entries && (candidate.free != 0 || candidate.used < capacity(chunk))) break;
    chunks_[chunk].open = false;
    open_.pop_back();
  }
  Chunk &own = chunks_[chunk];
  std::uint32_t place = 0;
  if (own.free != 0) {
    place = own.free - 1u;
    std::int64_t &link = free_link(own.entries[place]);
    own.free = static_cast<std::uint16_t>(link);
    link = 0;
  } else {
    place = own.used++;
  }
  ++own.live;
  return (chunk << chunk_bits | place) + 1;
}

template <typename Entry>
void EntryPool<Entry>::release(std::uint32_t ref) {
  const std::uint32_t chunk = (ref - 1) >> chunk_bits;
  const std::uint32_t place = (ref - 1) & (most_per_chunk - 1);
  Chunk &own = chunks_[chunk];
  // The first chunk, of 4, stays: a stem whose one compound is set and dropped over and over
  // would otherwise allocate it each time.
  if (--own.live == 0 && chunk != 0) {
    own.entries.reset();
    own.used = 0;
    own.free = 0;
    freed_.push_back(chunk);
    return;
  }
  Entry &entry = own.entries[place];
  entry = Entry{};
  free_link(entry) = own.free;
  own.free = static_cast<std::uint16_t>(place + 1);
  if (!own.open) {
    open_.push_back(chunk);
    own.open = true;
  }
}

template <typename Entry>
void EntryPool<Entry>::clear() {
  chunks_ = decltype(chunks_)();
  open_ = decltype(open_)();
  freed_ = decltype(freed_)();
}

// ---- a stem's compounds --------------------------------------------------------------------

std::optional<std::uint64_t> Compounds::plain_index(std::string_view tail) {
  if (tail.empty() || tail.size() > 19) return std::nullopt;
  if (tail.front() == '0') return tail.size() == 1 ? std::optional<std::uint64_t>(0) : std::nullopt;
  std::uint64_t index = 0;
  for (const char c : tail) {
    const auto digit = static_cast<unsigned char>(c - '0');
    if (digit > 9) return std::nullopt;
    index = index * 10 + digit;
  }
  return index;
}

// Dense enough: within twice the stem's entries and some, so that the array takes at most a
// few references per entry, whatever indices a program picks.
bool Compounds::fits_array(std::uint64_t index) const {
  return index < array_.size() || index < 2 * static_cast<std::uint64_t>(live_) + 64;
}

std::size_t Compounds::find_slot(std::string_view tail, std::uint32_t tag) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = home(tag);; at = (at + 1) & mask) {
    const Slot &slot = slots_[at];
    if (slot.ref == 0) return slots_.size();
    if (slot.tag == tag && named_.at(slot.ref).tail.view() == tail) return at;
  }
}

Variable *Compounds::find(std::string_view tail) {
  if (const auto index = plain_index(tail); index && *index < array_.size()) {
    if (const std::uint32_t ref = array_[static_cast<std::size_t>(*index)]; ref != 0) {
      return &numbered_.at(ref);
    }
  }
  if (named_count_ == 0) return nullptr;
  const std::size_t at = find_slot(tail, tail_tag(tail));
  return at == slots_.size() ? nullptr : &named_.at(slots_[at].ref).variable;
}

Variable *Compounds::find_index(std::uint64_t index) {
  if (index < array_.size()) {
    if (const std::uint32_t ref = array_[static_cast<std::size_t>(index)]; ref != 0) {
      return &numbered_.at(ref);
    }
  }
  if (named_count_ == 0) return nullptr;
  char digits[20];
  return find(write_index(index, digits));
}

Variable &Compounds::make(std::string_view tail) {
  if (const auto index = plain_index(tail); index && fits_array(*index)) return make_index(*index);
  return make_named(tail);
}

Variable &Compounds::make_index(std::uint64_t index) {
  if (!fits_array(index)) {
    char digits[20];
    return make_named(write_index(index, digits));
  }
  // Twice as large at least, so that filling it in order resizes it seldom.
  if (index >= array_.size()) {
    array_.resize(std::max(static_cast<std::size_t>(index) + 1, 2 * array_.size()));
  }
  const std::uint32_t ref = numbered_.make();
  array_[static_cast<std::size_t>(index)] = ref;
  ++live_;
  return numbered_.at(ref);
}

Variable &Compounds::make_named(std::string_view tail) {
  Tail text(tail);
  // At most half full, so that a tail not there is known so after a few slots, however the
  // runs of tails that end in digits (see tail_tag) fall together.
  if ((named_count_ + 1) * 2 > slots_.size()) {
    if (slots_.size() > (std::size_t{1} << 31)) throw std::bad_alloc();
    rehash(slots_.empty() ? 8 : slots_.size() * 2);
  }
  const std::uint32_t ref = named_.make();
  Named &entry = named_.at(ref);
  entry.tail = std::move(text);
  place({tail_tag(tail), ref});
  ++named_count_;
  ++live_;
  return entry.variable;
}

void Compounds::place(Slot slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = home(slot.tag);
  while (slots_[at].ref != 0) at = (at + 1) & mask;
  slots_[at] = slot;
}

void Compounds::rehash(std::size_t size) {
  std::vector<Slot> old(size);
  old.swap(slots_);
  home_shift_ = size == 0 ? 32 : 32 - static_cast<unsigned>(std::countr_zero(size));
  for (const Slot &slot : old) {
    if (slot.ref != 0) place(slot);
  }
}

// Backward-shift deletion: the slots after it that would not be found past the empty one move
// back, so that no tombstone is left.
void Compounds::erase_slot(std::size_t slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  slots_[hole] = Slot{};
  for (std::size_t at = (hole + 1) & mask; slots_[at].ref != 0; at = (at + 1) & mask) {
    const std::size_t from_home = (at - home(slots_[at].tag)) & mask;
    if (from_home >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      slots_[at] = Slot{};
      hole = at;
    }
  }
}

bool Compounds::erase(std::string_view tail, const Variable *variable) {
  if (const auto index = plain_index(tail); index && *index < array_.size()) {
    if (const std::uint32_t ref = array_[static_cast<std::size_t>(*index)]; ref != 0) {
      if (&numbered_.at(ref) != variable) return false;
      numbered_.release(ref);
      array_[static_cast<std::size_t>(*index)] = 0;
      --live_;
      if (live_ == 0) emptied();
      return true;
    }
  }
  if (named_count_ == 0) return false;
  const std::size_t at = find_slot(tail, tail_tag(tail));
  if (at == slots_.size() || &named_.at(slots_[at].ref).variable != variable) return false;
  named_.release(slots_[at].ref);
  erase_slot(at);
  --named_count_;
  --live_;
  if (live_ == 0) {
    emptied();
  } else if (slots_.size() > 64 && named_count_ * 8 < slots_.size()) {
    // Far emptier than it was: a smaller table, so that what a program dropped is not held.
    rehash(slots_.size() / 4);
  }
  return true;
}

// More than a few compounds take: what a stem holds once empty goes, unless it is that little.
bool Compounds::holds_much() const {
  return array_.capacity() > 16 || slots_.size() > 16 || !numbered_.small() || !named_.small();
}

void Compounds::emptied() {
  if (holds_much()) release_all();
}

void Compounds::release_all() {
  array_ = decltype(array_)();
  slots_ = decltype(slots_)();
  home_shift_ = 32;
  named_count_ = 0;
  live_ = 0;
  numbered_.clear();
  named_.clear();
}

Variable *Compounds::next(std::size_t &position, std::string &tail) {
  for (; position < array_.size(); ++position) {
    if (array_[position] == 0) continue;
    char digits[20];
    tail = write_index(position, digits);
    return &numbered_.at(array_[position++]);
  }
  for (; position - array_.size() < slots_.size(); ++position) {
    const Slot &slot = slots_[position - array_.size()];
    if (slot.ref == 0) continue;
    ++position;
    Named &entry = named_.at(slot.ref);
    tail = entry.tail.view();
    return &entry.variable;
  }
  return nullptr;
}

template <typename Visit>
void Compounds::drop_all(Visit &&visit) {
  bool pinned = false;
  char digits[20];
  for (std::size_t index = 0; index < array_.size(); ++index) {
    if (array_[index] == 0) continue;
    Variable &variable = numbered_.at(array_[index]);
    visit(variable, write_index(index, digits).size());
    pinned = pinned || variable.pins != 0;
  }
  for (const Slot &slot : slots_) {
    if (slot.ref == 0) continue;
    Named &entry = named_.at(slot.ref);
    visit(entry.variable, entry.tail.view().size());
    pinned = pinned || entry.variable.pins != 0;
  }
  if (!pinned && holds_much()) {
    release_all();
    return;
  }
  // Few entries, or some a procedure exposes: the others go one by one, and each part keeps
  // its size unless it is now far too large for those left.
  std::size_t kept_indices = 0;  // past the last index kept
  for (std::size_t index = 0; index < array_.size(); ++index) {
    std::uint32_t &ref = array_[index];
    if (ref == 0) continue;
    if (numbered_.at(ref).pins != 0) {
      kept_indices = index + 1;
      continue;
    }
    numbered_.release(ref);
    ref = 0;
    --live_;
  }
  if (array_.size() > 16 && kept_indices * 4 < array_.size()) {
    array_.resize(kept_indices);
    array_.shrink_to_fit();
  }
  std::vector<Slot> kept;
  for (Slot &slot : slots_) {
    if (slot.ref != 0 && named_.at(slot.ref).variable.pins != 0) {
      kept.push_back(slot);
    } else if (slot.ref != 0) {
      named_.release(slot.ref);
      --live_;
    }
    slot = Slot{};
  }
  named_count_ = kept.size();
  if (slots_.size() > 64 && kept.size() * 8 < slots_.size()) {
    std::size_t size = kept.empty() ? 0 : 8;
    while (size * 3 < kept.size() * 4) size *= 2;
    rehash(size);  // of a table now empty
  }
  for (const Slot &slot : kept) place(slot);
}

// ---- the pools ----------------------------------------------------------------------------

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
  std::unique_ptr<Scope> scope;
  if (spare_scopes_.empty()) {
    scope = std::make_unique<Scope>();
  } else {
    scope = std::move(spare_scopes_.back());
    spare_scopes_.pop_back();
  }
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
  // Kept for the next procedure, emptied, its tables' buckets kept: a routine called in a
  // loop then allocates only for its variables. Only small ones are kept, so that memory a
  // procedure's many variables took is given back.
  constexpr std::size_t kept_scopes = 16;
  constexpr std::size_t kept_buckets = 64;
  if (spare_scopes_.size() < kept_scopes && own.simple.bucket_count() <= kept_buckets &&
      own.stems.bucket_count() <= kept_buckets && own.exposed.bucket_count() <= kept_buckets &&
      own.exposed_stems.bucket_count() <= kept_buckets &&
      own.exposed_compounds.bucket_count() <= kept_buckets) {
    own.simple.clear();
    own.stems.clear();
    own.exposed.clear();
    own.exposed_stems.clear();
    spare_scopes_.push_back(std::move(scopes_.back()));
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
  // A package setting NAME.1, NAME.2... asks for the same stem each time: the last one found
  // is kept with its scope, as a scope's stems stay where they are while it lasts.
  if (last_stem_.place != nullptr && last_stem_.serial == own.serial && last_stem_.name == stem) {
    return last_stem_.place;
  }
  Stem *place = nullptr;
  if (!own.exposed_stems.empty()) {
    if (auto exposed = own.exposed_stems.find(stem); exposed != own.exposed_stems.end()) {
      place = exposed->second;
    }
  }
  if (place == nullptr) {
    auto found = own.stems.find(stem);
    if (found == own.stems.end()) return nullptr;
    place = &found->second;
  }
  last_stem_.serial = own.serial;
  last_stem_.name.assign(stem);
  last_stem_.place = place;
  return place;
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
  return stem.compounds.find(tail);
}

Variable &Variables::compound_place(Stem &stem, std::string_view stem_name, std::string_view tail) {
  if (Variable *found = find_compound(stem, stem_name, tail)) return *found;
  return new_compound(stem, stem_name, tail);
}

Variable &Variables::new_compound(Stem &stem, std::string_view stem_name, std::string_view tail) {
  Variable &made = stem.compounds.make(tail);
  count_entry(stem_name.size() + tail.size());
  return made;
}

Variable *Variables::find_compound_index(Stem &stem, std::string_view stem_name,
                                         std::uint64_t index) {
  if (!scope().exposed_compounds.empty()) {
    char digits[20];
    return find_compound(stem, stem_name, write_index(index, digits));
  }
  return stem.compounds.find_index(index);
}

Variable &Variables::compound_place_index(Stem &stem, std::string_view stem_name,
                                          std::uint64_t index) {
  if (Variable *found = find_compound_index(stem, stem_name, index)) return *found;
  return new_compound_index(stem, stem_name, index);
}

Variable &Variables::new_compound_index(Stem &stem, std::string_view stem_name,
                                        std::uint64_t index) {
  Variable &made = stem.compounds.make_index(index);
  std::size_t length = 1;
  for (std::uint64_t rest = index; rest >= 10; rest /= 10) ++length;
  count_entry(stem_name.size() + length);
  return made;
}

namespace {

// A compound's value as its entry, or its stem, gives it.
const std::string *value_of(const Variable *found, const Stem &stem) {
  if (found != nullptr) {
    if (found->has_value) return &found->value;
    if (found->dropped) return nullptr;
  }
  return stem.value ? &*stem.value : nullptr;
}

}  // namespace

const std::string *Variables::compound_value(Stem &stem, std::string_view stem_name,
                                             std::string_view tail) {
  return value_of(find_compound(stem, stem_name, tail), stem);
}

const std::string *Variables::compound_value_index(Stem &stem, std::string_view stem_name,
                                                   std::uint64_t index) {
  return value_of(find_compound_index(stem, stem_name, index), stem);
}

std::optional<bool> Variables::assign(Variable &variable, std::string_view name_for_bytes,
                                      std::string &&value) {
  (void)name_for_bytes;
  const std::optional<bool> is_new = count_value(variable, value.size());
  if (!is_new) return std::nullopt;
  variable.value = std::move(value);
  mark_assigned(variable);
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
  // The entries no procedure exposes go, those it does stay without a value.
  stem.compounds.drop_all([&](Variable &variable, std::size_t tail_size) {
    drop(variable);
    variable.dropped = false;
    if (variable.pins == 0) uncount_entry(stem_name.size() + tail_size);
  });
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
  // An exposed compound found by its derived name is the caller's, not this stem's.
  if (variable->pins == 0 && stem.compounds.erase(tail, variable)) {
    uncount_entry(stem_name.size() + tail.size());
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
      walk_.compound = 0;
      walk_.in_stem = true;
    }
    std::string tail;
    while (const Variable *variable = stem.compounds.next(walk_.compound, tail)) {
      if (variable->has_value) {
        name = stem_name + tail;
        value = variable->value;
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
