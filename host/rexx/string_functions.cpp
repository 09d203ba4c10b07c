// The character built-in functions of the standard's section 9.3, DATATYPE aside: each row
// carries the standard's checklist and each handler does what the standard's code does, in
// time linear in what it scans, charging what it scans and makes to the work limit.
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "builtins.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

// Lengths of results are worked out in 64 bits held at the largest value instead of wrapping,
// so that a result too long for any limit is refused as such whatever its arguments.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return a > most - b ? most : a + b;
}

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > most / b ? most : a * b;
}

// An argument the checklist took as WHOLE>=0 or WHOLE>0: at most 999999999.
std::uint64_t count_argument(const BuiltinCall &call, std::size_t n) {
  return static_cast<std::uint64_t>(call.whole(n));
}

std::uint64_t count_or(const BuiltinCall &call, std::size_t n, std::uint64_t absent) {
  return call.exists(n) ? count_argument(call, n) : absent;
}

// An argument the checklist took as PAD: one character.
char pad_or_blank(const BuiltinCall &call, std::size_t n) {
  return call.exists(n) ? call.text(n).front() : ' ';
}

std::size_t as_size(std::uint64_t value) {
  return static_cast<std::size_t>(value);
}

// The room for a result of length characters: Error 5.1 past the string limit, and its
// making charged to the work limit, before any of it is made.
std::string room_for(BuiltinCall &call, std::uint64_t length) {
  call.check_length(length);
  call.context.charge(length);
  std::string result;
  result.reserve(as_size(length));
  return result;
}

std::string copy_result(BuiltinCall &call, std::string_view text) {
  std::string result = room_for(call, text.size());
  result.append(text);
  return result;
}

// The digits are made on the stack and their length checked before the string is made.
std::string number_result(const BuiltinCall &call, std::uint64_t value) {
  std::array<char, 20> digits;
  const char *end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  call.check_length(length);
  return std::string(digits.data(), length);
}

// SUBSTR's characters: length of them from position first (counted from 1), the pad where
// text has none.
void append_part(std::string &out, std::string_view text, std::uint64_t first, std::uint64_t length,
                 char pad) {
  if (first <= text.size()) {
    const std::string_view part = text.substr(as_size(first - 1), as_size(length));
    out.append(part);
    length -= part.size();
  }
  out.append(as_size(length), pad);
}

// Words are found eight characters at a time: a chunk holds character k of eight in its bits
// 8k to 8k+7 whatever the machine's byte order, and a mask marks a character by the top bit
// of its byte. The starts of words are marked and counted, not branched on, so that the scan
// does not stall at every change from blank to word.
using Chunk = std::uint64_t;
constexpr std::size_t chunk_size = sizeof(Chunk);
constexpr Chunk every_byte = 0x0101010101010101;
constexpr Chunk top_bits = 0x8080808080808080;
constexpr Chunk low_bits = 0x7F7F7F7F7F7F7F7F;

// Eight characters from a place: one load where the byte order already puts character k in
// byte k.
Chunk chunk_from(const char *characters) {
  Chunk chunk = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&chunk, characters, chunk_size);
  } else {
    for (std::size_t k = 0; k < chunk_size; ++k) {
      chunk |= Chunk{static_cast<unsigned char>(characters[k])} << (8 * k);
    }
  }
  return chunk;
}

// The chunk at a place, blanks standing for the characters past the end.
Chunk chunk_at(std::string_view text, std::size_t at) {
  if (text.size() - at >= chunk_size) return chunk_from(text.data() + at);
  std::array<char, chunk_size> characters;
  characters.fill(' ');
  text.copy(characters.data(), chunk_size, at);
  return chunk_from(characters.data());
}

// The characters of a chunk that are not blanks as is_blank has them (' ', and '\t' to '\r'
// but '\n'). Each byte's low seven bits are tested apart from its top bit, so that no sum
// carries into the next byte; a byte with its top bit set is no blank.
Chunk word_mask(Chunk chunk) {
  const Chunk low = chunk & low_bits;
  const auto differs = [low](unsigned char c) { return (low ^ (every_byte * c)) + low_bits; };
  const Chunk below_tab = ~(low + every_byte * (0x80 - '\t'));
  const Chunk above_return = low + every_byte * (0x7F - '\r');
  return (chunk | (differs(' ') & (below_tab | above_return | ~differs('\n')))) & top_bits;
}

