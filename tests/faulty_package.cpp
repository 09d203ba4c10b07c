// A package for tests of the host's checks, each function doing one thing a package must not:
// writing past its result buffer by one byte or by 300, into an argument, its NUL or the name
// it was called by, or somewhere no host buffer is; keeping memory of RexxAllocateMemory;
// returning a result in memory of its own or longer than the host's buffer; giving
// RexxFreeMemory what it did not get from it; throwing an int or a std::exception. Each
// answers "0" when the host lets it go on.
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include <ombrix/saa.h>

#define FAULTY_ENTRY extern "C" __attribute__((visibility("default"))) std::size_t

namespace {

std::size_t answer_zero(RXSTRING *retstr) {
  retstr->strptr[0] = '0';
  retstr->strlength = 1;
  return 0;
}

// Writes byte by byte through a volatile pointer, so that the optimiser keeps every write.
void fill(char *target, std::size_t count) {
  volatile char *bytes = target;
  for (std::size_t i = 0; i < count; ++i) bytes[i] = 'x';
}

char own_memory[] = "not the host's";

}  // namespace

FAULTY_ENTRY OverrunByOne(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  fill(retstr->strptr, retstr->strlength + 1);
  return answer_zero(retstr);
}

FAULTY_ENTRY OverrunBy300(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  fill(retstr->strptr, retstr->strlength + 300);
  return answer_zero(retstr);
}

// Writes the first character of its second argument.
FAULTY_ENTRY WriteArgument(const char *, std::size_t argc, RXSTRING *argv, const char *,
                           RXSTRING *retstr) {
  if (argc < 2 || argv[1].strptr == nullptr) return 1;
  fill(argv[1].strptr, 1);
  return answer_zero(retstr);
}

// Writes the terminating NUL of its first argument.
FAULTY_ENTRY WriteNul(const char *, std::size_t argc, RXSTRING *argv, const char *,
                      RXSTRING *retstr) {
  if (argc < 1 || argv[0].strptr == nullptr) return 1;
  fill(argv[0].strptr + argv[0].strlength, 1);
  return answer_zero(retstr);
}

FAULTY_ENTRY WriteName(const char *name, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  fill(const_cast<char *>(name), 1);
  return answer_zero(retstr);
}

FAULTY_ENTRY WriteNowhere(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  fill(nullptr, 1);
  return answer_zero(retstr);
}

FAULTY_ENTRY Leak(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  if (RexxAllocateMemory(100) == nullptr) return 1;
  return answer_zero(retstr);
}

// Takes two blocks and gives one back.
FAULTY_ENTRY LeakOne(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  void *kept = RexxAllocateMemory(10);
  void *freed = RexxAllocateMemory(20);
  if (kept == nullptr || freed == nullptr || RexxFreeMemory(freed) != 0) return 1;
  return answer_zero(retstr);
}

FAULTY_ENTRY ForeignResult(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  retstr->strptr = own_memory;
  retstr->strlength = std::strlen(own_memory);
  return 0;
}

FAULTY_ENTRY LongInBuffer(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  retstr->strlength = 300;
  return 0;
}

FAULTY_ENTRY LongInBlock(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  retstr->strptr = static_cast<char *>(RexxAllocateMemory(300));
  if (retstr->strptr == nullptr) return 1;
  std::memset(retstr->strptr, 'y', 300);
  retstr->strlength = 301;
  return 0;
}

FAULTY_ENTRY FreeForeign(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *retstr) {
  if (RexxFreeMemory(own_memory) == 0) return 1;
  return answer_zero(retstr);
}

FAULTY_ENTRY ThrowInt(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *) {
  throw 42;
}

FAULTY_ENTRY ThrowError(const char *, std::size_t, RXSTRING *, const char *, RXSTRING *) {
  throw std::runtime_error("broken");
}
