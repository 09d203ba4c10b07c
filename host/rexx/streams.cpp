// The stream built-in functions of the standard's section 9.7 (CHARIN, CHAROUT, CHARS,
// LINEIN, LINEOUT, LINES, QUALIFY, STREAM) over the streams of its section 5.8: named files,
// standard input and output and STDERR, each with its read and write positions and its state;
// and the default streams as SAY, PULL and PARSE LINEIN use them.
#include "streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <map>
#include <span>
#include <system_error>
#include <vector>

#include "builtins.hpp"
#include "error.hpp"
#include "limits.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Files are read and scanned in pieces of this size, so that a long transfer is charged as it
// goes rather than after it.
constexpr std::size_t piece_size = std::size_t{64} * 1024;
// Names remembered for one open file besides the first; a further name finds the file through
// its qualified name on each use.
constexpr std::size_t max_aliases = 8;

// The descriptions STREAM(name, 'D') gives and NOTREADY carries. Failures of the system are
// "ERROR:" and the error's number and text (failure_text).
constexpr std::string_view ready_text = "READY:";
constexpr std::string_view end_text = "NOTREADY:EOF";
constexpr std::string_view unknown_text = "UNKNOWN:";
constexpr std::string_view refused_text = "ERROR:named files are turned off";
constexpr std::string_view read_only_text = "ERROR:opened for reading only";
constexpr std::string_view write_only_text = "ERROR:opened for writing only";
constexpr std::string_view not_input_text = "ERROR:not an input stream";
constexpr std::string_view not_output_text = "ERROR:not an output stream";

// The STREAM commands' words, as the errors for a wrong one list them.
constexpr std::string_view command_words = "OPEN CLOSE FLUSH SEEK POSITION QUERY";
constexpr std::string_view query_words = "EXISTS SIZE DATETIME STREAMTYPE POSITION";

std::string failure_text(int error) {
  if (error == 0) error = EIO;
  return "ERROR:" + std::to_string(error) + " " + std::system_category().message(error);
}

bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upper_case(x) == upper_case(y);
         });
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_blank(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

enum class Io : std::uint8_t { none, read, write };
enum class Unit : std::uint8_t { character, line };

// What a named file is opened for: by the first read or write of it (input, output), or by
// an OPEN command.
enum class OpenMode : std::uint8_t { input, output, read, write, both };

struct Stream {
  std::string name;           // the name it was first used by
  std::string path;           // a named file's qualified name, while it is open
  std::FILE *file = nullptr;  // null for a named file that could not be opened
  bool standard = false;      // standard input, output or error, which are never closed
  bool persistent = false;    // a regular file, which can be positioned
  // Why it cannot be read or written; empty when it can.
  std::string read_refusal;
  std::string write_refusal;
  std::string failure;  // why a named file could not be opened
  // The standard's #StreamState: the stream's latest operation failed, as error_description
  // says.
  bool error = false;
  std::string error_description;
  bool at_end = false;  // the end of a transient stream was met
  // A persistent stream's positions, as offsets (character position - 1), with the line
  // each is in (1 + the line ends before it) once that is known.
  std::uint64_t read_offset = 0;
  std::uint64_t write_offset = 0;
  std::optional<std::uint64_t> read_line;
  std::optional<std::uint64_t> write_line;
  // Where the FILE stands and its last transfer: C needs a seek or a flush between reading
  // and writing.
  std::uint64_t file_offset = 0;
  Io last = Io::none;
  std::vector<std::string> aliases;  // its other names
};

bool readable(const Stream &s) {
  return s.file != nullptr && s.read_refusal.empty();
}

bool writable(const Stream &s) {
  return s.file != nullptr && s.write_refusal.empty();
}

void fail(Stream &s, std::string description) {
  s.error = true;
  s.error_description = std::move(description);
}

// Sends what was written to the file, as reading, measuring or scanning it needs.
bool end_writing(Stream &s) {
  if (s.last != Io::write) return true;
  s.last = Io::none;
  if (std::fflush(s.file) == 0) return true;
  fail(s, failure_text(errno));
  return false;
}

std::optional<std::uint64_t> data_size(Stream &s) {
  if (!end_writing(s)) return std::nullopt;
  struct stat status {};
  if (::fstat(::fileno(s.file), &status) != 0) {
    fail(s, failure_text(errno));
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

// Puts a persistent stream's FILE at offset for a transfer in that direction.
bool move_to(Stream &s, Io direction, std::uint64_t offset) {
  if (s.file_offset == offset && (s.last == Io::none || s.last == direction)) return true;
  if (::fseeko(s.file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    fail(s, failure_text(errno));
    return false;
  }
  s.file_offset = offset;
  s.last = Io::none;
  return true;
}

// Makes the stream ready for a transfer at its position in that direction.
bool begin(Stream &s, Io direction) {
  if (s.persistent) {
    return move_to(s, direction, direction == Io::read ? s.read_offset : s.write_offset);
  }
  // A transient stream cannot be positioned; a flush is all C asks between writing and
  // reading it.
  if (direction == Io::read && !end_writing(s)) return false;
  s.last = direction;
  return true;
}

void moved(Stream &s, Io direction, std::uint64_t count, std::uint64_t line_ends) {
  if (!s.persistent) return;
  if (direction == Io::read) {
    s.read_offset += count;
    s.file_offset = s.read_offset;
    if (s.read_line) *s.read_line += line_ends;
  } else {
    // What was there before is overwritten: the line of a read position after it is unknown.
    if (s.write_offset < s.read_offset) s.read_line.reset();
    s.write_offset += count;
    s.file_offset = s.write_offset;
    if (s.write_line) *s.write_line += line_ends;
  }
  s.last = direction;
}

std::uint64_t count_line_ends(std::string_view data) {
  return static_cast<std::uint64_t>(std::count(data.begin(), data.end(), '\n'));
}

struct Scan {
  bool ok = true;
  std::uint64_t line_ends = 0;
  std::uint64_t end = 0;        // the offset where the scan stopped
  bool ends_with_line = false;  // the last character scanned was a line end
};

// Counts the line ends of a persistent stream from offset `from` up to `to`, stopping just
// after the wanted-th one (0: counting all). Reads beside the FILE, leaving its position.
Scan scan_lines(Context &context, Stream &s, std::uint64_t from, std::uint64_t to,
                std::uint64_t wanted) {
  Scan scan;
  scan.end = from;
  if (!end_writing(s)) {
    scan.ok = false;
    return scan;
  }
  std::vector<char> piece(piece_size);
  while (scan.end < to) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, to - scan.end));
    const ssize_t got = ::pread(::fileno(s.file), piece.data(), want, static_cast<off_t>(scan.end));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fail(s, failure_text(errno));
      scan.ok = false;
      return scan;
    }
    if (got == 0) break;  // the file has become shorter
    const auto count = static_cast<std::size_t>(got);
    context.charge(count);
    const std::uint64_t base = scan.end;
    for (std::size_t at = 0; at < count;) {
      const void *found = std::memchr(piece.data() + at, '\n', count - at);
      if (found == nullptr) break;
      at = static_cast<std::size_t>(static_cast<const char *>(found) - piece.data()) + 1;
      ++scan.line_ends;
      if (wanted != 0 && scan.line_ends == wanted) {
        scan.end = base + at;
        scan.ends_with_line = true;
        return scan;
      }
    }
    scan.end = base + count;
    scan.ends_with_line = piece[count - 1] == '\n';
  }
  return scan;
}