Chunk blank_mask(Chunk chunk) {
  return ~word_mask(chunk) & top_bits;
}

// The bytes marked in a mask, counted by summing them into the top byte: one multiplication,
// where std::popcount is a library call on machines without an instruction for it.
std::uint64_t marked(Chunk mask) {
  return ((mask >> 7) * every_byte) >> 56;
}

std::size_t first_marked(Chunk mask) {
  return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// The words of a string and the characters in them, counted chunk by chunk.
struct WordCount {
  std::uint64_t words = 0;
  std::uint64_t characters = 0;
};

WordCount count_words(std::string_view text) {
  WordCount count;
  Chunk before = 0;  // the chunk before's words
  for (std::size_t at = 0; at < text.size(); at += chunk_size) {
    const bool last = text.size() - at <= chunk_size;
    const Chunk words = word_mask(last ? chunk_at(text, at) : chunk_from(text.data() + at));
    count.words += marked(words & ~((words << 8) | (before >> 56)));
    count.characters += marked(words);
    before = words;
  }
  return count;
}

// Calls visit(start, end) for each word of the text from a place on, in turn, while it
// returns true; from is 0, or a blank, or the end. A chunk's starts and ends of words are found
// once for all the words in it. Returns where the scan stopped: the end of the last word
// visited, or the end of the text.
template <typename Visit>
std::size_t visit_words(std::string_view text, std::size_t from, Visit visit) {
  Chunk before = 0;  // the chunk before's words
  std::size_t start = from;
  // The chunk at the end, all blanks, ends a word that ends the text.
  for (std::size_t at = from; at <= text.size(); at += chunk_size) {
    const Chunk words = word_mask(chunk_at(text, at));
    const Chunk after_word = (words << 8) | (before >> 56);
    Chunk starts = words & ~after_word;
    Chunk ends = ~words & after_word & top_bits;
    before = words;
    // Starts and ends take turns; an end before the first start ends the word before.
    while (ends != 0) {
      const Chunk end = ends & (0 - ends);
      const Chunk first_start = starts & (0 - starts);
      if (first_start != 0 && first_start < end) {
        start = at + first_marked(first_start);
        starts ^= first_start;
        continue;
      }
      ends ^= end;
      const std::size_t past = at + first_marked(end);
      if (!visit(start, past)) return past;
    }
    if (starts != 0) start = at + first_marked(starts);
  }
  return text.size();
}

// The words of a string (runs of characters that are not blanks), found from the left, so
// that a function scans no further than the word it needs and keeps no list of them.
class WordCursor {
 public:
  explicit WordCursor(std::string_view text) : text_(text) {}

  // Moves to the next word; false, staying on the last word found, when there is none.
  bool next() { return skip(1); }

  // Moves on count words (none for 0); false, on the string's last word, when there are fewer.
  bool skip(std::uint64_t count) { return count == 0 || pass(count) == count; }

  // The word's place in the string, from 0, and the place after its last character.
  std::size_t start() const { return start_; }
  std::size_t end() const { return end_; }
  std::string_view word() const { return text_.substr(start_, end_ - start_); }
  // The characters looked at so far, for the work charged: up to the end of the word found,
  // or the whole string when the words ran out.
  std::size_t scanned() const { return scanned_; }

 private:
  // Moves on up to count words; the number passed. The cursor stands on a blank or at an end,
  // so a word starts at the first character that is no blank after one that is; the chunks
  // before the one that holds the word wanted are passed on their count of such starts.
  std::uint64_t pass(std::uint64_t count) {
    const std::string_view text = text_;  // a local, which no load of a character may alias
    std::uint64_t left = count;
    Chunk before = 0;  // the chunk before's words
    for (std::size_t at = end_;; at += chunk_size) {
      const bool last = text.size() - at <= chunk_size;
      const Chunk words = word_mask(last ? chunk_at(text, at) : chunk_from(text.data() + at));
      Chunk starts = words & ~((words << 8) | (before >> 56));
      const std::uint64_t found = marked(starts);
      if (found >= left) {
        for (; left > 1; --left) starts &= starts - 1;
        stand_on(at + first_marked(starts));
        return count;
      }
      left -= found;
      if (last) break;
      before = words;
    }
    scanned_ = text.size();
    if (left < count) {
      // The last word passed is the string's last, found back from its end.
      end_ = text.size();
      while (is_blank(text[end_ - 1])) --end_;
      start_ = end_;
      while (start_ > 0 && !is_blank(text[start_ - 1])) --start_;
    }
    return count - left;
  }

  // Stands on the word that starts there; it ends at the first blank after it, or where the
  // string does.
  void stand_on(std::size_t start) {
    start_ = start;
    std::size_t at = start;
    Chunk blanks = blank_mask(chunk_at(text_, at));
    while (blanks == 0) {
      at += chunk_size;
      blanks = blank_mask(chunk_at(text_, at));
    }
    end_ = scanned_ = at + first_marked(blanks);
  }

  std::string_view text_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t scanned_ = 0;
};

std::string abbrev_function(BuiltinCall &call) {
  const std::string_view subject = call.text(1);
  const std::string_view abbreviation = call.text(2);
  const std::uint64_t shortest = count_or(call, 3, abbreviation.size());
  call.context.charge(abbreviation.size());
  const bool abbreviates = subject.size() >= abbreviation.size() &&
                           abbreviation.size() >= shortest && subject.starts_with(abbreviation);
  return number_result(call, abbreviates ? 1 : 0);
}

// CENTER and CENTRE: where an odd number of characters is cut, or of pads added, the odd one
// is cut from the right end, or added there.
std::string center_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::uint64_t length = count_argument(call, 2);
  const char pad = pad_or_blank(call, 3);
  std::string result = room_for(call, length);
  if (text.size() > length) {
    result.append(text.substr((text.size() - as_size(length)) / 2, as_size(length)));
  } else {
    const std::size_t added = as_size(length) - text.size();
    result.append(added / 2, pad);
    result.append(text);
    result.append(added - added / 2, pad);
  }
  return result;
}

