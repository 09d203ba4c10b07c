// RexxStart and the exits of the SAA interface, over run_program: an embedding program's
// exit handlers become the run's ProgramIo, its own functions registrations of the host.
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

#include "error.hpp"
#include "ombrix.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Lets a C program run Rexx programs in its own process and supply handlers for their input,
// output, start and end. Handlers are registered by name in one process-wide table guarded by a
// mutex, and they must be there before a RexxStart that names them. RexxStart turns its arguments
// into run settings, wraps each handler it finds in a callback, runs the program from memory or
// from a file, and converts the outcome into a return code and a result string. The C entry points
// catch exceptions and answer with a code instead.
struct ExitRegistration {
  RexxExitHandler *handler;
  unsigned char *user_area;
};

// The exits registered by name, for every RexxStart of the process.
struct ExitRegistry {
  // Held only while the table is read or changed, not while a handler runs, so a handler may
  // itself register or drop exits.
  std::mutex mutex;
  // The transparent comparison lets a string_view be looked up without building a string. Names
  // match byte for byte, so case matters.
  std::map<std::string, ExitRegistration, std::less<>> exits;
};

ExitRegistry &exit_registry() {
  // Never destroyed: an exit may be called from another thread's program at exit.
  static ExitRegistry *registry = new ExitRegistry;
  return *registry;
}

// Gives a copy, so a run keeps the handler it started with even if the name is deregistered
// meanwhile; the handler's code must stay loaded until that run ends.
std::optional<ExitRegistration> registered_exit(std::string_view name) {
  ExitRegistry &registry = exit_registry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.exits.find(name);
  if (found == registry.exits.end()) return std::nullopt;
  return found->second;
}

// An exit handler's answer: handled, not handled, or the program stops with Error 48.1.
bool handled_by(RexxExitHandler *handler, long exit, long subfunction, void *parameters,
                const char *what) {
  const long answer = handler(exit, subfunction, static_cast<PEXIT>(parameters));
  if (answer == RXEXIT_HANDLED) return true;
  if (answer == RXEXIT_NOT_HANDLED) return false;
  throw RexxError(48, 1, {std::string("the exit handler of ") + what + " raised an error"});
}

// The RXSIO exit for a line to write.
std::function<bool(std::string_view)> writing_exit(RexxExitHandler *handler, long subfunction,
                                                   const char *what) {
  // The description is captured as a bare pointer and must outlive the run; the callers pass
  // string literals.
  return [handler, subfunction, what](std::string_view line) {
    // The handler takes a writable pointer, so it gets a copy and cannot change the text behind
    // the view.
    std::string copy(line);
    RXSIOSAY_PARM parameters{{copy.size(), copy.data()}};
    return handled_by(handler, RXSIO, subfunction, &parameters, what);
  };
}

// Settings from RexxStart's arguments; none when an exit is one libombrix does not call.
std::optional<RunSettings> settings_of(long argc, PRXSTRING argv, const char *name,
                                       const char *environment, long call_type, PRXSYSEXIT exits) {
  RunSettings settings;
  settings.program_name = name != nullptr ? name : "-";
  if (environment != nullptr) settings.environment = environment;
  // A call type that is neither of the two named ones counts as a command.
  settings.call_type = call_type == RXSUBROUTINE ? CallType::subroutine
                       : call_type == RXFUNCTION ? CallType::function
                                                 : CallType::command;
  // A null argv gives no arguments, whatever argc says.
  for (long i = 0; argv != nullptr && i < argc; ++i) {
    const RXSTRING &argument = argv[i];
    // A null pointer marks an omitted argument. It still takes its place in the list, so the
    // arguments after it keep their numbers; an empty string with a non-null pointer is an
    // argument that is present.
    if (argument.strptr == nullptr) {
      settings.arguments.emplace_back();
    } else {
      settings.arguments.emplace_back(std::string(argument.strptr, argument.strlength));
    }
  }
  // The caller's array must end with an RXENDLST entry, as nothing else stops this loop.
  for (PRXSYSEXIT exit = exits; exit != nullptr && exit->sysexit_code != RXENDLST; ++exit) {
    const std::optional<ExitRegistration> registered =
        exit->sysexit_name != nullptr ? registered_exit(exit->sysexit_name) : std::nullopt;
    if (!registered) return std::nullopt;
    RexxExitHandler *handler = registered->handler;
    // When two entries carry the same code, the later one replaces the callbacks of the earlier.
    switch (exit->sysexit_code) {
      case RXSIO:
        settings.io.say = writing_exit(handler, RXSIOSAY, "SAY");
        settings.io.trace = writing_exit(handler, RXSIOTRC, "trace output");
        // No value means that the handler declined, while an empty line means that it handled the
        // read but set no buffer.
        settings.io.pull = [handler]() -> std::optional<std::string> {
          RXSIOTRD_PARM parameters{{0, nullptr}};
          if (!handled_by(handler, RXSIO, RXSIOTRD, &parameters, "PULL")) return std::nullopt;
          std::string line;
          if (parameters.rxsiotrd_retc.strptr != nullptr) {
            line.assign(parameters.rxsiotrd_retc.strptr, parameters.rxsiotrd_retc.strlength);
            // The handler gives its buffer away: it must come from the allocator that
            // RexxFreeMemory belongs to, and the handler must not use it afterwards.
            RexxFreeMemory(parameters.rxsiotrd_retc.strptr);
          }
          return line;
        };
        break;
      case RXINI:
        // Whether the handler took the call makes no difference here; only an error answer has an
        // effect, through the exception.
        settings.io.initialization = [handler] {
          handled_by(handler, RXINI, RXINIEXT, nullptr, "initialization");
        };
        break;
      case RXTER:
        settings.io.termination = [handler] {
          handled_by(handler, RXTER, RXTEREXT, nullptr, "termination");
        };
        break;
      default:
        return std::nullopt;
    }
  }
  return settings;
}