// The offset where line `line` of a persistent stream starts (after line - 1 line ends), or
// none when it has fewer line ends. False when the file cannot be read.
bool line_start(Context &context, Stream &s, std::uint64_t line, std::uint64_t size,
                std::optional<std::uint64_t> &start) {
  // From the nearest known line before it.
  std::uint64_t from = 0;
  std::uint64_t at_line = 1;
  const std::pair<std::uint64_t, std::optional<std::uint64_t>> known[] = {
      {s.read_offset, s.read_line}, {s.write_offset, s.write_line}};
  for (const auto &[offset, known_line] : known) {
    if (known_line && *known_line<line && * known_line> at_line) {
      from = offset;
      at_line = *known_line;
    }
  }
  if (at_line == line) {
    start = from;
    return true;
  }
  const Scan scan = scan_lines(context, s, from, size, line - at_line);
  if (!scan.ok) return false;
  if (scan.line_ends == line - at_line) {
    start = scan.end;
  } else {
    start.reset();
  }
  return true;
}

// The line a persistent stream's position is in.
bool line_of(Context &context, Stream &s, Io direction, std::uint64_t &line) {
  std::optional<std::uint64_t> &known = direction == Io::read ? s.read_line : s.write_line;
  if (!known) {
    const std::uint64_t offset = direction == Io::read ? s.read_offset : s.write_offset;
    const Scan scan = scan_lines(context, s, 0, offset, 0);
    if (!scan.ok) return false;
    known = scan.line_ends + 1;
  }
  line = *known;
  return true;
}

// The standard's Config_Stream_Position, with its responses.
enum class Placed : std::uint8_t { done, transient, beyond, failed };

// Sets a position (1 for the first character or line). A read position must be at data of
// the stream, unless allow_end lets it be at the end (where the next read meets it); a write
// position may be at the end too.
Placed position(Context &context, Stream &s, Io direction, Unit unit, std::uint64_t at,
                bool allow_end) {
  if (!s.persistent) return Placed::transient;
  const std::optional<std::uint64_t> size = data_size(s);
  if (!size) return Placed::failed;
  std::uint64_t offset = at - 1;
  if (unit == Unit::line) {
    std::optional<std::uint64_t> start;
    if (!line_start(context, s, at, *size, start)) return Placed::failed;
    if (!start) return Placed::beyond;
    offset = *start;
  }
  const bool inside = direction == Io::read && !allow_end ? offset < *size : offset <= *size;
  if (!inside) return Placed::beyond;
  std::optional<std::uint64_t> line;
  if (unit == Unit::line) line = at;
  if (direction == Io::read) {
    s.read_offset = offset;
    s.read_line = line;
  } else {
    s.write_offset = offset;
    s.write_line = line;
  }
  return Placed::done;
}

enum class ReadEnd : std::uint8_t { done, end, failed };

// Holds the FILE's lock while a line is read a character at a time.
class FileLock {
 public:
  explicit FileLock(std::FILE *file) : file_(file) { ::flockfile(file_); }
  ~FileLock() { ::funlockfile(file_); }
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;

 private:
  std::FILE *file_;
};

bool prepare_read(Stream &s) {
  if (!readable(s)) {
    fail(s, s.read_refusal);
    return false;
  }
  if (!begin(s, Io::read)) return false;
  // A named file is read afresh each time, since it may have grown; the standard streams
  // keep the C library's flags, which the host reads at the end.
  if (!s.standard) std::clearerr(s.file);
  return true;
}

// Reads up to count characters onto out.
ReadEnd read_characters(Context &context, Stream &s, std::uint64_t count, std::string &out) {
  if (!prepare_read(s)) return ReadEnd::failed;
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, piece_size));
    const std::size_t old = out.size();
    out.resize(old + want);
    errno = 0;
    const std::size_t got = std::fread(out.data() + old, 1, want, s.file);
    const int error = errno;
    out.resize(old + got);
    moved(s, Io::read, got, count_line_ends(std::string_view(out).substr(old)));
    if (out.size() > context.limits().string_length) {
      limit_passed(Limit::string_length, context.limits());
    }
    context.charge(got);
    count -= got;
    if (got < want) {
      if (std::ferror(s.file) != 0) {
        fail(s, failure_text(error));
        return ReadEnd::failed;
      }
      s.at_end = true;
      return ReadEnd::end;
    }
  }
  return ReadEnd::done;
}

