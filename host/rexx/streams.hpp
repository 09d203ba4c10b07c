// Streams as the standard's stream functions see them: named files, the default input and
// output streams (standard input and output) and STDERR, with their read and write
// positions and their states, for CHARIN, CHAROUT, LINEIN, LINEOUT, CHARS, LINES, STREAM and
// QUALIFY, and for SAY, PULL and PARSE LINEIN.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix::rexx {

class BuiltinCall;
class Context;

struct StreamPolicy {
  // When false, only the default streams and STDERR can be used: a named file is refused as
  // if it could not be opened (an untrusted program reaches no file).
  bool named_files = true;
};

class Streams {
 public:
  explicit Streams(StreamPolicy policy = {});
  ~Streams();  // closes every stream it opened
  Streams(const Streams &) = delete;
  Streams &operator=(const Streams &) = delete;

  // SAY: the line and a line end to the default output stream (the C library's stdout, which
  // packages print to too, so that their lines and the program's keep their order). Throws
  // std::system_error when it cannot be written.
  void say(std::string_view line);

  // PARSE LINEIN, and PULL when the queue is empty: a line of the default input stream, as
  // LINEIN() reads it (raising NOTREADY through context at its end, when it is the null
  // string).
  std::string default_line(Context &context);

  // The stream built-in functions, each given its call once its checklist has passed
  // (stream_builtins() in streams.cpp holds their rows).
  std::string charin(BuiltinCall &call);
  std::string charout(BuiltinCall &call);
  std::string chars(BuiltinCall &call);
  std::string linein(BuiltinCall &call);
  std::string lineout(BuiltinCall &call);
  std::string lines(BuiltinCall &call);
  std::string qualify(BuiltinCall &call);
  std::string stream(BuiltinCall &call);  // checks its own arguments

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ombrix::rexx
