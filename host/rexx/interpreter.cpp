// The clause loop: each chunk of clauses runs in a loop of its own that follows the jumps,
// catches SIGNAL's transfers and the SYNTAX condition for its activation, and does each
// clause's end (HALT, delayed CALL ON conditions). Loops keep their state per chunk; SIGNAL
// drops it. An internal routine runs as a nested call of run_chunk.
#include "interpreter.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "datetime.hpp"
#include "internals.hpp"
#include "parser.hpp"
#include "text.hpp"

namespace ombrix::rexx {

// Set by request_halt, from any thread or a signal handler.
std::atomic<bool> halt_requested{false};

namespace {

// The work between two readings of the processor time: a few milliseconds' worth.
constexpr std::uint64_t work_between_time_checks = std::uint64_t{1} << 22;

// Starting the count at 1 makes 0 a one-digit number. For 1234 the loop leaves 123, 12 and 1, and
// the result is 4.
int digits_of(std::size_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

}  // namespace ombrix::rexx

namespace ombrix {

// Nothing is raised on the calling thread: clause_events finds the flag at the end of a clause,
// clears it and raises HALT there. The flag is one for the whole process, and requests made before
// it is next read count as one. No other data is handed over with it, so relaxed order is enough.
void request_halt() noexcept {
  rexx::halt_requested.store(true, std::memory_order_relaxed);
}

// A setting left out keeps what the host already has. Variants and checked calls are not put back
// after the run, whereas a fault plan is cleared.
RunOutcome run_program(std::string_view source, const RunSettings &settings, Host &host) {
  if (settings.variants) host.set_variants(*settings.variants);
  if (settings.checked_calls) host.set_checked_calls(*settings.checked_calls);
  if (!settings.faults) return rexx::Interpreter(host, settings).run(source);
  // A plan is the run's alone, so that the next run starts with none.
  host.set_fault_plan(*settings.faults);
  // The destructor runs after the result has been built, and also when the run throws, so the plan
  // goes on both ways out.
  const struct Clear {
    Host &host;
    ~Clear() { host.clear_faults(); }
  } clear{host};
  return rexx::Interpreter(host, settings).run(source);
}

namespace {

// A program's text, read to its end: at most one byte more than limit, which is enough to
// tell that a program is too long. None when it cannot be read.
std::optional<std::string> read_program(const std::string &path, std::uint64_t limit) {
  // The name "-" stands for standard input, which is not opened here and so is not closed below.
  std::FILE *file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char chunk[65536];
  std::size_t got = 0;
  // The size is tested before each read, so the last chunk may carry the text past the limit: with
  // a limit of 100, one full read gives 65536 bytes and ends the loop. Interpreter::run makes the
  // exact comparison.
  while (text.size() <= limit && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    text.append(chunk, got);
  }
  // fread gives 0 both at the end and on an error, so the stream has to be asked, and before
  // fclose makes it unusable. What was read before an error is thrown away.
  const bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}

}  // namespace

RunOutcome run_program_file(const std::string &path, const RunSettings &settings, Host &host) {
  const std::optional<std::string> source = read_program(path, settings.limits.program_bytes);
  if (source) return run_program(*source, settings, host);
  // Said as the program's other errors are, through its trace exit when it has one.
  rexx::RexxError error(3, 1, {"program \"" + path + "\" cannot be read"});
  const std::string message = rexx::error_message(error, settings.program_name);
  std::string_view text = message;
  // Output still buffered for stdout goes out first, so that it stands before the message on
  // stderr.
  std::fflush(stdout);
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string line(text.substr(0, end));
    // A trace exit that returns true has taken the line; without an exit, or when it returns
    // false, the line goes to stderr.
    if (!settings.io.trace || !settings.io.trace(line)) std::fprintf(stderr, "%s\n", line.c_str());
    text.remove_prefix(end + 1);
  }
  return {std::nullopt, 3, false};
}

}  // namespace ombrix

namespace ombrix::rexx {

Interpreter::Interpreter(Host &host, RunOptions options)
    : host_(host), options_(std::move(options)) {
  variables_.set_limits(options_.limits.variables, options_.limits.variable_bytes);
  // This places the first reading of the processor time; seconds_check_due places each later one.
  if (options_.limits.seconds != 0) seconds_check_at_ = work_between_time_checks;
  StreamPolicy policy;
  // One option governs both: a program that may not run commands gets a stream policy without
  // named files.
  policy.named_files = options_.commands;
  streams_ = std::make_unique<Streams>(policy);
  // What the host holds for a program is bounded by its limits too.
  host_.set_result_limit(as_size(options_.limits.string_length));
  host_.set_registration_limit(as_size(options_.limits.variable_bytes));
}

Interpreter::~Interpreter() = default;

// ---- running --------------------------------------------------------------------------

RunResult Interpreter::run(std::string_view source) {
  // An error in this part is found before any activation exists, so no trap can see it, and
  // neither the initialization nor the termination exit is called.
  try {
    if (source.size() > options_.limits.program_bytes) {
      limit_passed(Limit::program_bytes, options_.limits);
    }
    program_ = parse_program(source, options_.limits);
  } catch (RexxError &error) {
    write_lines(error_message(error, options_.program_name));
    return {std::nullopt, error.code(), output_lost_};
  } catch (std::bad_alloc &) {
    // As a program that runs out of memory does, with the number and message of Error 5.
    program_.reset();
    const RexxError error(5, 1, {"out of memory"});
    write_lines(error_message(error, options_.program_name));
    return {std::nullopt, error.code(), output_lost_};
  }
  line_width_ = digits_of(std::max<std::size_t>(1, source_lines()));

  // Recursion may use the stack down to a margin above its end, which the report of Error 11
  // and the unwinding after it need.
  pthread_attr_t attributes;
  // When the attributes cannot be had, stack_limit_ keeps the value it had.
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void *low = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto bottom = reinterpret_cast<std::uintptr_t>(low);
    const std::uintptr_t available = here > bottom ? here - bottom : 0;
    // The stack grows downwards, so what is left lies between its low end and this frame. With 8
    // MiB left the margin is 256 KiB; with 100 KiB left it is 50 KiB, since a fixed margin would
    // then leave no room for the program at all.
    const std::uintptr_t margin =
        std::min<std::uintptr_t>(std::uintptr_t{256} * 1024, available / 2);
    stack_limit_ = bottom + margin;
  }

