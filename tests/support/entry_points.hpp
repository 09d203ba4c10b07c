// The packages' entry points, called directly as a host calls them, with buffers a test
// places itself.
#pragma once

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include <ombrix/saa.h>
#include "package_names.hpp"

namespace qalpik_test {

inline RexxFunctionHandler *entry_point(const std::string &entry) {
  const std::string path = std::string(QALPIK_MODULE_DIR "/lib") + module_of(entry) + ".so";
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error(dlerror());
  void *symbol = dlsym(library, entry.c_str());
  if (symbol == nullptr) throw std::runtime_error("no entry point " + entry);
  return reinterpret_cast<RexxFunctionHandler *>(symbol);
}

// size bytes whose last one is followed by an inaccessible page: one byte too far faults.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size)
      : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    pages_ = (size + page_ - 1) / page_ + 1;
    void *base =
        mmap(nullptr, pages_ * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<char *>(base);
    if (mprotect(base_ + (pages_ - 1) * page_, page_, PROT_NONE) != 0) {
      throw std::runtime_error("mprotect failed");
    }
    data_ = base_ + (pages_ - 1) * page_ - size;
  }
  ~GuardedBuffer() { munmap(base_, pages_ * page_); }
  GuardedBuffer(const GuardedBuffer &) = delete;
  GuardedBuffer &operator=(const GuardedBuffer &) = delete;

  char *data() const { return data_; }

 private:
  std::size_t page_;
  std::size_t pages_;
  char *base_;
  char *data_;
};

// A text in a guarded buffer, with its terminating NUL as the last byte or without one.
class GuardedText {
 public:
  GuardedText(const std::string &text, bool terminated)
      : buffer_(text.size() + (terminated ? 1 : 0)) {
    std::memcpy(buffer_.data(), text.data(), text.size());
    if (terminated) buffer_.data()[text.size()] = '\0';
    length_ = text.size();
  }
  RXSTRING rxstring() const { return {length_, buffer_.data()}; }
  const char *c_str() const { return buffer_.data(); }

 private:
  GuardedBuffer buffer_;
  std::size_t length_;
};

}  // namespace qalpik_test
