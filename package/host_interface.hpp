// The SAA REXX host interface: the types, codes and services through which a host
// interpreter and its external function packages meet. The packages call the three
// services; ombrix provides them.
#pragma once

#include <cstddef>
#include <cstdint>

// Widths follow the pointer size, as the 64-bit SAA hosts on Linux declare them; a 32-bit
// build gets the classic 32-bit layout with the same field order. On 64-bit Windows the
// counts are pointer-wide too (std::size_t is 64 bits there), as on LP64.
struct RXSTRING {
  std::size_t strlength;
  char *strptr;
};
using PRXSTRING = RXSTRING *;

struct SHVBLOCK {
  SHVBLOCK *shvnext;
  RXSTRING shvname;
  RXSTRING shvvalue;
  std::size_t shvnamelen;
  std::size_t shvvaluelen;
  unsigned char shvcode;
  unsigned char shvret;
};
using PSHVBLOCK = SHVBLOCK *;

namespace host_interface_layout {
inline constexpr std::size_t word = sizeof(void *);
static_assert(sizeof(std::size_t) == word, "counts are pointer-wide");
static_assert(sizeof(RXSTRING) == 2 * word);
static_assert(offsetof(RXSTRING, strptr) == word);
static_assert(offsetof(SHVBLOCK, shvnext) == 0);
static_assert(offsetof(SHVBLOCK, shvname) == word);
static_assert(offsetof(SHVBLOCK, shvvalue) == 3 * word);
static_assert(offsetof(SHVBLOCK, shvnamelen) == 5 * word);
static_assert(offsetof(SHVBLOCK, shvvaluelen) == 6 * word);
static_assert(offsetof(SHVBLOCK, shvcode) == 7 * word);
static_assert(offsetof(SHVBLOCK, shvret) == 7 * word + 1);
static_assert(sizeof(SHVBLOCK) == 8 * word);
// The figures a host's own declarations would have: the classic 32-bit layout, or the
// 64-bit one of LP64 Linux and 64-bit Windows.
#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(RXSTRING) == 8 && sizeof(std::size_t) == 4);
static_assert(offsetof(SHVBLOCK, shvnamelen) == 20 && offsetof(SHVBLOCK, shvret) == 29);
static_assert(sizeof(SHVBLOCK) == 32);
#else
static_assert(sizeof(RXSTRING) == 16 && sizeof(std::size_t) == 8);
static_assert(offsetof(SHVBLOCK, shvnamelen) == 40 && offsetof(SHVBLOCK, shvret) == 57);
static_assert(sizeof(SHVBLOCK) == 64);
#endif
}  // namespace host_interface_layout

// Variable pool request codes.
inline constexpr unsigned char RXSHV_SET = 0;
inline constexpr unsigned char RXSHV_FETCH = 1;
inline constexpr unsigned char RXSHV_DROPV = 2;
inline constexpr unsigned char RXSHV_NEXTV = 6;

// Variable pool result flags, OR-ed together over a request chain.
inline constexpr unsigned char RXSHV_OK = 0;
inline constexpr unsigned char RXSHV_NEWV = 1;
inline constexpr unsigned char RXSHV_LVAR = 2;
inline constexpr unsigned char RXSHV_TRUNC = 4;
inline constexpr unsigned char RXSHV_BADN = 8;
inline constexpr unsigned char RXSHV_MEMFL = 16;
inline constexpr unsigned char RXSHV_BADF = 128;
inline constexpr unsigned char RXSHV_NOAVL = 144;

// Function registration codes.
inline constexpr std::uint32_t RXFUNC_OK = 0;
inline constexpr std::uint32_t RXFUNC_DEFINED = 10;
inline constexpr std::uint32_t RXFUNC_NOMEM = 20;
inline constexpr std::uint32_t RXFUNC_NOTREG = 30;
inline constexpr std::uint32_t RXFUNC_MODNOTFND = 40;
inline constexpr std::uint32_t RXFUNC_ENTNOTFND = 50;

// Size of the result buffer a host hands to every external function call.
inline constexpr std::size_t RXAUTOBUFLEN = 256;

// The external function form: invoked name, argument count and array, queue name, result.
// A return of 0 means a valid call.
using RexxFunctionHandler = std::size_t(const char *name, std::size_t argc, RXSTRING *argv,
                                        const char *queuename, RXSTRING *retstr);

// On ELF the host services stay undefined in a package and bind to whichever host process
// loads it, so they keep default visibility even where everything else is hidden. A Windows
// package imports them from the host's library, which exports them.
#if defined(_WIN32) && defined(OMBRIX_HOST_LIBRARY)
#define OMBRIX_HOST_SERVICE __declspec(dllexport)
#elif defined(_WIN32)
#define OMBRIX_HOST_SERVICE __declspec(dllimport)
#else
#define OMBRIX_HOST_SERVICE __attribute__((visibility("default")))
#endif

// Real hosts return a 32-bit int or a pointer-wide unsigned; the low 32 bits mean the same
// in both, so that is all a caller takes.
extern "C" {
OMBRIX_HOST_SERVICE std::uint32_t RexxRegisterFunctionDll(const char *name, const char *module,
                                                          const char *entry) noexcept;
OMBRIX_HOST_SERVICE std::uint32_t RexxDeregisterFunction(const char *name) noexcept;
OMBRIX_HOST_SERVICE std::uint32_t RexxVariablePool(SHVBLOCK *request) noexcept;
}
