// The host's record of its memory blocks, and the guard pages and signal handler of checked
// calls.
#include "package_checks.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace ombrix::detail {

namespace {

struct Block {
  std::size_t size;
  CallMemory *owner;  // the call that took it and is still running, if any
};

// Never destroyed: a package may give memory back from another thread as the process ends.
struct Blocks {
  std::mutex mutex;
  std::unordered_map<const void *, Block> blocks;
};

Blocks &blocks() {
  static Blocks *const all = new Blocks;
  return *all;
}

thread_local CallMemory *current_memory __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace

MemoryRecord::MemoryRecord(CallMemory &memory) : saved_(current_memory) {
  current_memory = &memory;
}

MemoryRecord::~MemoryRecord() {
  current_memory = saved_;
}

void *allocate_block(std::size_t size) {
  // A request for nothing gets a block of its own, so that null always means the memory ran
  // short.
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  Blocks &all = blocks();
  try {
    std::lock_guard lock(all.mutex);
    all.blocks.emplace(block, Block{size, current_memory});
    if (current_memory != nullptr) {
      current_memory->took_any = true;
      current_memory->taken.insert(block);
    }
  } catch (...) {
    std::lock_guard lock(all.mutex);
    all.blocks.erase(block);
    if (current_memory != nullptr) current_memory->taken.erase(block);
    std::free(block);
    return nullptr;
  }
  return block;
}

unsigned int free_block(void *block) {
  if (block == nullptr) return 0;
  Blocks &all = blocks();
  {
    std::lock_guard lock(all.mutex);
    auto found = all.blocks.find(block);
    if (found == all.blocks.end()) {
      // Not the host's to free: freeing it would corrupt the heap, or free twice.
      if (current_memory != nullptr) ++current_memory->foreign_frees;
      return 1;
    }
    if (found->second.owner != nullptr) found->second.owner->taken.erase(block);
    all.blocks.erase(found);
  }
  std::free(block);
  return 0;
}

std::optional<std::size_t> block_size(const void *block) {
  Blocks &all = blocks();
  std::lock_guard lock(all.mutex);
  auto found = all.blocks.find(block);
  if (found == all.blocks.end()) return std::nullopt;
  return found->second.size;
}

Kept disown(CallMemory &memory) {
  Kept kept;
  if (!memory.took_any) return kept;
  Blocks &all = blocks();
  std::lock_guard lock(all.mutex);
  for (void *block : memory.taken) {
    auto found = all.blocks.find(block);
    if (found == all.blocks.end()) continue;
    ++kept.blocks;
    kept.bytes += found->second.size;
    found->second.owner = nullptr;
  }
  memory.taken.clear();
  return kept;
}

struct CheckedCall::Pages {
  std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Two pages: the result buffer's, then the inaccessible one.
  char *result_base = nullptr;
  // The texts, in one memory object mapped twice: the package sees them read-only at
  // text_base, the host writes them through writable_base. Protecting and unprotecting one
  // mapping at each call took two system calls and flushed the TLB each time.
  char *text_base = nullptr;
  char *writable_base = nullptr;
  std::size_t text_size = 0;
  // Each text's bytes with its NUL: the invoked name, the queue name, then the arguments
  // (empty for an omitted one).
  std::vector<std::pair<const char *, const char *>> ranges;
  // The RXSTRINGs of the arguments, their capacity kept, so that a call allocates nothing.
  std::vector<RXSTRING> argv;
  sigjmp_buf jump;
  volatile std::sig_atomic_t hit = 0;
  volatile std::sig_atomic_t argument = 0;

  Pages() {
    void *base =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    result_base = static_cast<char *>(base);
    if (mprotect(result_base + page, page, PROT_NONE) != 0) {
      munmap(result_base, 2 * page);
      throw std::bad_alloc();
    }
  }
  ~Pages() {
    munmap(result_base, 2 * page);
    release_texts();
  }
  Pages(const Pages &) = delete;
  Pages &operator=(const Pages &) = delete;

  void release_texts() {
    if (text_base != nullptr) munmap(text_base, text_size);
    if (writable_base != nullptr) munmap(writable_base, text_size);
    text_base = nullptr;
    writable_base = nullptr;
    text_size = 0;
  }

  // Room for size bytes of texts: where the host writes them; each byte is seen by the
  // package at the same offset from text_base.
  char *texts_for(std::size_t size) {
    const std::size_t wanted = std::max<std::size_t>(1, (size + page - 1) / page) * page;
    if (text_base != nullptr && wanted <= text_size) return writable_base;
    release_texts();
    const int object = memfd_create("ombrix-arguments", MFD_CLOEXEC);
    if (object < 0) throw std::bad_alloc();
    void *readable = MAP_FAILED;
    void *writable = MAP_FAILED;
    if (ftruncate(object, static_cast<off_t>(wanted)) == 0) {
      readable = mmap(nullptr, wanted, PROT_READ, MAP_SHARED, object, 0);
      writable = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_SHARED, object, 0);
    }
    close(object);
    if (readable == MAP_FAILED || writable == MAP_FAILED) {
      if (readable != MAP_FAILED) munmap(readable, wanted);
      if (writable != MAP_FAILED) munmap(writable, wanted);
      throw std::bad_alloc();
    }
    text_base = static_cast<char *>(readable);
    writable_base = static_cast<char *>(writable);
    text_size = wanted;
    return writable_base;
  }

