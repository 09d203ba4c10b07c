// Captures everything written to file descriptor 1, through stdio or not, while it lives.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace qalpik_test {

class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    file_ = memfd_create("captured-stdout", 0);
    if (saved_ < 0 || file_ < 0) throw std::runtime_error("cannot capture stdout");
    dup2(file_, STDOUT_FILENO);
  }
  ~StdoutCapture() {
    restore();
    close(file_);
  }
  StdoutCapture(const StdoutCapture &) = delete;
  StdoutCapture &operator=(const StdoutCapture &) = delete;

  // Everything written so far; stdout is back to where it was afterwards.
  std::string finish() {
    restore();
    std::string text;
    char chunk[4096];
    lseek(file_, 0, SEEK_SET);
    for (ssize_t n; (n = read(file_, chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }

  int saved_ = -1;
  int file_ = -1;
};

}  // namespace qalpik_test