// How many times needle stands in haystack, the matches not overlapping; none for an empty
// needle, which POS never finds.
std::uint64_t count_matches(BuiltinCall &call, std::string_view needle, std::string_view haystack) {
  if (needle.empty()) return 0;
  call.context.charge(plus(haystack.size(), needle.size()));
  TextSearch search(needle);
  std::uint64_t found = 0;
  for (std::size_t at = search.find(haystack, 0); at != std::string_view::npos;
       at = search.find(haystack, at + needle.size())) {
    ++found;
  }
  return found;
}

std::string changestr_function(BuiltinCall &call) {
  const std::string_view needle = call.text(1);
  const std::string_view haystack = call.text(2);
  const std::string_view replacement = call.text(3);
  const std::uint64_t found = count_matches(call, needle, haystack);
  if (found == 0) return copy_result(call, haystack);
  // The first pass counted, so that the result's length is known before it is made.
  const std::uint64_t kept = haystack.size() - found * needle.size();
  // Making it, charged as the result's length, scans the haystack once more.
  std::string result = room_for(call, plus(kept, times(found, replacement.size())));
  TextSearch search(needle);
  std::size_t position = 0;
  for (std::size_t at = search.find(haystack, 0); at != std::string_view::npos;
       at = search.find(haystack, position)) {
    result.append(haystack.substr(position, at - position));
    result.append(replacement);
    position = at + needle.size();
  }
  result.append(haystack.substr(position));
  return result;
}

std::string compare_function(BuiltinCall &call) {
  const std::string_view first = call.text(1);
  const std::string_view second = call.text(2);
  const char pad = pad_or_blank(call, 3);
  const std::size_t length = std::max(first.size(), second.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char x = i < first.size() ? first[i] : pad;
    const char y = i < second.size() ? second[i] : pad;
    if (x != y) {
      call.context.charge(i + 1);
      return number_result(call, i + 1);
    }
  }
  call.context.charge(length);
  return number_result(call, 0);
}

// Made by doubling what is made so far, so that many copies of a short string cost a few
// block copies; copies of the empty string cost nothing however many they are.
std::string copies_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::uint64_t length = times(text.size(), count_argument(call, 2));
  std::string result = room_for(call, length);
  if (length == 0) return result;
  result.append(text);
  while (result.size() < length) {
    // Within the room reserved, so the copy's source stays where it is.
    result.append(result, 0, std::min(result.size(), as_size(length) - result.size()));
  }
  return result;
}