  Activation top;
  top.name = options_.program_name;
  top.arguments = options_.arguments;
  top.as_function = options_.call_type == CallType::function;
  top.active.own().name = options_.environment;
  top.alternate.own().name = options_.environment;
  // The activation is a local of this function, so both pointers hold only until run returns.
  top_ = current_ = &top;
  // Each special variable gets a slot even when the program does not mention it. emplace keeps a
  // slot the parser already gave; otherwise the new slot is the present size of simple_names, say
  // 12 after slots 0 to 11, and the name must then be appended so that slot and position stay
  // equal.
  for (std::size_t i = 0; i < std::size(special_variables); ++i) {
    const std::string name(special_variables[i].name);
    const auto [found, added] = program_->simple_slots.emplace(
        name, static_cast<std::uint32_t>(program_->simple_names.size()));
    if (added) program_->simple_names.push_back(name);
    special_slots_[i] = found->second;
  }
  // The caches have one entry per slot, so they are sized after the special variables have added
  // theirs.
  simple_cache_.assign(program_->simple_names.size(), {});
  stem_cache_.assign(program_->stem_names.size(), {});
  // An exit at the start and the end may use the program's variables.
  const auto exit_with_pool = [this](const std::function<void()> &exit) {
    if (!exit) return;
    ActiveVariables current(*this);
    exit();
  };
  RunResult result;
  // An exit that fails stops the program as an error no trap can catch.
  const auto exit_failed = [&](RexxError &error) {
    write_lines(error_message(error, options_.program_name));
    result.error = error.code();
  };
  try {
    // The initialization exit shares the try with the program: if it throws, no clause runs, but
    // the termination exit is still called.
    exit_with_pool(options_.io.initialization);
    run_chunk(program_->main, 0, top);
  } catch (ProgramEnd &end) {
    result.value = std::move(end.value);
  } catch (Reported &reported) {
    // The message and traceback were written by report before this was thrown, so only the code is
    // taken over.
    result.error = reported.code;
  } catch (PackageFault &fault) {
    write_lines("ombrix: " + fault.what);
    result.error = package_fault_exit_code;
  } catch (RexxError &error) {
    // run_chunk turns an error of the program into a SIGNAL transfer or into Reported, so what
    // arrives here as RexxError comes from the exit.
    exit_failed(error);
  }
  try {
    exit_with_pool(options_.io.termination);
  } catch (RexxError &error) {
    // The first error wins: when the run has already failed, an error from the termination exit is
    // neither written nor returned.
    if (result.error == 0) exit_failed(error);
  }
  result.output_lost = output_lost_;
  return result;
}

// Runs the clause at pc and returns the index of the next one. done and completion are set only
// when the routine returns. When a clause throws, the caller's pc has not been assigned yet and
// still names that clause, which is how report finds it.
std::uint32_t Interpreter::execute(const Chunk &chunk, std::uint32_t pc, Activation &activation,
                                   std::vector<LoopState> &loops, Completion &completion,
                                   bool &done) {
  const Clause &clause = chunk.clauses[pc];
  // Steps of the list are no clauses: they are not counted or traced.
  if (clause.kind == ClauseKind::jump) return clause.jump;
  // Reached when no WHEN was true and nothing else follows. The message names the SELECT's own
  // line, while activation.line is still that of the last real clause.
  if (clause.kind == ClauseKind::select_fails) {
    throw RexxError(7, 3, {std::to_string(clause.details->select_line)});
  }
  count_clause();
  // clause_time compares this number with the one of its last reading, so that all uses of the
  // clock within a clause see the same time.
  ++clause_serial_;
  // Interpreted clauses leave the line alone, so SIGL and error messages name the line of the
  // INTERPRET in the program.
  if (!chunk.interpreted) activation.line = clause.line;
  if (tracing_clauses(activation) ||
      (clause.kind == ClauseKind::label && activation.trace == 'L')) {
    trace_clause(chunk, clause, activation);
  }
  // PROCEDURE may come only first in a routine. Labels leave the permission as it is, a PROCEDURE
  // clause keeps it for its own check, and any other clause takes it away.
  if (clause.kind != ClauseKind::label)
    activation.allow_procedure = clause.kind == ClauseKind::procedure && activation.allow_procedure;
  std::uint32_t next = pc + 1;
  switch (clause.kind) {
    // These do nothing themselves, but they were counted and traced above and still go on to
    // clause_end, so a HALT or a delayed condition can be handled at them.
    case ClauseKind::label:
    case ClauseKind::nop:
    case ClauseKind::then:
    case ClauseKind::else_:
    case ClauseKind::otherwise:
    case ClauseKind::do_simple:
    case ClauseKind::end_simple:
    case ClauseKind::select:
    case ClauseKind::end_select:
    case ClauseKind::null:
      break;
    case ClauseKind::assign:
      assign_clause(clause, activation);
      break;
    case ClauseKind::command: {
      const std::string text = evaluate(*clause.expr, activation);
      if (tracing_results(activation)) trace_value(">>>", text, activation);
      command(text, *activation.active, activation);
      break;
    }
    case ClauseKind::address:
      address_instruction(clause, activation);
      break;
    case ClauseKind::call:
      call_instruction(clause, activation);
      break;
    case ClauseKind::call_on:
    case ClauseKind::signal_on:
      trap_instruction(clause, activation);
      break;
    case ClauseKind::signal: {
      const std::string name =
          clause.expr != nullptr ? evaluate(*clause.expr, activation) : clause.details->label;
      // The lookup comes before SIGL is set and the loops are dropped, so an unknown label leaves
      // both unchanged when its error is thrown.
      const std::uint32_t target = signal_target(name);
      set_special("SIGL", std::to_string(activation.line));
      // Targets are clause numbers of the main chunk and mean nothing in interpreted text. The
      // throw leaves the nested run_chunk and is caught by the one running the main chunk for this
      // activation.
      if (chunk.interpreted) throw SignalTo{&activation, target};
      loops.clear();
      next = target;
      break;
    }
    case ClauseKind::drop:
      drop_instruction(clause, activation);
      break;
    case ClauseKind::exit:
      exit_instruction(clause, activation);
    case ClauseKind::return_:
      return_instruction(clause, activation);
      completion = Completion::returned;
      done = true;
      return next;
    case ClauseKind::interpret:
      // RETURN inside interpreted text returns from the routine that holds the INTERPRET, so the
      // completion is passed on upwards.
      if (interpret(clause, activation) == Completion::returned) {
        completion = Completion::returned;
        done = true;
        return next;
      }
      break;
    case ClauseKind::iterate: {
      const Clause &loop = chunk.clauses[clause.loop];
      // A loop's state sits at the index of its depth. Keeping depth + 1 entries drops the inner
      // loops being left but keeps this one: iterating the loop at depth 1 from inside depth 3
      // cuts four entries to two.
      loops.resize(loop.details->loop.depth + 1);
      next = iterate_loop(chunk, clause.loop, activation, loops);
      break;
    }
    case ClauseKind::leave: {
      const Clause &loop = chunk.clauses[clause.loop];
      // LEAVE drops the loop's own state as well, then goes on after its END without testing
      // anything.
      loops.resize(loop.details->loop.depth);
      next = loop.details->loop.end + 1;
      break;
    }
    case ClauseKind::numeric_digits:
    case ClauseKind::numeric_fuzz:
    case ClauseKind::numeric_form:
      numeric_instruction(clause, activation);
      break;
    case ClauseKind::options:
      // No option is recognised; the words are accepted, as the standard allows.
      (void)evaluate(*clause.expr, activation);
      break;
    case ClauseKind::parse:
      parse_instruction(clause, activation);
      break;
    case ClauseKind::procedure:
      procedure(clause, activation);
      break;
    case ClauseKind::push:
      push_or_queue(clause, activation, true);
      break;
    case ClauseKind::queue:
      push_or_queue(clause, activation, false);
      break;
    case ClauseKind::say:
      say(clause, activation);
      break;
    case ClauseKind::trace:
      trace_instruction(clause, activation);
      break;
    case ClauseKind::if_:
      // The number tells condition_value which kind of condition it judges: 1 for IF, 2 for WHEN,
      // 3 for WHILE and 4 for UNTIL. A false one skips to the clause the parser stored in jump.
      if (!condition_value(*clause.expr, 1, activation)) next = clause.jump;
      break;
    case ClauseKind::when:
      if (!condition_value(*clause.expr, 2, activation)) next = clause.jump;
      break;
    case ClauseKind::do_loop:
      next = start_loop(clause, pc, activation, loops);
      break;
    case ClauseKind::end_loop:
      // For an END, jump holds the index of its DO, so END and ITERATE share the same step and
      // tests.
      next = iterate_loop(chunk, clause.jump, activation, loops);
      break;
    // Both were dealt with before the switch; they are named here so that the switch covers them.
    case ClauseKind::jump:
    case ClauseKind::select_fails:
      break;
  }
  // A condition's handler runs here, after the clause's effect but before pc moves on. RETURN has
  // left the function earlier and does not pass this point.
  clause_end(activation);
  return next;
}

// Runs clauses from start until pc passes the last one or a clause ends the routine. The try
// stands inside the endless loop, so after a caught transfer the clause loop is entered again at
// the new pc.
Interpreter::Completion Interpreter::run_chunk(const Chunk &chunk, std::uint32_t start,
                                               Activation &activation) {
  std::vector<LoopState> loops;
  std::uint32_t pc = start;
  // The frame holds the address of pc, not its value, so report sees the current clause without
  // any bookkeeping per clause. Frames of one activation are chained from the innermost INTERPRET
  // outwards, and the guard below unhooks this local one on every way out, exceptions included.
  Frame frame{&chunk, &pc, activation.frame};
  activation.frame = &frame;
  const struct Restore {
    Activation &activation;
    Frame *outer;
    ~Restore() { activation.frame = outer; }
  } restore{activation, frame.outer};
  const auto size = static_cast<std::uint32_t>(chunk.clauses.size());
  for (;;) {
    try {
      while (pc < size) {
        Completion completion = Completion::end;
        bool done = false;
        pc = execute(chunk, pc, activation, loops, completion, done);
        if (done) return completion;
      }
      return Completion::end;
    } catch (SignalTo &signal) {
      // A transfer meant for another activation, or one seen in interpreted text, travels on
      // outwards until it reaches the main chunk of the activation it names.
      if (signal.activation != &activation || chunk.interpreted) throw;
      loops.clear();
      pc = signal.clause;
    } catch (RexxError &error) {
      // This either gives the clause of the trap or throws Reported. A throw from inside a handler
      // is not caught by its neighbours, so Reported passes through each nested run_chunk up to
      // run.
      const std::uint32_t target = syntax_trapped(error, activation);
      if (chunk.interpreted) throw SignalTo{&activation, target};
      loops.clear();
      pc = target;
    } catch (std::bad_alloc &) {
      // Lack of memory becomes Error 5 of the language, so SIGNAL ON SYNTAX can catch it like
      // other errors.
      RexxError error(5, 1, {"out of memory"});
      const std::uint32_t target = syntax_trapped(error, activation);
      if (chunk.interpreted) throw SignalTo{&activation, target};
      loops.clear();
      pc = target;
    }
  }
}

void Interpreter::work_limit_passed() const {
  limit_passed(Limit::work, options_.limits);
}

void Interpreter::seconds_check_due() {
  // The next reading is placed 4194304 units of work further on before the clock is asked, so it
  // is already set if the check throws.
  seconds_check_at_ = work_ + work_between_time_checks;
  check_seconds();
}

void Interpreter::check_seconds() {
  if (options_.limits.seconds == 0) return;
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  // This is processor time of the whole process, so waiting does not count. Whole seconds are
  // compared: with a limit of 10, a use of 9.99 passes and 10.00 does not.
  if (static_cast<std::uint64_t>(used.tv_sec) >= options_.limits.seconds) {
    limit_passed(Limit::seconds, options_.limits);
  }
}

// At the end of each clause: an asked-for HALT, then the conditions a CALL ON delayed, in the
// standard's order.
void Interpreter::clause_events(Activation &activation) {
  // The clock is read only when the low ten bits are all zero, which is one value of the counter
  // in 1024.
  if ((cpu_check_ & 0x3FF) == 0) check_seconds();
  if (halt_requested.load(std::memory_order_relaxed)) {
    // Cleared before raise, which may leave by an exception; otherwise the same request would be
    // raised again at the next clause.
    halt_requested.store(false, std::memory_order_relaxed);
    raise(Condition::halt, "SIGINT");
  }
  if (!activation.any_pending) return;
  // Cleared before the handlers run, so that a condition arising while they run can set it again.
  activation.any_pending = false;
  for (Condition condition :
       {Condition::halt, Condition::failure, Condition::error, Condition::notready}) {
    // A loop rather than a single test, because one more HALT may be recorded while the handler
    // for the first is running.
    while (activation.waiting(condition)) {
      call_trap(condition, activation);
    }
  }
}

// Gives an index into the main chunk. The name must match the stored label exactly, as nothing is
// folded here. A label marked trace_only exists but cannot be jumped to, and has a message of its
// own.
std::uint32_t Interpreter::signal_target(std::string_view name) {
  const auto found = program_->labels.find(std::string(name));
  if (found == program_->labels.end()) throw RexxError(16, 1, {name});
  if (found->second.trace_only) throw RexxError(16, 2, {name});
  return found->second.clause;
}

// The SYNTAX condition in the activation where it arose: the clause of its trap, or the
// report and the end of the program.
std::uint32_t Interpreter::syntax_trapped(RexxError &error, Activation &activation) {
  error.line = activation.line;
  const Trap &seen = (*activation.traps)[static_cast<std::size_t>(Condition::syntax)];
  // Three things must hold: the trap is on, it was set by SIGNAL and not by CALL, and the error is
  // not one that ends the program regardless of traps.
  if (seen.state == Trap::State::on && !seen.by_call && !error.ends_program) {
    // Changes go through own() because the traps may be shared with another activation. The trap
    // is off before its label is looked up, so a further error in the handler is not caught by it
    // again unless the program turns it on anew.
    Trap &trap = activation.traps.own()[static_cast<std::size_t>(Condition::syntax)];
    trap.state = Trap::State::off;
    try {
      const std::uint32_t target = signal_target(trap.label);
      activation.condition = {"SYNTAX", error.description(), "", "SIGNAL"};
      set_special("RC", std::to_string(error.code()));
      set_special(".MN", error.number());
      set_special("SIGL", std::to_string(activation.line));
      return target;
    } catch (RexxError &missing) {
      // The trap's label does not exist: this error is reported in place of the first one, and RC,
      // .MN and the condition's information stay unchanged.
      missing.line = activation.line;
      report(missing, activation);
      throw Reported{missing.code()};
    }
  }
  report(error, activation);
  throw Reported{error.code()};
}

// An error that ends the program: the clause in error and a traceback of the calls and
// INTERPRETs active, then the message.
void Interpreter::report(const RexxError &error, Activation &activation) {
  flush_output();
  // No clause has line -1, so the first line of the traceback shows its number even when that line
  // was the last one traced.
  last_traced_line_ = -1;
  bool first = true;
  // The outer loop goes up the callers, the inner one through the INTERPRETs active in each, so
  // the list runs from the innermost clause to the main program.
  for (Activation *level = &activation; level != nullptr; level = level->caller) {
    for (Frame *frame = level->frame; frame != nullptr; frame = frame->outer) {
      const Chunk &chunk = *frame->chunk;
      // A pc past the last clause is held to it: 10 of 10 clauses becomes 9. For an empty chunk
      // the subtraction wraps round, but the next line skips the chunk before the index is used.
      const std::uint32_t index =
          std::min<std::uint32_t>(*frame->pc, static_cast<std::uint32_t>(chunk.clauses.size()) - 1);
      if (chunk.clauses.empty()) continue;
      trace_clause(chunk, chunk.clauses[index], *level, first ? "*-*" : "+++");
      first = false;
    }
  }
  write_lines(error_message(error, options_.program_name));
}

// ---- loops --------------------------------------------------------------------------------

std::uint32_t Interpreter::start_loop(const Clause &clause, std::uint32_t pc,
                                      Activation &activation, std::vector<LoopState> &loops) {
  const LoopDetails &loop = clause.details->loop;
  // States left at this depth or deeper, for example by a loop that was jumped out of, are dropped
  // first, so that the new one lands exactly at index depth, where iterate_loop looks for it.
  loops.resize(loop.depth);
  LoopState &state = loops.emplace_back();
  ArithmeticContext arithmetic_context = arithmetic();
  // A number the loop takes: TO and BY as value + 0, FOR and a repetition count whole.
  const auto number_of = [&](const Expr &expr, int subcode) {
    const std::string text = evaluate(expr, activation);
    Number number;
    if (parse_number(text, number) != NumberSyntax::number) throw RexxError(41, subcode, {text});
    return normalised(number, arithmetic_context);
  };
  const auto count_of = [&](const Expr &expr, int subcode) {
    const std::string text = evaluate(expr, activation);
    Number number;
    if (parse_number(text, number) != NumberSyntax::number ||
        !is_whole(number, activation.numeric.digits)) {
      throw RexxError(26, subcode, {text});
    }
    // At most 18 digits are taken, since each number of that length fits a long long. A longer or
    // negative count is an error.
    const std::optional<long long> whole =
        whole_value(number, std::min(activation.numeric.digits, 18));
    if (!whole || *whole < 0)
      throw RexxError(26, subcode, {normalised(number, arithmetic_context)});
    return *whole;
  };
  std::string start;
  if (loop.control != nullptr) {
    start = evaluate(*loop.start, activation);
    Number number;
    if (parse_number(start, number) != NumberSyntax::number) throw RexxError(41, 6, {start});
    // TO, BY and FOR are evaluated in the order written, which shows when their expressions have
    // side effects. The control variable is assigned after them, so "DO i = 1 TO i" still uses the
    // old i as its limit.
    for (LoopDetails::Part part : loop.order) {
      switch (part) {
        case LoopDetails::Part::to:
          state.to = number_of(*loop.to, 4);
          break;
        case LoopDetails::Part::by:
          state.by = number_of(*loop.by, 5);
          break;
        case LoopDetails::Part::for_:
          state.for_count = count_of(*loop.for_count, 3);
          break;
      }
    }
    // The sign of BY decides whether TO is an upper or a lower limit. A BY of 0 counts as
    // ascending.
    state.descending = state.by.front() == '-';
    long long value = 0;
    // Keeping TO and BY as machine integers spares later passes decimal arithmetic. A BY of 0.5
    // has no such form and leaves this empty.
    state.integer_by = plain_integer(state.by, value) ? std::optional(value) : std::nullopt;
    if (state.to) {
      state.integer_to = plain_integer(*state.to, value) ? std::optional(value) : std::nullopt;
    }
    // Marks loops for the short path of iterate_loop, which looks at neither FOR nor a condition;
    // loops with either must stay out of it, or those tests would be skipped.
    state.counting = loop.control->kind == Symbol::Kind::simple && state.integer_to &&
                     state.integer_by && !state.for_count && loop.condition == nullptr;
    assign(*loop.control, std::move(start), activation);
  } else if (loop.start != nullptr) {
    state.repeat = count_of(*loop.start, 2);
  }
  // The tests also come before the first pass, so "DO i = 5 TO 1" runs no pass: its state is
  // removed and control goes on after END.
  if (loop_goes_on(loop, state, activation)) return pc + 1;
  loops.pop_back();
  return loop.end + 1;
}

// The tests before each pass: TO, the repetition count, FOR, WHILE.
bool Interpreter::loop_goes_on(const LoopDetails &loop, LoopState &state, Activation &activation) {
  if (state.to) {
    Variable *control =
        loop.control->kind == Symbol::Kind::simple ? simple_at(loop.control->slot, false) : nullptr;
    // The variable is read afresh for each test because the body may have changed or dropped it.
    const std::optional<long long> current =
        control != nullptr && control->has_value ? integer_value(*control) : std::nullopt;
    const int precision = activation.numeric.digits - activation.numeric.fuzz;
    // REXX compares at DIGITS - FUZZ digits. When both numbers fit in that many, no rounding can
    // occur and the integers give the same answer. At DIGITS 4, a value of 12345 must take the
    // other path.
    if (current && state.integer_to && activation.numeric.digits <= 18 &&
        fits_digits(*current, precision) && fits_digits(*state.integer_to, precision)) {
      if (state.descending ? *current < *state.integer_to : *current > *state.integer_to) {
        return false;
      }
    } else {
      std::string scratch;
      const std::string &value = variable_value(*loop.control, scratch, activation);
      charge(value.size() + state.to->size() + 32);
      if (compare(state.descending ? Operator::less : Operator::greater, value, *state.to,
                  activation)) {
        return false;
      }
    }
  }
  if (state.repeat) {
    // The count falls as a pass is granted: 3 gives passes at 3, 2 and 1, and the fourth test
    // finds 0.
    if (*state.repeat == 0) return false;
    --*state.repeat;
  }
  if (state.for_count) {
    if (*state.for_count == 0) return false;
    --*state.for_count;
  }
  // WHILE comes last, so it is not evaluated when TO or a count has already ended the loop. UNTIL
  // is left to iterate_loop, which makes the first pass run without it.
  if (loop.condition != nullptr && !loop.until)
    return condition_value(*loop.condition, 3, activation);
  return true;
}

// The end of a pass: UNTIL, the step of the control variable, and the tests of the next.
std::uint32_t Interpreter::iterate_loop(const Chunk &chunk, std::uint32_t do_clause,
                                        Activation &activation, std::vector<LoopState> &loops) {
  const Clause &clause = chunk.clauses[do_clause];
  const LoopDetails &loop = clause.details->loop;
  LoopState &state = loops[loop.depth];
  // The DO clause is traced again at each new pass, not just when the loop starts.
  if (tracing_clauses(activation)) trace_clause(chunk, clause, activation);
  const auto leave = [&] {
    loops.resize(loop.depth);
    return loop.end + 1;
  };
  // "DO i = a TO b [BY c]" on whole numbers, the most common loop: the step and the test on
  // machine integers, the control variable's text added to where it is.
  // The test compares at DIGITS - FUZZ digits, where numbers this short compare exactly.
  const int precision = activation.numeric.digits - activation.numeric.fuzz;
  // DIGITS and FUZZ are read each time, as the body may have changed them with NUMERIC.
  if (state.counting && activation.numeric.digits <= 18 &&
      fits_digits(*state.integer_to, precision)) {
    Variable *control = simple_at(loop.control->slot, false);
    long long stepped = 0;
    // If the variable was dropped, holds no machine integer, or the sum overflows or is too long
    // for the precision, nothing has been changed yet and the general path below does the step.
    if (control != nullptr && control->has_value && control->integer_state > 0 &&
        !__builtin_add_overflow(control->integer, *state.integer_by, &stepped) &&
        fits_digits(stepped, precision)) {
      // The step is stored before the test, so after "DO i = 1 TO 3" the variable is 4.
      if (!variables_.assign_integer(*control, stepped)) variables_full();
      if (state.descending ? stepped < *state.integer_to : stepped > *state.integer_to) {
        return leave();
      }
      return do_clause + 1;
    }
  }
  // UNTIL is tested before the step, so a loop ended by it leaves the control variable at the
  // value of its last pass.
  if (loop.condition != nullptr && loop.until && condition_value(*loop.condition, 4, activation)) {
    return leave();
  }
  if (loop.control != nullptr) {
    Variable *control =
        loop.control->kind == Symbol::Kind::simple ? simple_at(loop.control->slot, false) : nullptr;
    const std::optional<long long> current =
        control != nullptr && control->has_value ? integer_value(*control) : std::nullopt;
    const int digits = activation.numeric.digits;
    long long stepped = 0;
    if (current && state.integer_by && digits <= 18 &&
        !__builtin_add_overflow(*current, *state.integer_by, &stepped) &&
        fits_digits(stepped, digits)) {
      if (control != nullptr) {
        if (!variables_.assign_integer(*control, stepped)) variables_full();
      } else {
        assign_integer(*loop.control, stepped, activation);
      }
    } else {
      std::string scratch;
      if (control == nullptr || !control->has_value) {
        // The control variable was dropped in the loop: NOVALUE, then its name is added to.
        if (loop.control->kind != Symbol::Kind::compound || !variable_has_value(*loop.control)) {
          raise(Condition::novalue, loop.control->name);
        }
      }
      const std::string current_text = variable_value(*loop.control, scratch, activation);
      std::string sum;
      // Values without a usable machine integer are added as decimal text under the current
      // NUMERIC settings: 1.5 with a BY of 0.5 becomes 2.0.
      arithmetic(Operator::add, current_text, state.by, sum, activation);
      assign(*loop.control, std::move(sum), activation);
    }
  }
  if (loop_goes_on(loop, state, activation)) return do_clause + 1;
  return leave();
}

// ---- conditions ---------------------------------------------------------------------------

void Interpreter::raise(Condition condition, std::string description, std::string extra) {
  // The condition belongs to the activation running now. With its trap off, HALT becomes Error 4,
  // which SIGNAL ON SYNTAX can still catch, and the others are ignored.
  Activation &activation = *current_;
  const std::string_view name = condition_names[static_cast<std::size_t>(condition)];
  if ((*activation.traps)[static_cast<std::size_t>(condition)].state == Trap::State::off) {
    if (condition == Condition::halt) throw RexxError(4, 1, {description});
    return;
  }
  Trap &trap = activation.traps.own()[static_cast<std::size_t>(condition)];
  if (!trap.by_call) {
    // As for SYNTAX, a SIGNAL trap works once: it is off before the transfer, and the handler must
    // turn it on again to be used for the next event.
    trap.state = Trap::State::off;
    const std::uint32_t target = signal_target(trap.label);
    activation.condition = {std::string(name), std::move(description), std::move(extra), "SIGNAL"};
    set_special("SIGL", std::to_string(activation.line));
    // This leaves the clause in the middle, through whatever evaluation called raise, so code
    // after a call of raise may not run.
    throw SignalTo{&activation, target};
  }
  // A CALL waits for the end of the clause; while its handler runs, more events of the
  // condition are ignored, but for one more HALT.
  Pending &pending = activation.pending(condition);
  // While an ERROR handler runs, a second ERROR is lost. A HALT during the HALT handler is
  // recorded once, and a third is lost.
  if (trap.state == Trap::State::delayed && (condition != Condition::halt || pending.waiting)) {
    return;
  }
  pending.waiting = true;
  pending.description = std::move(description);
  pending.extra = std::move(extra);
  // The line where the event arose is kept with it, for call_trap to use when the handler is
  // called.
  pending.line = activation.line;
  trap.state = Trap::State::delayed;
  activation.any_pending = true;
}

// A delayed condition's CALL: its handler runs as a routine called by CALL, with the
// condition's information, and RESULT is left as it is.
void Interpreter::call_trap(Condition condition, Activation &activation) {
  const auto index = static_cast<std::size_t>(condition);
  Pending &pending = activation.pending(condition);
  // Cleared before the handler runs, so that a HALT arriving meanwhile can be recorded anew.
  pending.waiting = false;
  // The label is copied because the handler may change the traps with CALL ON while it is still in
  // use. The condition's texts are copied below for a like reason: a new HALT overwrites the
  // pending entry.
  const std::string label = (*activation.traps)[index].label;
  const auto found = program_->labels.find(label);
  if (found == program_->labels.end()) throw RexxError(16, 1, {label});
  if (found->second.trace_only) throw RexxError(16, 3, {label});
  ConditionInfo information{std::string(condition_names[index]), pending.description, pending.extra,
                            "CALL"};
  const int line = activation.line;
  // For the call, the caller's line is the one where the condition arose; the current line comes
  // back afterwards.
  activation.line = pending.line;
  // This points to a local, so it is good only during the call that follows.
  pending_information_ = &information;
  call_routine(found->second.clause, label, {}, false, activation, &condition);
  activation.line = line;
  // Found again: the handler's activation shared the traps while it ran.
  Trap &trap = activation.traps.own()[index];
  // Only a trap still delayed is turned on again; if its state was changed meanwhile, that change
  // stands.
  if (trap.state == Trap::State::delayed) trap.state = Trap::State::on;
}

void Interpreter::raise_notready(std::string_view stream, std::string_view description) {
  (void)description;
  raise(Condition::notready, std::string(stream));
}

// ---- Context ------------------------------------------------------------------------------

ArithmeticContext Interpreter::arithmetic() {
  ArithmeticContext context;
  // The settings are copied, so a later NUMERIC does not reach a context already made. The work
  // counter and the limits are pointed to, so arithmetic adds to the interpreter's own total.
  context.settings = current_->numeric;
  context.work = &work_;
  context.limits = &options_.limits;
  // Without a LOSTDIGITS trap no callback is given. With one, raise may throw out of the
  // arithmetic when the trap is by SIGNAL.
  if ((*current_->traps)[static_cast<std::size_t>(Condition::lostdigits)].state !=
      Trap::State::off) {
    context.data = this;
    context.lost_digits = [](void *data, const Number &operand) {
      auto &self = *static_cast<Interpreter *>(data);
      // The operand as written, with all its digits.
      NumericSettings all = self.current_->numeric;
      // Formatting at the current DIGITS would round away the very digits that were lost: at
      // DIGITS 9 an operand of 12 digits is written with 12.
      all.digits = std::max(all.digits, static_cast<int>(operand.digit_count()));
      self.raise(Condition::lostdigits, format(operand, all));
    };
  }
  return context;
}

TimeStamp Interpreter::clause_time() {
  // The second test is for the time before the first clause, when both numbers are 0 and equal: an
  // exit called then gets a fresh reading each time.
  if (time_serial_ != clause_serial_ || time_serial_ == 0) {
    time_ = read_clock();
    time_serial_ = clause_serial_;
  }
  return time_;
}

std::optional<TimeStamp> &Interpreter::elapsed_origin() {
  return current_->elapsed;
}

// ---- tracing ------------------------------------------------------------------------------

void Interpreter::flush_output() {
  // Cleared first, so that an earlier failure's number is not printed as the reason for this one.
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
  // The loss is told once. The flag stays set and reaches the caller in the run's result.
  if (output_lost_) return;
  output_lost_ = true;
  // Saved at once, because the writes to stderr may change errno.
  const int error = errno;
  std::fputs("ombrix: cannot write to standard output", stderr);
  if (error != 0) std::fprintf(stderr, ": %s", std::strerror(error));
  std::fputc('\n', stderr);
}

void Interpreter::write_trace(const std::string &line) {
  if (options_.io.trace && options_.io.trace(line)) return;
  // stdout is flushed before the line goes to stderr, so a terminal showing both has them in the
  // order they were made.
  flush_output();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

void Interpreter::write_lines(std::string_view text) {
  while (!text.empty()) {
    // A last line without a newline is written whole and ends the loop. A newline at the very end
    // gives no extra empty line.
    const auto end = text.find('\n');
    write_trace(std::string(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The lines of the clause, with what is not part of it blanked, the first tagged tag and
// the others "*,*". The line number shows where it changes.
void Interpreter::trace_clause(const Chunk &chunk, const Clause &clause, Activation &activation,
                               std::string_view tag) {
  const std::string_view source = chunk.source;
  // Interpreted text has no line in the program, so the line of the INTERPRET clause is shown for
  // it.
  const int line = chunk.interpreted ? activation.line : clause.line;
  // Both ends are held within the source and end is kept at or after begin, so the indexing below
  // stays in range.
  std::uint32_t begin =
      std::min<std::uint32_t>(clause.begin, static_cast<std::uint32_t>(source.size()));
  const std::uint32_t end = std::min<std::uint32_t>(std::max(clause.end, begin),
                                                    static_cast<std::uint32_t>(source.size()));
  // The start of the clause's first line.
  std::uint32_t line_start = begin;
  while (line_start > 0 && source[line_start - 1] != '\n') --line_start;
  bool first = true;
  int number = line;
  for (std::uint32_t at = line_start; at <= end;) {
    std::uint32_t line_end = at;
    while (line_end < source.size() && source[line_end] != '\n') ++line_end;
    std::string text;
    for (std::uint32_t i = at; i < line_end; ++i) {
      const char c = source[i];
      // Blanked text keeps its width, so the clause stands in its own column: in "x = 1; say x"
      // the second clause is shown after seven blanks. Tabs and other blanks are kept as they are,
      // so that alignment survives.
      text += (i >= begin && i < end) || (is_blank(c) && c != ' ') ? c : ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    write_trace(trace_prefix(number, first ? tag : "*,*") + text);
    first = false;
    ++number;
    if (line_end >= end) break;
    at = line_end + 1;
    begin = at;
  }
}

std::string Interpreter::trace_prefix(int line, std::string_view tag) {
  std::string prefix;
  // A line number already shown is replaced by blanks of the same width, so tags stay in one
  // column.
  if (line == last_traced_line_) {
    prefix.assign(static_cast<std::size_t>(line_width_), ' ');
  } else {
    const std::string number = std::to_string(line);
    if (static_cast<int>(number.size()) < line_width_) {
      prefix.assign(static_cast<std::size_t>(line_width_) - number.size(), ' ');
    }
    prefix += number;
    last_traced_line_ = line;
  }
  prefix += ' ';
  prefix += tag;
  prefix += ' ';
  return prefix;
}

void Interpreter::trace_value(std::string_view tag, std::string_view value,
                              Activation &activation) {
  constexpr std::size_t most = 250;
  std::string line = trace_prefix(activation.line, tag) + "  \"";
  // A value is cut after 250 bytes, with "..." outside the closing quote so that it is not taken
  // for part of the value.
  line += value.substr(0, most);
  line += '"';
  if (value.size() > most) line += "...";
  write_trace(line);
}

// ---- Pool ---------------------------------------------------------------------------------

unsigned char Interpreter::set(std::string_view name, bool symbolic,
                               std::optional<std::string_view> value) {
  // No exception may leave the pool's functions: whatever goes wrong, too little memory included,
  // is answered with RXSHV_MEMFL.
  try {
    // The host has checked the name (see Pool).
    const PoolName target = checked_pool_name(name, symbolic);
    if (!value) {
      // A call without a value drops the variable. Whether it existed is asked first, as the drop
      // destroys the answer.
      const bool existed = pool_value(target).has_value();
      if (!pool_drop(target)) return RXSHV_MEMFL;
      return existed ? RXSHV_OK : RXSHV_NEWV;
    }
    if (value->size() > options_.limits.string_length) return RXSHV_MEMFL;
    // The result has three cases: none when there was no room, true for a new variable, false for
    // one that already had a value.
    const std::optional<bool> made = pool_assign(target, *value);
    if (!made) return RXSHV_MEMFL;
    return *made ? RXSHV_NEWV : RXSHV_OK;
  } catch (...) {
    return RXSHV_MEMFL;
  }
}

unsigned char Interpreter::fetch(std::string_view name, bool symbolic, std::string &value) {
  try {
    // The host has checked the name (see Pool).
    const PoolName target = checked_pool_name(name, symbolic);
    std::optional<std::string> found = pool_value(target);
    if (!found) {
      // A variable without a value yields its own name, as in the language, and RXSHV_NEWV tells
      // this apart from a value that happens to equal the name.
      value = target.whole();
      return RXSHV_NEWV;
    }
    value = std::move(*found);
    return RXSHV_OK;
  } catch (...) {
    return RXSHV_MEMFL;
  }
}

unsigned char Interpreter::drop(std::string_view name, bool symbolic) {
  try {
    // The host has checked the name (see Pool).
    const PoolName target = checked_pool_name(name, symbolic);
    const bool existed = pool_value(target).has_value();
    if (!pool_drop(target)) return RXSHV_MEMFL;
    return existed ? RXSHV_OK : RXSHV_NEWV;
  } catch (...) {
    return RXSHV_MEMFL;
  }
}

unsigned char Interpreter::next(std::string &name, std::string &value) {
  try {
    // The place in the walk is kept in variables_ between calls, so repeated calls go through the
    // variables until RXSHV_LVAR marks the end; restart_walk begins again.
    return variables_.next_in_walk(name, value) ? RXSHV_OK : RXSHV_LVAR;
  } catch (...) {
    return RXSHV_MEMFL;
  }
}

void Interpreter::restart_walk() {
  variables_.restart_walk();
}

std::optional<std::string> Interpreter::private_info(std::string_view name) {
  return private_info_of({library_version(), source_string(), current_->arguments, "SESSION"},
                         name);
}

}  // namespace ombrix::rexx