  // What an address that faulted belongs to; called in the signal handler, so it only reads.
  Hit classify(const char *address, std::size_t &argument_number) const {
    if (address >= result_base + page && address < result_base + 2 * page) return Hit::result;
    if (text_base == nullptr || address < text_base || address >= text_base + text_size) {
      return Hit::none;
    }
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (address < ranges[i].first || address >= ranges[i].second) continue;
      if (i == 0) return Hit::name;
      if (i == 1) return Hit::queue;
      argument_number = i - 1;
      return Hit::argument;
    }
    return Hit::other;
  }
};

namespace {

// The checked calls active on this thread, innermost last; the signal handler reads the
// innermost. Initial-exec, so that reading it in the handler never allocates.
thread_local CheckedCall::Pages *active_pages __attribute__((tls_model("initial-exec"))) = nullptr;

struct ThreadPages {
  std::vector<std::unique_ptr<CheckedCall::Pages>> levels;
  std::size_t depth = 0;
};
thread_local ThreadPages thread_pages __attribute__((tls_model("initial-exec")));

struct sigaction previous_segv {};
struct sigaction previous_bus {};

// A write to one of a checked call's pages jumps back into the call, which reports it. Any
// other fault is not the host's to judge: the action before ours is put back and the fault
// happens again under it, when the faulting instruction runs again on return.
void on_fault(int signal_number, siginfo_t *info, void *) {
  CheckedCall::Pages *pages = active_pages;
  if (pages != nullptr && info->si_code > 0) {
    std::size_t argument = 0;
    const CheckedCall::Hit hit =
        pages->classify(static_cast<const char *>(info->si_addr), argument);
    if (hit != CheckedCall::Hit::none) {
      pages->hit = static_cast<std::sig_atomic_t>(hit);
      pages->argument = static_cast<std::sig_atomic_t>(argument);
      siglongjmp(pages->jump, 1);
    }
  }
  sigaction(signal_number, signal_number == SIGBUS ? &previous_bus : &previous_segv, nullptr);
  // A signal that was sent, not raised by a fault, is sent again.
  if (info->si_code <= 0) raise(signal_number);
}

// Once per process. A static's initialisation rather than std::call_once, whose every call
// sets per-thread state before it finds the work done.
void install_handlers() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previous_segv);
    sigaction(SIGBUS, &action, &previous_bus);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace

CheckedCall::CheckedCall(std::string_view name, const char *queue,
                         std::span<const Argument> arguments) {
  install_handlers();
  ThreadPages &own = thread_pages;
  if (own.levels.size() <= own.depth) own.levels.push_back(std::make_unique<Pages>());
  pages_ = own.levels[own.depth].get();
  argv_ = &pages_->argv;
  argv_->clear();
  ++own.depth;
  try {
    const std::size_t queue_length = std::strlen(queue);
    std::size_t size = name.size() + 1 + queue_length + 1;
    for (const Argument &argument : arguments) {
      if (argument) size += argument->size() + 1;
    }
    char *const writable = pages_->texts_for(size);
    std::size_t offset = 0;
    pages_->ranges.clear();
    // Written through the host's view, handed out in the package's.
    const auto place = [&](const char *data, std::size_t length) {
      std::memcpy(writable + offset, data, length);
      writable[offset + length] = '\0';
      char *placed = pages_->text_base + offset;
      pages_->ranges.emplace_back(placed, placed + length + 1);
      offset += length + 1;
      return placed;
    };
    place(name.data(), name.size());
    place(queue, queue_length);
    argv_->reserve(arguments.size());
    for (const Argument &argument : arguments) {
      if (!argument) {
        pages_->ranges.emplace_back(nullptr, nullptr);
        argv_->push_back({0, nullptr});
        continue;
      }
      argv_->push_back({argument->size(), place(argument->data(), argument->size())});
    }
  } catch (...) {
    --own.depth;
    throw;
  }
}

CheckedCall::~CheckedCall() {
  // Memory of a call with large arguments is not kept for the next.
  constexpr std::size_t kept_text_bytes = 1 << 20;
  if (pages_->text_size > kept_text_bytes) pages_->release_texts();
  --thread_pages.depth;
}

char *CheckedCall::result_buffer() const {
  return pages_->result_base + pages_->page - RXAUTOBUFLEN;
}

const char *CheckedCall::name() const {
  return pages_->ranges[0].first;
}

const char *CheckedCall::queue() const {
  return pages_->ranges[1].first;
}

sigjmp_buf &CheckedCall::jump() {
  return pages_->jump;
}

void CheckedCall::arm() {
  pages_->hit = static_cast<std::sig_atomic_t>(Hit::none);
  saved_guard_ = active_pages;
  active_pages = pages_;
}

void CheckedCall::disarm() {
  active_pages = static_cast<Pages *>(saved_guard_);
}

CheckedCall::Hit CheckedCall::hit() const {
  return static_cast<Hit>(pages_->hit);
}

std::size_t CheckedCall::argument() const {
  return static_cast<std::size_t>(pages_->argument);
}

}  // namespace ombrix::detail