std::string countstr_function(BuiltinCall &call) {
  return number_result(call, count_matches(call, call.text(1), call.text(2)));
}

std::string delstr_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::uint64_t first = count_argument(call, 2);
  if (first > text.size()) return copy_result(call, text);
  const std::string_view before = text.substr(0, as_size(first - 1));
  std::string_view after;
  if (call.exists(3)) {
    const std::uint64_t beyond = first + count_argument(call, 3);
    if (beyond <= text.size()) after = text.substr(as_size(beyond - 1));
  }
  std::string result = room_for(call, before.size() + after.size());
  result.append(before);
  result.append(after);
  return result;
}

// From the first word deleted up to the first word kept after it: the blanks before the first
// go, those after the last stay.
std::string delword_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  WordCursor words(text);
  if (!words.skip(count_argument(call, 2))) {
    call.context.charge(words.scanned());
    return copy_result(call, text);
  }
  const std::string_view before = text.substr(0, words.start());
  std::string_view after;
  if (call.exists(3) && words.skip(count_argument(call, 3))) after = text.substr(words.start());
  call.context.charge(words.scanned());
  std::string result = room_for(call, before.size() + after.size());
  result.append(before);
  result.append(after);
  return result;
}

std::string insert_function(BuiltinCall &call) {
  const std::string_view inserted = call.text(1);
  const std::string_view target = call.text(2);
  const std::uint64_t after = count_or(call, 3, 0);
  const std::uint64_t length = count_or(call, 4, inserted.size());
  const char pad = pad_or_blank(call, 5);
  const std::uint64_t rest = target.size() > after ? target.size() - after : 0;
  std::string result = room_for(call, plus(plus(after, length), rest));
  append_part(result, target, 1, after, pad);
  append_part(result, inserted, 1, length, pad);
  if (rest > 0) result.append(target.substr(as_size(after)));
  return result;
}

// The match must lie wholly within the first start characters. Taken to the letter, the
// standard's code would compare the needle with SUBSTR's blank padding when start is past the
// haystack's end (LASTPOS(' ', 'abc', 10) would be 10), which its own description, an
// occurrence within the haystack, rules out: a start past the end is taken as the end, as
// interpreters do.
std::string lastpos_function(BuiltinCall &call) {
  const std::string_view needle = call.text(1);
  const std::string_view haystack = call.text(2);
  const std::size_t end =
      as_size(std::min<std::uint64_t>(count_or(call, 3, haystack.size()), haystack.size()));
  if (needle.empty()) return number_result(call, 0);
  const std::size_t at = rfind_text(haystack.substr(0, end), needle);
  call.context.charge(plus(needle.size(), at == std::string_view::npos ? end : end - at));
  return number_result(call, at == std::string_view::npos ? 0 : at + 1);
}

std::string left_function(BuiltinCall &call) {
  const std::uint64_t length = count_argument(call, 2);
  std::string result = room_for(call, length);
  append_part(result, call.text(1), 1, length, pad_or_blank(call, 3));
  return result;
}

std::string length_function(BuiltinCall &call) {
  return number_result(call, call.text(1).size());
}

std::string overlay_function(BuiltinCall &call) {
  const std::string_view overlaid = call.text(1);
  const std::string_view target = call.text(2);
  const std::uint64_t first = count_or(call, 3, 1);
  const std::uint64_t length = count_or(call, 4, overlaid.size());
  const char pad = pad_or_blank(call, 5);
  const std::uint64_t covered = first - 1 + length;
  const std::uint64_t rest = target.size() > covered ? target.size() - covered : 0;
  std::string result = room_for(call, plus(covered, rest));
  append_part(result, target, 1, first - 1, pad);
  append_part(result, overlaid, 1, length, pad);
  if (rest > 0) result.append(target.substr(as_size(covered)));
  return result;
}

std::string pos_function(BuiltinCall &call) {
  const std::string_view needle = call.text(1);
  const std::string_view haystack = call.text(2);
  const std::uint64_t start = count_or(call, 3, 1);
  if (needle.empty() || start > haystack.size()) return number_result(call, 0);
  const std::size_t from = as_size(start - 1);
  const std::size_t at = find_text(haystack, needle, from);
  const std::size_t scanned = at == std::string_view::npos ? haystack.size() : at + needle.size();
  call.context.charge(plus(needle.size(), scanned - from));
  return number_result(call, at == std::string_view::npos ? 0 : at + 1);
}

