// What the host checks of a package during a call: the memory it takes and gives back
// through RexxAllocateMemory and RexxFreeMemory, and, in a checked call, the pages that
// catch a write past its result buffer or into its arguments. Internal to libombrix.
#pragma once

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ombrix.hpp"

namespace ombrix::detail {

// The blocks of RexxAllocateMemory that one call on this thread took and has not given back,
// and what else it did wrong with the host's memory.
struct CallMemory {
  std::unordered_set<void *> taken;
  // Set by the calling thread, the only one that adds to taken: a call that took nothing
  // is disowned without the lock.
  bool took_any = false;
  std::size_t foreign_frees = 0;  // pointers given to RexxFreeMemory that are not blocks
};

// Makes memory the record of the calling thread's current call while it lives.
class MemoryRecord {
 public:
  explicit MemoryRecord(CallMemory &memory);
  ~MemoryRecord();
  MemoryRecord(const MemoryRecord &) = delete;
  MemoryRecord &operator=(const MemoryRecord &) = delete;

 private:
  CallMemory *saved_;
};

// The host's blocks: each knows its size, and the call that took it.
void *allocate_block(std::size_t size);
// 0 when the block was the host's and is freed; 1 when it is none of the host's, left alone.
unsigned int free_block(void *block);
// A live block's size, or none for a pointer that is not the start of one.
std::optional<std::size_t> block_size(const void *block);
// The blocks the call took and kept, which it leaves to their fate: their count and bytes.
struct Kept {
  std::size_t blocks = 0;
  std::size_t bytes = 0;
};
Kept disown(CallMemory &memory);

// The memory a checked call hands to a package, and what catches its writes: a result buffer
// of RXAUTOBUFLEN bytes that ends at an inaccessible page, and the invoked name, the queue
// name and the argument strings, each with its NUL, in read-only pages. One per call depth on
// a thread, kept from call to call.
class CheckedCall {
 public:
  // What a caught write hit.
  enum class Hit : int { none, result, name, queue, argument, other };

  CheckedCall(std::string_view name, const char *queue, std::span<const Argument> arguments);
  ~CheckedCall();
  CheckedCall(const CheckedCall &) = delete;
  CheckedCall &operator=(const CheckedCall &) = delete;

  char *result_buffer() const;
  const char *name() const;
  const char *queue() const;
  std::vector<RXSTRING> &argv() { return *argv_; }

  // Catches writes while the package runs: call arm right before calling it and in the same
  // function as sigsetjmp(jump(), 1), disarm right after.
  sigjmp_buf &jump();
  void arm();
  void disarm();
  // What the write hit, after the jump; for an argument, its number from 1.
  Hit hit() const;
  std::size_t argument() const;

  struct Pages;  // a call depth's pages, which the signal handler reads

 private:
  Pages *pages_;
  std::vector<RXSTRING> *argv_;  // the depth's own, kept from call to call
  void *saved_guard_ = nullptr;
};

}  // namespace ombrix::detail
