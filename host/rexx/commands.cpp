// Running a command: a child process with its standard streams as the ADDRESS asked, fed
// and drained by one poll loop so that neither side can block the other, and a pipe that
// tells a program that could not be started from one that ran and failed.
#include "commands.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Both ends start at -1, meaning not open, so a pipe that was never needed passes through every
// later close and test untouched.
struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int ends[2];
    // O_CLOEXEC keeps these descriptors out of the executed program; only the copies dup2 makes in
    // the child survive exec. The status pipe depends on it to report a successful start.
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
};

// Resets fd to -1, so closing twice is harmless and the poll loop can read the descriptors
// themselves as its state.
void close_fd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A file a redirection names, opened for the child.
int open_stream(const std::string &name, bool for_output, bool append) {
  const int flags = for_output ? O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC)
                               : O_RDONLY | O_CLOEXEC;
  return ::open(name.c_str(), flags, 0666);
}

}  // namespace

CommandOutcome run_command(std::string_view environment, const std::string &command,
                           const CommandIO &io, bool commands_allowed, Streams &streams) {
  (void)streams;
  CommandOutcome outcome;
  // Tested before the environment's name, so an unknown environment also gives -5 while commands
  // are off.
  if (!commands_allowed) {
    outcome.indicator = 'F';
    outcome.rc = rc_commands_off;
    return outcome;
  }
  std::vector<std::string> arguments;
  const std::string name = upper_cased(environment);
  if (name == "SYSTEM") {
    arguments = {"/bin/sh", "-c", command};
  } else if (name == "COMMAND") {
    // Blank-delimited, no quoting, as no shell reads them.
    arguments = blank_delimited_words(command);
  } else {
    outcome.indicator = 'F';
    outcome.rc = rc_no_environment;
    return outcome;
  }
  // A COMMAND of nothing but blanks has no words, and so no program name for argv[0].
  if (arguments.empty()) {
    outcome.indicator = 'F';
    outcome.rc = rc_not_started;
    return outcome;
  }
  // Built before the fork, because allocating is not async-signal-safe in the child. The pointers
  // lead into arguments, which must stay unchanged until exec.
  std::vector<char *> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  Pipe input, output, error, status;
  int input_file = -1;
  int output_file = -1;
  int error_file = -1;
  // Closes whatever has been opened so far, so any step up to the fork can give up through it.
  const auto fail = [&] {
    for (int *fd :
         {&input.read, &input.write, &output.read, &output.write, &error.read, &error.write,
          &status.read, &status.write, &input_file, &output_file, &error_file}) {
      close_fd(*fd);
    }
    outcome.indicator = 'F';
    outcome.rc = rc_not_started;
    return outcome;
  };
  if (!status.open()) return fail();
  if (io.input && !input.open()) return fail();
  if (!io.input_stream.empty() && (input_file = open_stream(io.input_stream, false, false)) < 0) {
    return fail();
  }
  if (!io.output_stream.empty() &&
      (output_file = open_stream(io.output_stream, true, io.output_append)) < 0) {
    return fail();
  }
  if (!io.error_stream.empty() &&
      (error_file = open_stream(io.error_stream, true, io.error_append)) < 0) {
    return fail();
  }
  // A file takes precedence over capture. With neither, the child keeps our own stream.
  const bool capture_output = io.capture_output && io.output_stream.empty();
  const bool capture_error = io.capture_error && io.error_stream.empty();
  if (capture_output && !output.open()) return fail();
  if (capture_error && !error.open()) return fail();

  const pid_t child = fork();
  if (child < 0) return fail();
  if (child == 0) {
    // In the child only async-signal-safe calls: dup2, exec, write, _exit.
    if (input.read >= 0) dup2(input.read, STDIN_FILENO);
    // Comes after the pipe's dup2, so a file wins if both kinds of input are given.
    if (input_file >= 0) dup2(input_file, STDIN_FILENO);
    if (output.write >= 0) dup2(output.write, STDOUT_FILENO);
    if (output_file >= 0) dup2(output_file, STDOUT_FILENO);
    if (error.write >= 0) dup2(error.write, STDERR_FILENO);
    if (error_file >= 0) dup2(error_file, STDERR_FILENO);
    // An ignored signal stays ignored across exec, so the default is put back for the program.
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    const int failure = errno;
    (void)!write(status.write, &failure, sizeof failure);
    // Not exit, which would run our exit handlers and flush stdio buffers copied by the fork.
    _exit(127);
  }
  // Our copies of the child's ends must go: while we held a write end, reads from that pipe would
  // never reach end of file.
  for (int *fd : {&input.read, &output.write, &error.write, &status.write, &input_file,
                  &output_file, &error_file}) {
    close_fd(*fd);
  }

  // A child that stops reading its input must not kill us with SIGPIPE.
  sigset_t pipe_signal;
  sigset_t saved;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // Blocked only after the fork, so the child does not inherit the mask.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
  std::string_view to_write = io.input ? std::string_view(*io.input) : std::string_view();
  // Empty input still gets a pipe, closed at once: the program sees end of file rather than our
  // standard input.
  if (input.write >= 0 && to_write.empty()) close_fd(input.write);
  char buffer[65536];
  // Runs until each pipe is closed. Output ends only when its last holder closes it, which may be
  // a process the command left behind.
  while (input.write >= 0 || output.read >= 0 || error.read >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    if (input.write >= 0) fds[count++] = {input.write, POLLOUT, 0};
    if (output.read >= 0) fds[count++] = {output.read, POLLIN, 0};
    if (error.read >= 0) fds[count++] = {error.read, POLLIN, 0};
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Any event counts, hang-ups and errors included: the read or write that follows then
      // reports the end.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == input.write) {
        const ssize_t written = write(input.write, to_write.data(),
                                      std::min<std::size_t>(to_write.size(), sizeof buffer));
        // Typically EPIPE, when the program has stopped reading: the rest of the input is dropped,
        // but its output is still collected.
        if (written < 0 && errno != EINTR && errno != EAGAIN) {
          close_fd(input.write);
        } else if (written > 0) {
          to_write.remove_prefix(static_cast<std::size_t>(written));
          if (to_write.empty()) close_fd(input.write);
        }
        continue;
      }
      int &fd = fds[i].fd == output.read ? output.read : error.read;
      std::string &into = fds[i].fd == output.read ? outcome.output : outcome.error;
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        close_fd(fd);
        continue;
      }
      // Past the string limit the output is drained and dropped, and the cut is told.
      const std::uint64_t room = io.max_output > into.size() ? io.max_output - into.size() : 0;
      const auto taken =
          static_cast<std::size_t>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(got)));
      // With max_output 100 and 90 bytes held, a read of 30 keeps 10 and sets output_cut. Output
      // and error each have the full limit.
      into.append(buffer, taken);
      if (taken < static_cast<std::size_t>(got)) outcome.output_cut = true;
    }
  }
  close_fd(input.write);
  timespec no_wait{};
  // Takes a SIGPIPE left pending by a failed write, which would otherwise be delivered once the
  // mask is restored.
  while (sigtimedwait(&pipe_signal, nullptr, &no_wait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);

  int exec_failure = 0;
  // A successful exec closes the child's end, so this reads 0 bytes; a whole int arrives only when
  // exec failed.
  const bool not_started = read(status.read, &exec_failure, sizeof exec_failure) ==
                           static_cast<ssize_t>(sizeof exec_failure);
  close_fd(status.read);
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // Decided after waitpid, so the failed child is reaped too, and its 127 never becomes rc. A
  // program that /bin/sh cannot find is different: the shell did start, so its status is reported
  // with 'E'.
  if (not_started) {
    outcome.indicator = 'F';
    outcome.rc = rc_not_started;
    return outcome;
  }
  if (WIFEXITED(wait_status)) {
    outcome.rc = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    // As a shell reports a program a signal ended.
    outcome.rc = 128 + WTERMSIG(wait_status);
  }
  // Exit status 0 gives 'N', 3 gives 'E' with rc 3, and an end by signal 9 gives 'E' with rc 137.
  outcome.indicator = outcome.rc == 0 ? 'N' : 'E';
  return outcome;
}

}  // namespace ombrix::rexx