std::string reverse_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  std::string result = room_for(call, text.size());
  result.append(text.rbegin(), text.rend());
  return result;
}

std::string right_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::uint64_t length = count_argument(call, 2);
  std::string result = room_for(call, length);
  if (text.size() >= length) {
    result.append(text.substr(text.size() - as_size(length)));
  } else {
    result.append(as_size(length) - text.size(), pad_or_blank(call, 3));
    result.append(text);
  }
  return result;
}

// Two passes over the words, one to count what the result takes and one to make it, so that
// no list of them is kept.
std::string space_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::uint64_t between = count_or(call, 2, 1);
  const char pad = pad_or_blank(call, 3);
  const WordCount count = count_words(text);
  call.context.charge(text.size());
  const std::uint64_t length =
      count.words == 0 ? 0 : plus(count.characters, times(count.words - 1, between));
  std::string result = room_for(call, length);
  result.resize(as_size(length));
  char *out = result.data();
  visit_words(text, 0, [&](std::size_t start, std::size_t end) {
    if (out != result.data()) out = std::fill_n(out, as_size(between), pad);
    out = std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
                    text.begin() + static_cast<std::ptrdiff_t>(end), out);
    return true;
  });
  return result;
}

// Without a third argument every blank is stripped, the space and the characters taken as
// one alike.
std::string strip_function(BuiltinCall &call) {
  std::string_view text = call.text(1);
  const char option = call.option(2, 'B');
  const bool one_character = call.exists(3);
  const char unwanted = pad_or_blank(call, 3);
  const auto stripped = [&](char c) { return one_character ? c == unwanted : is_blank(c); };
  const std::size_t length = text.size();
  if (option == 'L' || option == 'B') {
    while (!text.empty() && stripped(text.front())) text.remove_prefix(1);
  }
  if (option == 'T' || option == 'B') {
    while (!text.empty() && stripped(text.back())) text.remove_suffix(1);
  }
  call.context.charge(length - text.size());
  return copy_result(call, text);
}

std::string substr_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::uint64_t first = count_argument(call, 2);
  // The standard's default, length(String)+1-Num, as a count of none when Num is further
  // past the end.
  const std::uint64_t rest = first <= text.size() ? text.size() + 1 - first : 0;
  const std::uint64_t length = count_or(call, 3, rest);
  std::string result = room_for(call, length);
  append_part(result, text, first, length, pad_or_blank(call, 4));
  return result;
}

// The words keep the blanks between them, none after the last. Without a count, the last
// is the string's last: found from the end, over its trailing blanks alone.
std::string subword_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::uint64_t count = count_or(call, 3, text.size());
  if (count == 0) return copy_result(call, "");
  WordCursor words(text);
  if (!words.skip(count_argument(call, 2))) {
    call.context.charge(words.scanned());
    return copy_result(call, "");
  }
  const std::size_t start = words.start();
  std::size_t end = text.size();
  if (call.exists(3)) {
    words.skip(count - 1);
    end = words.end();
    call.context.charge(words.scanned());
  } else {
    while (is_blank(text[end - 1])) --end;
    call.context.charge(words.scanned() + (text.size() - end));
  }
  return copy_result(call, text.substr(start, end - start));
}

// With neither table the string is put in upper case, whether or not a pad is given. A
// character's translation is found in a table of all 256, made once from the tables: the
// first place of a character in the input table decides it.
std::string translate_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  if (!call.exists(2) && !call.exists(3)) {
    std::string result = room_for(call, text.size());
    for (char c : text) result += upper_case(c);
    return result;
  }
  const std::string_view output = call.text(2);
  const char pad = pad_or_blank(call, 4);
  std::array<char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i);
  const auto output_at = [&](std::size_t i) { return i < output.size() ? output[i] : pad; };
  if (call.exists(3)) {
    const std::string_view input = call.text(3);
    call.context.charge(input.size());
    std::array<bool, 256> seen{};
    for (std::size_t i = 0; i < input.size(); ++i) {
      const auto c = static_cast<unsigned char>(input[i]);
      if (seen[c]) continue;
      seen[c] = true;
      table[c] = output_at(i);
    }
  } else {
    // The input table is every character in order.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = output_at(i);
  }
  std::string result = room_for(call, text.size());
  for (char c : text) result += table[static_cast<unsigned char>(c)];
  return result;
}

