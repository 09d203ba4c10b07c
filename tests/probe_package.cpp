// A package for tests of the host. PoolRequest sends the variable-pool requests its
// arguments describe, chained in one RexxVariablePool call, and reports what came back:
// arguments come in threes (request code, variable name, then the value for a SET or SYSET,
// or the buffer capacity for the others); the result is "RC" then " RET:NAME=VALUE" per
// request, the value shown for the requests that return one.
// NoValue returns no value, and Failing reports an incorrect call. Register(NAME, MODULE,
// ENTRY) registers a function as a package's LoadFuncs would and returns the code.
// CyclicChain(N, BACK) sends N SETs of CYCLE1 to CYCLEn in one chain whose last block points
// back to block BACK (none when 0), and returns "RC RET1 ... RETn", each block's shvret
// having been 238 before the call.
// LongResult returns as many characters as its argument says, in memory of its own from
// RexxAllocateMemory when they do not fit the host's buffer.
// RepeatRequest(CODE, PREFIX, COUNT, LENGTH) sends requests of CODE (a SET with a value of
// LENGTH characters) for PREFIX1, PREFIX2... each in a call of RexxVariablePool of its own,
// COUNT of them or up to the first answered neither RXSHV_OK nor RXSHV_NEWV, and returns
// "K ANSWER": how many were answered so, and that answer (0 when none was).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ombrix/saa.h>