// Reads a line onto out, without its line end: a line feed, the one line-banned character
// (a carriage return before it is data, as LINEOUT wrote it). The end of the data after some
// characters ends the last line too, as the end of a final record does, so that it is read
// without NOTREADY.
ReadEnd read_line(Context &context, Stream &s, std::string &out) {
  if (!prepare_read(s)) return ReadEnd::failed;
  const std::uint64_t limit = context.limits().string_length;
  std::uint64_t consumed = 0;
  bool line_end = false;
  bool too_long = false;
  int error = 0;
  bool failed = false;
  {
    FileLock lock(s.file);
    errno = 0;
    for (int c = ::getc_unlocked(s.file); c != EOF; c = ::getc_unlocked(s.file)) {
      ++consumed;
      if (c == '\n') {
        line_end = true;
        break;
      }
      if (out.size() >= limit) {
        too_long = true;
        break;
      }
      out.push_back(static_cast<char>(c));
    }
    error = errno;
  }
  failed = !line_end && !too_long && std::ferror(s.file) != 0;
  moved(s, Io::read, consumed, line_end ? 1 : 0);
  if (too_long) limit_passed(Limit::string_length, context.limits());
  context.charge(consumed);
  if (failed) {
    fail(s, failure_text(error));
    return ReadEnd::failed;
  }
  if (!line_end) s.at_end = true;
  return consumed == 0 ? ReadEnd::end : ReadEnd::done;
}

// Whether a transient stream has a character to read, waiting for one if need be.
bool has_more(Stream &s) {
  if (s.at_end || !prepare_read(s)) return false;
  const int c = std::getc(s.file);
  if (c == EOF) {
    if (std::ferror(s.file) != 0) {
      fail(s, failure_text(errno));
    } else {
      s.at_end = true;
    }
    return false;
  }
  std::ungetc(c, s.file);
  return true;
}

// Writes data at the stream's write position; returns the count of characters known to be
// written: all of them, or on a failure those written before it (none when the failure came
// as the C library sent its buffer, which may have held any of them).
std::size_t write_data(Stream &s, std::string_view data) {
  if (!writable(s)) {
    fail(s, s.write_refusal);
    return 0;
  }
  if (!begin(s, Io::write)) return 0;
  if (!s.standard) std::clearerr(s.file);
  const bool had_error = std::ferror(s.file) != 0;
  errno = 0;
  const std::size_t written = std::fwrite(data.data(), 1, data.size(), s.file);
  const int error = errno;
  moved(s, Io::write, written, count_line_ends(data.substr(0, written)));
  if (written < data.size() || (!had_error && std::ferror(s.file) != 0)) {
    fail(s, failure_text(error));
    return written < data.size() ? written : 0;
  }
  return written;
}

struct Opened {
  std::FILE *file = nullptr;
  bool persistent = false;
  std::uint64_t size = 0;
  std::string read_refusal;
  std::string write_refusal;
  std::string failure;
};

struct OpenRow {
  OpenMode mode;
  int flags;
  int fallback;  // flags tried when the first cannot be had; -1 for none
};

// The first read or write of a file opens it for both when it may, so that the other
// direction works too; else for the one it needs.
constexpr OpenRow open_rows[] = {
    {OpenMode::input, O_RDWR, O_RDONLY},
    {OpenMode::output, O_RDWR | O_CREAT, O_WRONLY | O_CREAT},
    {OpenMode::read, O_RDONLY, -1},
    {OpenMode::write, O_WRONLY | O_CREAT, -1},
    {OpenMode::both, O_RDWR | O_CREAT, -1},
};

Opened open_file(const std::string &name, OpenMode mode, bool replace) {
  Opened opened;
  const OpenRow &row = *std::find_if(std::begin(open_rows), std::end(open_rows),
                                     [mode](const OpenRow &r) { return r.mode == mode; });
  const int common = O_CLOEXEC | O_NOCTTY | (replace ? O_TRUNC : 0);
  int flags = row.flags;
  int fd = ::open(name.c_str(), flags | common, 0666);
  const int first_error = errno;
  if (fd < 0 && row.fallback >= 0 && first_error != ENOENT) {
    flags = row.fallback;
    fd = ::open(name.c_str(), flags | common, 0666);
  }
  if (fd < 0) {
    opened.failure = failure_text(errno);
    return opened;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    opened.failure = failure_text(S_ISDIR(status.st_mode) ? EISDIR : errno);
    ::close(fd);
    return opened;
  }
  const int access = flags & O_ACCMODE;
  if (access == O_RDONLY) {
    opened.write_refusal =
        mode == OpenMode::read ? std::string(read_only_text) : failure_text(first_error);
  }
  if (access == O_WRONLY) {
    opened.read_refusal =
        mode == OpenMode::write ? std::string(write_only_text) : failure_text(first_error);
  }
  const char *fmode = access == O_RDONLY ? "rb" : access == O_WRONLY ? "wb" : "r+b";
  opened.file = ::fdopen(fd, fmode);
  if (opened.file == nullptr) {
    opened.failure = failure_text(errno);
    ::close(fd);
    return opened;
  }
  opened.persistent = S_ISREG(status.st_mode);
  opened.size = static_cast<std::uint64_t>(status.st_size);
  // A device or a pipe gets each line as it is written.
  if (!opened.persistent) std::setvbuf(opened.file, nullptr, _IOLBF, BUFSIZ);
  return opened;
}

// The absolute name of a named file: the real path of its directory, then its own name, which
// need not exist (nor, then, need the directory's last parts).
std::string qualify_path(std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::path absolute = fs::absolute(fs::path(name), failure);
  if (failure) return std::string(name);
  const fs::path file = absolute.filename();
  if (file.empty() || file == "." || file == "..") {
    const fs::path whole = fs::weakly_canonical(absolute, failure);
    return failure ? absolute.lexically_normal().string() : whole.string();
  }
  fs::path directory = fs::weakly_canonical(absolute.parent_path(), failure);
  if (failure) directory = absolute.parent_path().lexically_normal();
  return (directory / file).string();
}