std::string verify_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  const std::string_view reference = call.text(2);
  const char option = call.option(3, 'N');
  const std::uint64_t start = count_or(call, 4, 1);
  if (start > text.size()) return number_result(call, 0);
  if (reference.empty()) return number_result(call, option == 'N' ? start : 0);
  std::array<bool, 256> in_reference{};
  for (char c : reference) in_reference[static_cast<unsigned char>(c)] = true;
  // Nomatch stops at a character not in the reference, Match at one in it.
  const bool stops = option == 'M';
  const std::size_t from = as_size(start - 1);
  for (std::size_t i = from; i < text.size(); ++i) {
    if (in_reference[static_cast<unsigned char>(text[i])] == stops) {
      call.context.charge(reference.size() + (i + 1 - from));
      return number_result(call, i + 1);
    }
  }
  call.context.charge(reference.size() + (text.size() - from));
  return number_result(call, 0);
}

std::string word_function(BuiltinCall &call) {
  WordCursor words(call.text(1));
  const bool found = words.skip(count_argument(call, 2));
  call.context.charge(words.scanned());
  return copy_result(call, found ? words.word() : "");
}

std::string wordindex_function(BuiltinCall &call) {
  WordCursor words(call.text(1));
  const bool found = words.skip(count_argument(call, 2));
  call.context.charge(words.scanned());
  return number_result(call, found ? words.start() + 1 : 0);
}

std::string wordlength_function(BuiltinCall &call) {
  WordCursor words(call.text(1));
  const bool found = words.skip(count_argument(call, 2));
  call.context.charge(words.scanned());
  return number_result(call, found ? words.word().size() : 0);
}

// A word's mark, one of 1024, from its length and its first and last characters: equal words
// have the same mark, so a word whose mark no word of a phrase has is none of its words.
std::size_t word_mark(std::string_view word) {
  const std::size_t first = static_cast<unsigned char>(word.front());
  const std::size_t last = static_cast<unsigned char>(word.back());
  return (word.size() * 131 + first * 31 + last) % 1024;
}

// The phrase's words must be the string's words at consecutive places; the blanks between
// them do not matter. A phrase of one word is compared with each word in turn. A longer one
// is searched for, as " " || SPACE(phrase) || " ", in the string's words fed one blank before
// each and one after the last, without that form of the string being made: linear in both
// lengths, holding only the phrase's form.
std::string wordpos_function(BuiltinCall &call) {
  const std::string_view phrase = call.text(1);
  const std::string_view text = call.text(2);
  WordCursor phrase_words(phrase);
  std::uint64_t wanted = 0;
  std::string_view first_word;
  while (phrase_words.next()) {
    if (wanted++ == 0) first_word = phrase_words.word();
  }
  call.context.charge(phrase_words.scanned());
  if (wanted == 0) return number_result(call, 0);

  WordCursor words(text);
  std::uint64_t number = count_or(call, 3, 1) - 1;  // words passed
  std::uint64_t found = 0;
  const auto word_at = [text](std::size_t start, std::size_t end) {
    return text.substr(start, end - start);
  };
  std::size_t scanned = text.size();
  if (!words.skip(number)) {
    // Fewer words than the start.
  } else if (wanted == 1) {
    scanned = visit_words(text, words.end(), [&](std::size_t start, std::size_t end) {
      ++number;
      if (word_at(start, end) == first_word) found = number;
      return found == 0;
    });
  } else {
    std::string pattern(" ");
    std::bitset<1024> marks;
    WordCursor again(phrase);
    while (again.next()) {
      pattern.append(again.word());
      pattern += ' ';
      marks.set(word_mark(again.word()));
    }
    call.context.charge(pattern.size());
    SequenceMatcher<char> matcher{std::span<const char>(pattern)};
    // The blank before a word ends a match whose last word is the one before it; a word's
    // own characters never end one, as the pattern ends with a blank. No match runs through
    // a word that is none of the phrase's, so after it and the blank that follows the matcher
    // stands where a new one stands after a blank: it starts afresh instead of being fed it.
    scanned = visit_words(text, words.end(), [&](std::size_t start, std::size_t end) {
      if (matcher.feed(' ')) {
        found = number + 1 - wanted;
        return false;
      }
      ++number;
      const std::string_view word = word_at(start, end);
      if (marks.test(word_mark(word))) {
        for (char c : word) matcher.feed(c);
      } else {
        matcher.restart();
      }
      return true;
    });
    if (found == 0 && matcher.feed(' ')) found = number + 1 - wanted;
  }
  // Each word visited costs a few units besides its characters.
  call.context.charge(scanned + 4 * number);
  return number_result(call, found);
}