// The program's value into the caller's RXSTRING: its buffer when it is large enough.
bool give_result(const std::optional<std::string> &value, PRXSTRING result) {
  if (result == nullptr) return true;
  // No value gives a null string, which the caller can tell from an empty result with length 0 and
  // a non-null pointer.
  if (!value) {
    result->strptr = nullptr;
    result->strlength = 0;
    return true;
  }
  // On entry strlength is the buffer's capacity. A value of 10 characters fits a buffer of 10 and
  // is copied without a trailing null; for a buffer of 8, 11 bytes are allocated. The caller's
  // pointer is then overwritten, so the caller must keep its own copy of it and free the new
  // block.
  if (result->strptr == nullptr || result->strlength < value->size()) {
    result->strptr = static_cast<char *>(RexxAllocateMemory(value->size() + 1));
    if (result->strptr == nullptr) return false;
    result->strptr[value->size()] = '\0';
  }
  if (!value->empty()) std::memcpy(result->strptr, value->data(), value->size());
  result->strlength = value->size();
  return true;
}

// A value that is a whole number within SHORT's range, as RexxStart's return code takes it.
short return_code_of(const std::optional<std::string> &value) {
  if (!value) return 0;
  const std::string_view text = without_blanks(*value);
  long long number = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be consumed: 12abc stops at the a and gives 0, as does a number too large
  // for long long.
  if (text.empty() || failure != std::errc() || end != text.data() + text.size()) return 0;
  // Without this test 32768 would wrap to -32768 in the cast; it gives 0 instead.
  if (number < -32768 || number > 32767) return 0;
  return static_cast<short>(number);
}

}  // namespace

}  // namespace ombrix::rexx

extern "C" {

APIRET RexxRegisterExitExe(PCSZ name, RexxExitHandler *handler, PUCHAR user_area) noexcept {
  if (name == nullptr || handler == nullptr || *name == '\0') return RXEXIT_NOTREG;
  try {
    ombrix::rexx::ExitRegistry &registry = ombrix::rexx::exit_registry();
    std::lock_guard lock(registry.mutex);
    // An existing registration is left as it was; it has to be deregistered before the name can
    // take another handler.
    if (!registry.exits.emplace(name, ombrix::rexx::ExitRegistration{handler, user_area}).second) {
      return RXEXIT_DUP;
    }
    return RXEXIT_OK;
  } catch (...) {
    return RXEXIT_NOEMEM;
  }
}

APIRET RexxDeregisterExit(PCSZ name, PCSZ module) noexcept {
  // Exits are kept by name alone, so a request that names a module matches none.
  if (name == nullptr || module != nullptr) return RXEXIT_NOTREG;
  try {
    ombrix::rexx::ExitRegistry &registry = ombrix::rexx::exit_registry();
    std::lock_guard lock(registry.mutex);
    return registry.exits.erase(name) == 1 ? RXEXIT_OK : RXEXIT_NOTREG;
  } catch (...) {
    return RXEXIT_NOEMEM;
  }
}

APIRET RexxRegisterFunctionExe(PCSZ name, RexxFunctionHandler *handler) noexcept {
  if (name == nullptr || handler == nullptr) return RXFUNC_NOTREG;
  try {
    return ombrix::Host::instance().register_handler(name, handler);
  } catch (...) {
    return RXFUNC_NOMEM;
  }
}

LONG RexxStart(LONG argc, PRXSTRING argv, PCSZ name, PRXSTRING instore, PCSZ environment,
               LONG call_type, PRXSYSEXIT exits, SHORT *return_code, PRXSTRING result) noexcept {
  try {
    std::optional<ombrix::RunSettings> settings =
        ombrix::rexx::settings_of(argc, argv, name, environment, call_type, exits);
    if (!settings) return RXAPI_BADTYPE;
    ombrix::RunOutcome outcome;
    // instore must point to two strings: the first holds the source, and the second is written to
    // below.
    if (instore != nullptr && instore[0].strptr != nullptr) {
      // No tokenised image is made.
      instore[1].strptr = nullptr;
      instore[1].strlength = 0;
      outcome =
          ombrix::run_program(std::string_view(instore[0].strptr, instore[0].strlength), *settings);
    } else if (instore != nullptr) {
      // A program from the macro space, which libombrix does not keep.
      return RXAPI_BADTYPE;
    } else {
      outcome = ombrix::run_program_file(settings->program_name, *settings);
    }
    // Set before the error test, so the caller gets it for a failed run too, whereas result is
    // then left untouched.
    if (return_code != nullptr) *return_code = ombrix::rexx::return_code_of(outcome.value);
    // A language error comes back negated: Error 48 gives -48.
    if (outcome.error != 0) return -static_cast<LONG>(outcome.error);
    if (!ombrix::rexx::give_result(outcome.value, result)) return RXAPI_NOEMEM;
    return 0;
  } catch (...) {
    // An exception leaving a noexcept function would end the embedding process, so one of any kind
    // becomes this code.
    return RXAPI_NOEMEM;
  }
}

}  // extern "C"