[[noreturn]] void wrong_word(BuiltinCall &call, std::string_view allowed, std::string_view found) {
  call.raise(28, {"3", allowed, found});
}

// The index of words[at] among the choices (given in capitals), or Error 40.28 listing them.
std::size_t choose(BuiltinCall &call, std::span<const std::string_view> words, std::size_t at,
                   std::span<const std::string_view> choices, std::string_view listed) {
  const std::string_view word = at < words.size() ? words[at] : std::string_view();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (same_word(word, choices[i])) return i;
  }
  wrong_word(call, listed, word);
}

void nothing_after(BuiltinCall &call, std::span<const std::string_view> words, std::size_t at) {
  if (at < words.size()) wrong_word(call, "", words[at]);
}

constexpr std::string_view direction_choices[] = {"READ", "WRITE"};
constexpr std::string_view unit_choices[] = {"CHAR", "LINE"};

// The optional [READ|WRITE] [CHAR|LINE] of SEEK and QUERY POSITION, from words[at] on.
void directions(BuiltinCall &call, std::span<const std::string_view> words, std::size_t at,
                std::optional<Io> &direction, Unit &unit) {
  if (at < words.size() && !same_word(words[at], "CHAR") && !same_word(words[at], "LINE")) {
    direction = choose(call, words, at, direction_choices, "READ WRITE CHAR LINE") == 0 ? Io::read
                                                                                        : Io::write;
    ++at;
  }
  if (at < words.size()) {
    unit = choose(call, words, at, unit_choices, "CHAR LINE") == 0 ? Unit::character : Unit::line;
    ++at;
  }
  nothing_after(call, words, at);
}

}  // namespace

struct Streams::State {
  explicit State(StreamPolicy stream_policy);
  ~State();
  State(const State &) = delete;
  State &operator=(const State &) = delete;

  Stream *standard(std::string_view name, bool output);
  Stream *find(std::string_view name, bool output);
  Stream &use(Context &context, std::string_view name, OpenMode implicit);
  Stream &open_named(Context &context, std::string_view name, OpenMode mode, bool replace,
                     Stream *failed);
  Stream &add(std::string_view name);
  Stream &remember_failure(Context &context, std::string_view name, Stream *failed,
                           std::string description);
  void forget(Stream &s);
  std::optional<std::string> close_stream(Stream &s);
  std::string close_name(Context &context, std::string_view name, bool output);
  bool opened(Context &context, Stream &s, std::string_view name);
  std::string line_in(Context &context, Stream &s, std::string_view name);
  std::pair<char, std::string> state(std::string_view name);
  std::string qualified(std::string_view name);

  std::string command(BuiltinCall &call, std::string_view name);
  std::string open_command(BuiltinCall &call, std::string_view name,
                           std::span<const std::string_view> words);
  std::string close_command(BuiltinCall &call, std::string_view name,
                            std::span<const std::string_view> words);
  std::string flush_command(BuiltinCall &call, std::string_view name,
                            std::span<const std::string_view> words);
  std::string seek_command(BuiltinCall &call, std::string_view name,
                           std::span<const std::string_view> words);
  std::string query_command(BuiltinCall &call, std::string_view name,
                            std::span<const std::string_view> words);

  StreamPolicy policy;
  Stream input;
  Stream output;
  Stream errors;
  std::list<Stream> named;  // named files, open or remembered for their failure
  std::map<std::string, Stream *, std::less<>> names;
  std::map<std::string, Stream *, std::less<>> paths;  // the open ones, by qualified name
  std::size_t open_count = 0;
};

Streams::State::State(StreamPolicy stream_policy) : policy(stream_policy) {
  input.name = "STDIN";
  input.file = stdin;
  input.write_refusal = not_output_text;
  output.name = "STDOUT";
  output.file = stdout;
  output.read_refusal = not_input_text;
  errors.name = "STDERR";
  errors.file = stderr;
  errors.read_refusal = not_input_text;
  for (Stream *s : {&input, &output, &errors}) s->standard = true;
}

Streams::State::~State() {
  // A failure to send the last data of a file can no longer be reported to the program.
  for (Stream &s : named) {
    if (s.file != nullptr) std::fclose(s.file);
  }
}

// The null name is the default input stream, or the default output stream for writing. The
// standard streams' names are taken in any case, as common practice does: a file of such a
// name is reached as ./stdin.
Stream *Streams::State::standard(std::string_view name, bool output_stream) {
  if (name.empty()) return output_stream ? &output : &input;
  if (same_word(name, "STDIN")) return &input;
  if (same_word(name, "STDOUT")) return &output;
  if (same_word(name, "STDERR")) return &errors;
  return nullptr;
}

// The stream of that name, without opening it; null when it is not in use.
Stream *Streams::State::find(std::string_view name, bool output_stream) {
  if (Stream *s = standard(name, output_stream)) return s;
  if (const auto found = names.find(name); found != names.end()) return found->second;
  if (!policy.named_files) return nullptr;
  if (const auto open = paths.find(qualify_path(name)); open != paths.end()) return open->second;
  return nullptr;
}

// The stream a function names, opened as `implicit` says when it is a named file not yet open:
// a stream whose file is null could not be opened.
Stream &Streams::State::use(Context &context, std::string_view name, OpenMode implicit) {
  if (Stream *s = standard(name, implicit == OpenMode::output)) return *s;
  const auto found = names.find(name);
  Stream *known = found == names.end() ? nullptr : found->second;
  if (known != nullptr && known->file != nullptr) return *known;
  return open_named(context, name, implicit, false, known);
}