std::string words_function(BuiltinCall &call) {
  const std::string_view text = call.text(1);
  call.context.charge(text.size());
  return number_result(call, count_words(text).words);
}

// The characters from the first to the last in the order of their codes, going on from 'FF'x
// to '00'x when the last is below the first. (Config_Xrange's text names the two bounds the
// other way round for that case, which would give most characters twice; the wrap from the
// first bound up and round to the last is what it means.)
std::string xrange_function(BuiltinCall &call) {
  const unsigned first = call.exists(1) ? static_cast<unsigned char>(call.text(1).front()) : 0;
  const unsigned last = call.exists(2) ? static_cast<unsigned char>(call.text(2).front()) : 255;
  const unsigned length = first <= last ? last - first + 1 : 256 - first + last + 1;
  std::string result = room_for(call, length);
  for (unsigned c = first; result.size() < length; c = (c + 1) % 256) {
    result += static_cast<char>(c);
  }
  return result;
}

// The checklists are the standard's, letter for letter.
constexpr BuiltinRow string_rows[] = {
    {"ABBREV", "rANY rANY oWHOLE>=0", abbrev_function},
    {"CENTER", "rANY rWHOLE>=0 oPAD", center_function},
    {"CENTRE", "rANY rWHOLE>=0 oPAD", center_function},
    {"CHANGESTR", "rANY rANY rANY", changestr_function},
    {"COMPARE", "rANY rANY oPAD", compare_function},
    {"COPIES", "rANY rWHOLE>=0", copies_function},
    {"COUNTSTR", "rANY rANY", countstr_function},
    {"DELSTR", "rANY rWHOLE>0 oWHOLE>=0", delstr_function},
    {"DELWORD", "rANY rWHOLE>0 oWHOLE>=0", delword_function},
    {"INSERT", "rANY rANY oWHOLE>=0 oWHOLE>=0 oPAD", insert_function},
    {"LASTPOS", "rANY rANY oWHOLE>0", lastpos_function},
    {"LEFT", "rANY rWHOLE>=0 oPAD", left_function},
    {"LENGTH", "rANY", length_function},
    {"OVERLAY", "rANY rANY oWHOLE>0 oWHOLE>=0 oPAD", overlay_function},
    {"POS", "rANY rANY oWHOLE>0", pos_function},
    {"REVERSE", "rANY", reverse_function},
    {"RIGHT", "rANY rWHOLE>=0 oPAD", right_function},
    {"SPACE", "rANY oWHOLE>=0 oPAD", space_function},
    {"STRIP", "rANY oLTB oPAD", strip_function},
    {"SUBSTR", "rANY rWHOLE>0 oWHOLE>=0 oPAD", substr_function},
    {"SUBWORD", "rANY rWHOLE>0 oWHOLE>=0", subword_function},
    {"TRANSLATE", "rANY oANY oANY oPAD", translate_function},
    {"VERIFY", "rANY rANY oMN oWHOLE>0", verify_function},
    {"WORD", "rANY rWHOLE>0", word_function},
    {"WORDINDEX", "rANY rWHOLE>0", wordindex_function},
    {"WORDLENGTH", "rANY rWHOLE>0", wordlength_function},
    {"WORDPOS", "rANY rANY oWHOLE>0", wordpos_function},
    {"WORDS", "rANY", words_function},
    {"XRANGE", "oPAD oPAD", xrange_function},
};

}  // namespace

std::span<const BuiltinRow> string_builtins() {
  return string_rows;
}

}  // namespace ombrix::rexx