namespace {

constexpr std::size_t max_requests = 4;
constexpr std::size_t buffer_capacity = 40;

struct Request {
  SHVBLOCK block;
  char name[buffer_capacity];
  char value[buffer_capacity];
};

std::size_t capacity_of(const RXSTRING &text) {
  const std::size_t wanted = std::strtoul(text.strptr, nullptr, 10);
  return wanted < buffer_capacity ? wanted : buffer_capacity;
}

void prepare(Request &request, const RXSTRING *argument) {
  request.block = {};
  request.block.shvcode = static_cast<unsigned char>(std::atoi(argument[0].strptr));
  const std::size_t name_length = argument[1].strlength;
  std::memcpy(request.name, argument[1].strptr,
              name_length < buffer_capacity ? name_length : buffer_capacity);
  request.block.shvname = {name_length < buffer_capacity ? name_length : buffer_capacity,
                           request.name};
  if (request.block.shvcode == RXSHV_SET || request.block.shvcode == RXSHV_SYSET) {
    request.block.shvvalue = argument[2];
    request.block.shvvaluelen = argument[2].strlength;
  } else {
    request.block.shvvalue = {0, request.value};
    request.block.shvvaluelen = capacity_of(argument[2]);
    request.block.shvnamelen = capacity_of(argument[2]);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::size_t PoolRequest(
    const char *, std::size_t argc, RXSTRING *argv, const char *, RXSTRING *retstr) noexcept {
  Request requests[max_requests];
  const std::size_t count = argc / 3 < max_requests ? argc / 3 : max_requests;
  for (std::size_t i = 0; i < count; ++i) {
    prepare(requests[i], argv + 3 * i);
    requests[i].block.shvnext = i + 1 < count ? &requests[i + 1].block : nullptr;
  }
  const std::uint32_t rc =
      count == 0 ? RexxVariablePool(nullptr) : RexxVariablePool(&requests[0].block);

  const std::size_t capacity = retstr->strlength;
  int used = std::snprintf(retstr->strptr, capacity, "%u", rc);
  for (std::size_t i = 0; i < count; ++i) {
    const SHVBLOCK &block = requests[i].block;
    const bool returns_value = block.shvcode == RXSHV_FETCH || block.shvcode == RXSHV_SYFET ||
                               block.shvcode == RXSHV_NEXTV || block.shvcode == RXSHV_PRIV;
    used += std::snprintf(retstr->strptr + used, capacity - static_cast<std::size_t>(used),
                          " %u:%.*s=%.*s", block.shvret, static_cast<int>(block.shvname.strlength),
                          block.shvname.strptr,
                          returns_value ? static_cast<int>(block.shvvalue.strlength) : 0,
                          returns_value ? block.shvvalue.strptr : "");
    // A reply cut at the buffer's end stays within it.
    if (static_cast<std::size_t>(used) >= capacity) used = static_cast<int>(capacity - 1);
  }
  retstr->strlength = static_cast<std::size_t>(used);
  return 0;
}

extern "C" __attribute__((visibility("default"))) std::size_t NoValue(const char *, std::size_t,
                                                                      RXSTRING *, const char *,
                                                                      RXSTRING *retstr) noexcept {
  retstr->strptr = nullptr;
  retstr->strlength = 0;
  return 0;
}

extern "C" __attribute__((visibility("default"))) std::size_t Failing(const char *, std::size_t,
                                                                      RXSTRING *, const char *,
                                                                      RXSTRING *) noexcept {
  return 1;
}

extern "C" __attribute__((visibility("default"))) std::size_t Register(const char *,
                                                                       std::size_t argc,
                                                                       RXSTRING *argv, const char *,
                                                                       RXSTRING *retstr) noexcept {
  if (argc != 3) return 1;
  const std::uint32_t rc = RexxRegisterFunctionDll(argv[0].strptr, argv[1].strptr, argv[2].strptr);
  retstr->strlength =
      static_cast<std::size_t>(std::snprintf(retstr->strptr, retstr->strlength, "%u", rc));
  return 0;
}

extern "C" __attribute__((visibility("default"))) std::size_t CyclicChain(
    const char *, std::size_t argc, RXSTRING *argv, const char *, RXSTRING *retstr) noexcept {
  if (argc != 2) return 1;
  const std::size_t wanted = std::strtoul(argv[0].strptr, nullptr, 10);
  const std::size_t count = wanted < max_requests ? wanted : max_requests;
  const std::size_t back = std::strtoul(argv[1].strptr, nullptr, 10);
  if (count == 0 || back > count) return 1;
  Request requests[max_requests];
  char value[] = "x";
  for (std::size_t i = 0; i < count; ++i) {
    requests[i].block = {};
    const int length = std::snprintf(requests[i].name, buffer_capacity, "CYCLE%zu", i + 1);
    requests[i].block.shvname = {static_cast<std::size_t>(length), requests[i].name};
    requests[i].block.shvvalue = {1, value};
    requests[i].block.shvcode = RXSHV_SET;
    requests[i].block.shvret = 238;
    requests[i].block.shvnext = i + 1 < count ? &requests[i + 1].block : nullptr;
  }
  if (back > 0) requests[count - 1].block.shvnext = &requests[back - 1].block;
  const std::uint32_t rc = RexxVariablePool(&requests[0].block);

  const std::size_t capacity = retstr->strlength;
  int used = std::snprintf(retstr->strptr, capacity, "%u", rc);
  for (std::size_t i = 0; i < count; ++i) {
    used += std::snprintf(retstr->strptr + used, capacity - static_cast<std::size_t>(used), " %u",
                          requests[i].block.shvret);
    if (static_cast<std::size_t>(used) >= capacity) used = static_cast<int>(capacity - 1);
  }
  retstr->strlength = static_cast<std::size_t>(used);
  return 0;
}

extern "C" __attribute__((visibility("default"))) std::size_t LongResult(
    const char *, std::size_t argc, RXSTRING *argv, const char *, RXSTRING *retstr) noexcept {
  if (argc != 1) return 1;
  const std::size_t length = std::strtoul(argv[0].strptr, nullptr, 10);
  if (length > retstr->strlength) {
    retstr->strptr = static_cast<char *>(RexxAllocateMemory(length));
    if (retstr->strptr == nullptr) return 1;
  }
  for (std::size_t i = 0; i < length; ++i) retstr->strptr[i] = static_cast<char>('a' + i % 26);
  retstr->strlength = length;
  return 0;
}

extern "C" __attribute__((visibility("default"))) std::size_t RepeatRequest(
    const char *, std::size_t argc, RXSTRING *argv, const char *, RXSTRING *retstr) noexcept {
  if (argc != 4) return 1;
  const auto code = static_cast<unsigned char>(std::atoi(argv[0].strptr));
  const std::string prefix(argv[1].strptr, argv[1].strlength);
  const std::size_t count = std::strtoul(argv[2].strptr, nullptr, 10);
  const std::size_t length = std::strtoul(argv[3].strptr, nullptr, 10);
  try {
    std::string value(length, 'v');
    std::size_t done = 0;
    unsigned answer = RXSHV_OK;
    for (; done < count; ++done) {
      const std::string name = prefix + std::to_string(done + 1);
      SHVBLOCK block{};
      block.shvcode = code;
      block.shvname = {name.size(), const_cast<char *>(name.data())};
      block.shvvalue = {value.size(), value.data()};
      block.shvvaluelen = value.size();
      RexxVariablePool(&block);
      if (block.shvret != RXSHV_OK && block.shvret != RXSHV_NEWV) {
        answer = block.shvret;
        break;
      }
    }
    retstr->strlength = static_cast<std::size_t>(
        std::snprintf(retstr->strptr, retstr->strlength, "%zu %u", done, answer));
  } catch (...) {
    return 1;
  }
  return 0;
}