Stream &Streams::State::open_named(Context &context, std::string_view name, OpenMode mode,
                                   bool replace, Stream *failed) {
  if (!policy.named_files) {
    return remember_failure(context, name, failed, std::string(refused_text));
  }
  std::string path = qualify_path(name);
  // Another name for a file already open: one stream, so that what is written through one
  // name can be read through the other.
  if (const auto open = paths.find(path); open != paths.end()) {
    Stream &same = *open->second;
    if (failed != nullptr) forget(*failed);
    if (same.aliases.size() < max_aliases) {
      same.aliases.emplace_back(name);
      names.emplace(std::string(name), &same);
    }
    return same;
  }
  if (open_count >= context.limits().streams) limit_passed(Limit::streams, context.limits());
  Opened opened = open_file(std::string(name), mode, replace);
  if (opened.file == nullptr) {
    return remember_failure(context, name, failed, std::move(opened.failure));
  }
  Stream &s = failed != nullptr ? *failed : add(name);
  s.file = opened.file;
  s.path = path;
  s.persistent = opened.persistent;
  s.read_refusal = std::move(opened.read_refusal);
  s.write_refusal = std::move(opened.write_refusal);
  s.failure.clear();
  s.error = false;
  s.error_description.clear();
  s.at_end = false;
  // Reading starts at the first character; writing after the existing data, as the
  // standard's Config_Stream_Close places it (an OPEN ... REPLACE has emptied the file).
  s.read_offset = 0;
  s.read_line = 1;
  s.write_offset = s.persistent ? opened.size : 0;
  s.write_line.reset();
  if (s.write_offset == 0) s.write_line = 1;
  s.file_offset = 0;
  s.last = Io::none;
  paths.emplace(std::move(path), &s);
  ++open_count;
  return s;
}

Stream &Streams::State::add(std::string_view name) {
  Stream &s = named.emplace_back();
  s.name = name;
  names.emplace(std::string(name), &s);
  return s;
}

// A named file that could not be opened is remembered, for STREAM to describe, while no more
// than the open-streams limit of such failures are; the oldest are forgotten first.
Stream &Streams::State::remember_failure(Context &context, std::string_view name, Stream *failed,
                                         std::string description) {
  if (failed == nullptr) {
    const std::uint64_t most = std::max<std::uint64_t>(context.limits().streams, 1);
    std::uint64_t failures = 0;
    for (const Stream &s : named) failures += s.file == nullptr ? 1 : 0;
    for (auto it = named.begin(); failures >= most && it != named.end();) {
      const auto next = std::next(it);
      if (it->file == nullptr) {
        forget(*it);
        --failures;
      }
      it = next;
    }
    failed = &add(name);
  }
  failed->failure = std::move(description);
  return *failed;
}

// Drops a named stream and its names; its file is closed already.
void Streams::State::forget(Stream &s) {
  const auto drop = [this, &s](const std::string &name) {
    if (const auto found = names.find(name); found != names.end() && found->second == &s) {
      names.erase(found);
    }
  };
  drop(s.name);
  for (const std::string &alias : s.aliases) drop(alias);
  if (const auto open = paths.find(s.path); open != paths.end() && open->second == &s) {
    paths.erase(open);
  }
  named.remove_if([&s](const Stream &other) { return &other == &s; });
}

std::optional<std::string> Streams::State::close_stream(Stream &s) {
  int result = 0;
  int error = 0;
  if (s.file != nullptr) {
    result = std::fclose(s.file);
    error = errno;
    s.file = nullptr;
    --open_count;
  }
  forget(s);
  if (result != 0) return failure_text(error);
  return std::nullopt;
}

// LINEOUT(name), CHAROUT(name) and the CLOSE command: a named file is closed and forgotten
// (reading it again starts at its first line); a standard stream, which cannot be closed, has
// its output sent. Returns the description of the outcome, having raised NOTREADY for a
// failure.
std::string Streams::State::close_name(Context &context, std::string_view name,
                                       bool output_stream) {
  Stream *s = find(name, output_stream);
  if (s == nullptr) return std::string(ready_text);
  std::optional<std::string> failure;
  if (s->standard) {
    if (writable(*s) && std::fflush(s->file) != 0) {
      failure = failure_text(errno);
      fail(*s, *failure);
    }
  } else {
    failure = close_stream(*s);
    if (failure) fail(remember_failure(context, name, nullptr, *failure), *failure);
  }
  if (!failure) return std::string(ready_text);
  context.raise_notready(name, *failure);
  return *failure;
}

// Whether the stream is open; when it could not be, its latest operation fails with NOTREADY.
bool Streams::State::opened(Context &context, Stream &s, std::string_view name) {
  if (s.file != nullptr) return true;
  fail(s, s.failure);
  context.raise_notready(name, s.failure);
  return false;
}

std::string Streams::State::line_in(Context &context, Stream &s, std::string_view name) {
  std::string line;
  switch (read_line(context, s, line)) {
    case ReadEnd::failed:
      context.raise_notready(name, s.error_description);
      break;
    case ReadEnd::end:
      context.raise_notready(name, end_text);
      break;
    case ReadEnd::done:
      break;
  }
  return line;
}

// The standard's Config_Stream_State: the indicator a CHARIN would now meet ('N' data, 'O'
// the end, 'E' a failure), or 'U' for a stream not in use, with the description. A stream
// that cannot be read (STDOUT, a file opened for writing) is 'N': its writes' failures show
// through the error state.
std::pair<char, std::string> Streams::State::state(std::string_view name) {
  Stream *s = find(name, false);
  if (s == nullptr) return {'U', std::string(unknown_text)};
  if (s->file == nullptr) return {'E', s->failure};
  if (!readable(*s)) return {'N', std::string(ready_text)};
  if (!s->persistent) {
    if (s->at_end) return {'O', std::string(end_text)};
    return {'N', std::string(ready_text)};
  }
  const std::optional<std::uint64_t> size = data_size(*s);
  if (!size) return {'E', s->error_description};
  if (s->read_offset < *size) return {'N', std::string(ready_text)};
  return {'O', std::string(end_text)};
}

// The standard streams are named by their names in capitals; with named files turned off a
// name is given back as it is, so that nothing is learnt of the file system.
std::string Streams::State::qualified(std::string_view name) {
  if (Stream *s = standard(name, false)) return s->name;
  if (!policy.named_files) return std::string(name);
  return qualify_path(name);
}

std::string Streams::State::command(BuiltinCall &call, std::string_view name) {
  using Run =
      std::string (State::*)(BuiltinCall &, std::string_view, std::span<const std::string_view>);
  struct CommandRow {
    std::string_view word;
    Run run;
  };
  static constexpr CommandRow rows[] = {
      {"OPEN", &State::open_command},     {"CLOSE", &State::close_command},
      {"FLUSH", &State::flush_command},   {"SEEK", &State::seek_command},
      {"POSITION", &State::seek_command}, {"QUERY", &State::query_command},
  };
  const std::vector<std::string_view> words = split_words(call.text(3));
  if (words.empty()) call.raise(21, {"3"});
  for (const CommandRow &row : rows) {
    if (same_word(words[0], row.word)) return (this->*row.run)(call, name, words);
  }
  wrong_word(call, command_words, words[0]);
}

// OPEN [READ | WRITE [APPEND|REPLACE] | BOTH [APPEND|REPLACE]]: BOTH when none is given.
// Writing goes after the existing data, unless REPLACE empties the file first. A stream that
// is open is closed first, its positions starting again.
std::string Streams::State::open_command(BuiltinCall &call, std::string_view name,
                                         std::span<const std::string_view> words) {
  static constexpr std::string_view modes[] = {"READ", "WRITE", "BOTH"};
  static constexpr OpenMode mode_of[] = {OpenMode::read, OpenMode::write, OpenMode::both};
  static constexpr std::string_view replacing[] = {"APPEND", "REPLACE"};
  OpenMode mode = OpenMode::both;
  bool replace = false;
  std::size_t at = 1;
  if (at < words.size()) mode = mode_of[choose(call, words, at++, modes, "READ WRITE BOTH")];
  if (at < words.size() && mode != OpenMode::read) {
    replace = choose(call, words, at++, replacing, "APPEND REPLACE") == 1;
  }
  nothing_after(call, words, at);
  Context &context = call.context;
  if (standard(name, false) != nullptr) return std::string(ready_text);
  if (Stream *s = find(name, false)) {
    if (std::optional<std::string> failure = close_stream(*s)) {
      context.raise_notready(name, *failure);
    }
  }
  Stream &s = open_named(context, name, mode, replace, nullptr);
  if (!opened(context, s, name)) return s.failure;
  return std::string(ready_text);
}

std::string Streams::State::close_command(BuiltinCall &call, std::string_view name,
                                          std::span<const std::string_view> words) {
  nothing_after(call, words, 1);
  return close_name(call.context, name, false);
}

// FLUSH: what was written to the stream is sent on.
std::string Streams::State::flush_command(BuiltinCall &call, std::string_view name,
                                          std::span<const std::string_view> words) {
  nothing_after(call, words, 1);
  Stream *s = find(name, false);
  if (s == nullptr || !writable(*s)) return std::string(ready_text);
  if (std::fflush(s->file) != 0) {
    fail(*s, failure_text(errno));
    call.context.raise_notready(name, s->error_description);
    return s->error_description;
  }
  if (s->last == Io::write) s->last = Io::none;
  return std::string(ready_text);
}

// SEEK (or POSITION) [=|<|+|-]n [READ|WRITE] [CHAR|LINE]: n from the start (= or none), from
// the end (<), or forward or back from the position (+, -); both positions unless READ or
// WRITE is given; in characters unless LINE is. Either position may be put at the end of the
// data. Gives the new position (the read position when both were moved).
std::string Streams::State::seek_command(BuiltinCall &call, std::string_view name,
                                         std::span<const std::string_view> words) {
  std::string_view offset = words.size() > 1 ? words[1] : std::string_view();
  char how = '=';
  if (!offset.empty() && std::string_view("=<+-").find(offset.front()) != std::string_view::npos) {
    how = offset.front();
    offset.remove_prefix(1);
  }
  Number number;
  std::optional<long long> amount;
  if (parse_number(offset, number) == NumberSyntax::number) amount = whole_value(number);
  const std::string_view shown = words.size() > 1 ? words[1] : std::string_view();
  if (!amount) call.raise(12, {"3", shown});
  if (*amount < 0) call.raise(13, {"3", shown});
  std::optional<Io> direction;
  Unit unit = Unit::character;
  directions(call, words, 2, direction, unit);

  Context &context = call.context;
  Stream &s = use(context, name, direction == Io::write ? OpenMode::output : OpenMode::input);
  if (!opened(context, s, name)) return s.failure;
  if (!s.persistent) call.raise(42, {name});
  const auto n = static_cast<std::uint64_t>(*amount);
  std::optional<std::uint64_t> end;  // the position just after the data
  std::optional<std::uint64_t> result;
  for (const Io moving : {Io::read, Io::write}) {
    if (direction && *direction != moving) continue;
    std::uint64_t current = (moving == Io::read ? s.read_offset : s.write_offset) + 1;
    bool ok = unit == Unit::character || line_of(context, s, moving, current);
    if (ok && how == '<' && !end) {
      const std::optional<std::uint64_t> size = data_size(s);
      ok = size.has_value();
      if (ok && unit == Unit::character) end = *size + 1;
      if (ok && unit == Unit::line) {
        const Scan scan = scan_lines(context, s, 0, *size, 0);
        ok = scan.ok;
        end = scan.line_ends + 1;
      }
    }
    if (!ok) {
      context.raise_notready(name, s.error_description);
      return s.error_description;
    }
    const std::uint64_t base = how == '<' ? *end : how == '=' ? 0 : current;
    const bool back = how == '<' || how == '-';
    if (back && n >= base) call.raise(41, {"3", call.text(3)});
    const std::uint64_t target = back ? base - n : base + n;
    if (target == 0) call.raise(41, {"3", call.text(3)});
    switch (position(context, s, moving, unit, target, true)) {
      case Placed::beyond:
      case Placed::transient:
        call.raise(41, {"3", call.text(3)});
      case Placed::failed:
        context.raise_notready(name, s.error_description);
        return s.error_description;
      case Placed::done:
        break;
    }
    if (!result) result = target;
  }
  return std::to_string(*result);
}

// QUERY EXISTS, SIZE, DATETIME, STREAMTYPE or POSITION [READ|WRITE] [CHAR|LINE]; the null
// string where the stream has no such thing (a file that does not exist, the size of a
// transient stream, a named file with named files turned off).
std::string Streams::State::query_command(BuiltinCall &call, std::string_view name,
                                          std::span<const std::string_view> words) {
  static constexpr std::string_view queries[] = {"EXISTS", "SIZE", "DATETIME", "STREAMTYPE",
                                                 "POSITION"};
  const std::size_t query = choose(call, words, 1, queries, query_words);
  std::optional<Io> direction;
  Unit unit = Unit::character;
  if (queries[query] == "POSITION") {
    directions(call, words, 2, direction, unit);
  } else {
    nothing_after(call, words, 2);
  }
  Stream *s = find(name, false);
  if (queries[query] == "STREAMTYPE") {
    if (s == nullptr || s->file == nullptr) return "UNKNOWN";
    return s->persistent ? "PERSISTENT" : "TRANSIENT";
  }
  if (queries[query] == "POSITION") {
    if (s == nullptr || s->file == nullptr || !s->persistent) return {};
    const Io moving = direction.value_or(Io::read);
    std::uint64_t at = (moving == Io::read ? s->read_offset : s->write_offset) + 1;
    if (unit == Unit::line && !line_of(call.context, *s, moving, at)) {
      call.context.raise_notready(name, s->error_description);
      return {};
    }
    return std::to_string(at);
  }
  if (Stream *standard_stream = standard(name, false)) {
    return queries[query] == "EXISTS" ? standard_stream->name : std::string();
  }
  if (!policy.named_files) return {};
  std::string path = qualify_path(name);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return {};
  if (queries[query] == "EXISTS") return path;
  if (queries[query] == "SIZE") {
    if (s != nullptr && s->file != nullptr && s->persistent) {
      const std::optional<std::uint64_t> size = data_size(*s);
      if (size) return std::to_string(*size);
    }
    return S_ISREG(status.st_mode) ? std::to_string(status.st_size) : std::string();
  }
  // DATETIME: when it was last changed, local time, as MM-DD-YY HH:MM:SS.
  std::tm local{};
  if (::localtime_r(&status.st_mtime, &local) == nullptr) return {};
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", local.tm_mon + 1,
                    local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

Streams::Streams(StreamPolicy policy) : state_(std::make_unique<State>(policy)) {}

Streams::~Streams() = default;

void Streams::say(std::string_view line) {
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
      std::fputc('\n', stdout) == EOF) {
    throw std::system_error(errno, std::generic_category(), "cannot write to standard output");
  }
}

std::string Streams::default_line(Context &context) {
  Stream &s = state_->input;
  s.error = false;
  return state_->line_in(context, s, "");
}

std::string Streams::charin(BuiltinCall &call) {
  State &state = *state_;
  Context &context = call.context;
  const std::string_view name = call.text(1);
  Stream &s = state.use(context, name, OpenMode::input);
  s.error = false;
  if (!state.opened(context, s, name)) return {};
  if (call.exists(2)) {
    const auto at = static_cast<std::uint64_t>(call.whole(2));
    switch (position(context, s, Io::read, Unit::character, at, false)) {
      case Placed::beyond:
        call.raise(41, {"2", std::to_string(at)});
      case Placed::transient:
        call.raise(42, {name});
      case Placed::failed:
        context.raise_notready(name, s.error_description);
        return {};
      case Placed::done:
        break;
    }
  }
  const auto count = static_cast<std::uint64_t>(call.exists(3) ? call.whole(3) : 1);
  std::string result;
  if (count == 0) return result;
  switch (read_characters(context, s, count, result)) {
    case ReadEnd::failed:
      context.raise_notready(name, s.error_description);
      break;
    case ReadEnd::end:
      context.raise_notready(name, end_text);
      break;
    case ReadEnd::done:
      break;
  }
  return result;
}

std::string Streams::charout(BuiltinCall &call) {
  State &state = *state_;
  Context &context = call.context;
  const std::string_view name = call.text(1);
  if (!call.exists(2) && !call.exists(3)) {
    state.close_name(context, name, true);
    return "0";
  }
  const std::string_view data = call.text(2);
  Stream &s = state.use(context, name, OpenMode::output);
  s.error = false;
  if (!state.opened(context, s, name)) return std::to_string(data.size());
  if (call.exists(3)) {
    const auto at = static_cast<std::uint64_t>(call.whole(3));
    switch (position(context, s, Io::write, Unit::character, at, false)) {
      case Placed::transient:
        call.raise(42, {name});
      case Placed::beyond:
        call.raise(41, {"3", std::to_string(at)});
      case Placed::failed:
        context.raise_notready(name, s.error_description);
        return std::to_string(data.size());
      case Placed::done:
        break;
    }
  }
  if (data.empty()) return "0";
  context.charge(data.size());
  const std::size_t written = write_data(s, data);
  if (written == data.size()) return "0";
  context.raise_notready(name, s.error_description);
  return std::to_string(data.size() - written);
}

std::string Streams::chars(BuiltinCall &call) {
  State &state = *state_;
  Context &context = call.context;
  const std::string_view name = call.text(1);
  Stream &s = state.use(context, name, OpenMode::input);
  if (!state.opened(context, s, name) || !readable(s)) return "0";
  // Counting characters of a file is cheap, so both options count them; a transient stream
  // is 1 while a character can be read, waiting for one if need be (the C library's stdin
  // cannot tell what is available without waiting, so 'C' waits too).
  if (!s.persistent) return has_more(s) ? "1" : "0";
  const std::optional<std::uint64_t> size = data_size(s);
  if (!size) {
    context.raise_notready(name, s.error_description);
    return "0";
  }
  return std::to_string(*size > s.read_offset ? *size - s.read_offset : 0);
}

std::string Streams::linein(BuiltinCall &call) {
  State &state = *state_;
  Context &context = call.context;
  const std::string_view name = call.text(1);
  Stream &s = state.use(context, name, OpenMode::input);
  s.error = false;
  if (!state.opened(context, s, name)) return {};
  if (call.exists(2)) {
    const auto at = static_cast<std::uint64_t>(call.whole(2));
    switch (position(context, s, Io::read, Unit::line, at, false)) {
      case Placed::transient:
        call.raise(42, {name});
      case Placed::beyond:
        call.raise(41, {"2", std::to_string(at)});
      case Placed::failed:
        context.raise_notready(name, s.error_description);
        return {};
      case Placed::done:
        break;
    }
  }
  const long long count = call.exists(3) ? call.whole(3) : 1;
  if (count > 1) call.raise(39, {std::to_string(count)});
  if (count == 0) return {};
  return state.line_in(context, s, name);
}

std::string Streams::lineout(BuiltinCall &call) {
  State &state = *state_;
  Context &context = call.context;
  const std::string_view name = call.text(1);
  if (!call.exists(2) && !call.exists(3)) {
    state.close_name(context, name, true);
    return "0";
  }
  Stream &s = state.use(context, name, OpenMode::output);
  s.error = false;
  if (!state.opened(context, s, name)) return call.exists(2) ? "1" : "0";
  if (call.exists(3)) {
    const auto at = static_cast<std::uint64_t>(call.whole(3));
    switch (position(context, s, Io::write, Unit::line, at, false)) {
      case Placed::transient:
        call.raise(42, {name});
      case Placed::beyond:
        call.raise(41, {"3", std::to_string(at)});
      case Placed::failed:
        context.raise_notready(name, s.error_description);
        return call.exists(2) ? "1" : "0";
      case Placed::done:
        break;
    }
  }
  if (!call.exists(2)) return "0";
  const std::string_view data = call.text(2);
  context.charge(data.size() + 1);
  if (write_data(s, data) != data.size() || write_data(s, "\n") != 1) {
    context.raise_notready(name, s.error_description);
    return "1";
  }
  return "0";
}

std::string Streams::lines(BuiltinCall &call) {
  State &state = *state_;
  Context &context = call.context;
  const std::string_view name = call.text(1);
  Stream &s = state.use(context, name, OpenMode::input);
  if (!state.opened(context, s, name) || !readable(s)) return "0";
  if (!s.persistent) return has_more(s) ? "1" : "0";
  const std::optional<std::uint64_t> size = data_size(s);
  if (!size) {
    context.raise_notready(name, s.error_description);
    return "0";
  }
  if (s.read_offset >= *size) return "0";
  // 'N' is 1 while a line remains, as the standard allows, so that LINES(name) > 0 as the
  // test of a loop does not count the rest of the file on each turn; 'C' counts the lines,
  // a last one without its line end too.
  if (call.option(2, 'N') == 'N') return "1";
  const Scan scan = scan_lines(context, s, s.read_offset, *size, 0);
  if (!scan.ok) {
    context.raise_notready(name, s.error_description);
    return "0";
  }
  return std::to_string(scan.line_ends + (scan.ends_with_line ? 0 : 1));
}

std::string Streams::qualify(BuiltinCall &call) {
  return state_->qualified(call.text(1));
}

std::string Streams::stream(BuiltinCall &call) {
  // The third argument belongs to 'C' only.
  const bool command =
      call.exists(2) && !call.text(2).empty() && upper_case(call.text(2)[0]) == 'C';
  call.check(command ? "rSTREAM rCDS rANY" : "rSTREAM oCDS");
  const std::string_view name = call.text(1);
  switch (call.option(2, 'S')) {
    case 'C':
      return state_->command(call, name);
    case 'D': {
      const Stream *s = state_->find(name, false);
      if (s != nullptr && s->error) return s->error_description;
      return state_->state(name).second;
    }
    default: {
      const Stream *s = state_->find(name, false);
      if (s != nullptr && s->error) return "ERROR";
      switch (state_->state(name).first) {
        case 'N':
          return "READY";
        case 'U':
          return "UNKNOWN";
        default:
          return "NOTREADY";
      }
    }
  }
}

namespace {

std::string charin_function(BuiltinCall &call) {
  return call.context.streams().charin(call);
}
std::string charout_function(BuiltinCall &call) {
  return call.context.streams().charout(call);
}
std::string chars_function(BuiltinCall &call) {
  return call.context.streams().chars(call);
}
std::string linein_function(BuiltinCall &call) {
  return call.context.streams().linein(call);
}
std::string lineout_function(BuiltinCall &call) {
  return call.context.streams().lineout(call);
}
std::string lines_function(BuiltinCall &call) {
  return call.context.streams().lines(call);
}
std::string qualify_function(BuiltinCall &call) {
  return call.context.streams().qualify(call);
}
std::string stream_function(BuiltinCall &call) {
  return call.context.streams().stream(call);
}

constexpr BuiltinRow rows[] = {
    {"CHARIN", "oSTREAM oWHOLE>0 oWHOLE>=0", charin_function},
    {"CHAROUT", "oSTREAM oANY oWHOLE>0", charout_function},
    {"CHARS", "oSTREAM oCN", chars_function},
    {"LINEIN", "oSTREAM oWHOLE>0 oWHOLE>=0", linein_function},
    {"LINEOUT", "oSTREAM oANY oWHOLE>0", lineout_function},
    {"LINES", "oSTREAM oCN", lines_function},
    {"QUALIFY", "oSTREAM", qualify_function},
    {"STREAM", "*", stream_function},
};

}  // namespace

std::span<const BuiltinRow> stream_builtins() {
  return rows;
}

}  // namespace ombrix::rexx
