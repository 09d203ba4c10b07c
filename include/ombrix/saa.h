/* The SAA REXX host interface: the types, codes and services through which a host
 * interpreter and its external function packages meet. Valid C89, C99 and C++; a package
 * includes it as <ombrix/saa.h> and calls the services, a host defines them.
 *
 * Widths follow the pointer size, as the 64-bit SAA hosts on Linux declare them: the counts
 * are size_t, pointer-wide on LP64 and on 64-bit Windows alike; a 32-bit build gets the
 * classic 32-bit layout with the same field order. */
#ifndef OMBRIX_SAA_H
#define OMBRIX_SAA_H

#include <stddef.h>

/* This interface's version, that of the libombrix release it came with. 1.0 has the three
 * SAA services and RexxAllocateMemory / RexxFreeMemory. */
#define OMBRIX_SAA_VERSION_MAJOR 1
#define OMBRIX_SAA_VERSION_MINOR 0
#define OMBRIX_SAA_VERSION (OMBRIX_SAA_VERSION_MAJOR * 100 + OMBRIX_SAA_VERSION_MINOR)

/* On ELF the host services stay undefined in a package and bind to whichever host process
 * loads it, so they keep default visibility even where everything else is hidden. On
 * Windows a package imports them from the host's library; the host's own build defines
 * OMBRIX_BUILDING_HOST to export them instead, or defines OMBRIX_HOST_SERVICE itself. */
#ifndef OMBRIX_HOST_SERVICE
#if defined(_WIN32)
#if defined(OMBRIX_BUILDING_HOST)
#define OMBRIX_HOST_SERVICE __declspec(dllexport)
#else
#define OMBRIX_HOST_SERVICE __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define OMBRIX_HOST_SERVICE __attribute__((visibility("default")))
#else
#define OMBRIX_HOST_SERVICE
#endif
#endif

/* C++ callers learn that the services never throw, so a C++ host's definitions carry
 * OMBRIX_NOTHROW too; C sees nothing. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define OMBRIX_NOTHROW noexcept
#elif defined(__cplusplus)
#define OMBRIX_NOTHROW throw()
#else
#define OMBRIX_NOTHROW
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The classic SAA names that packages written for other hosts use. A count is size_t wide
 * as in every structure here, so that a function declared in the classic form
 *   ULONG APIENTRY Fn(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING retstr)
 * has the very type of RexxFunctionHandler below: ULONG is 64 bits on LP64, 32 on a 32-bit
 * build. On Windows, <windows.h> owns ULONG, LONG, SHORT, USHORT, UCHAR, PSZ, PCH, PUCHAR
 * and APIENTRY with its own widths; a package for Windows includes it for them. */
#if !defined(_WIN32)
#ifndef APIENTRY
#define APIENTRY
#endif
typedef size_t ULONG;
typedef long LONG;
typedef short SHORT;
typedef unsigned short USHORT;
typedef unsigned char UCHAR;
typedef char *PSZ;
typedef char *PCH;
typedef unsigned char *PUCHAR;
typedef ULONG APIRET;
#else
typedef unsigned long APIRET;
#endif
typedef const char *PCSZ;

typedef struct RXSTRING {
  size_t strlength;
  char *strptr;
} RXSTRING;
typedef RXSTRING *PRXSTRING;

/* Setting and testing an RXSTRING: a null string has no pointer; a zero-length one has a
 * pointer and no characters; a valid one has both. */
#if defined(__cplusplus)
#define MAKERXSTRING(r, p, l) \
  ((r).strptr = const_cast<char *>(static_cast<const char *>(p)), (r).strlength = (l))
#else
#define MAKERXSTRING(r, p, l) ((r).strptr = (char *)(p), (r).strlength = (size_t)(l))
#endif
#define RXNULLSTRING(r) ((r).strptr == 0)
#define RXZEROLENSTRING(r) ((r).strptr != 0 && (r).strlength == 0)
#define RXVALIDSTRING(r) ((r).strptr != 0 && (r).strlength != 0)
#define RXSTRLEN(r) (RXNULLSTRING(r) ? (size_t)0 : (r).strlength)
#define RXSTRPTR(r) ((r).strptr)

typedef struct SHVBLOCK {
  struct SHVBLOCK *shvnext;
  RXSTRING shvname;
  RXSTRING shvvalue;
  size_t shvnamelen;  /* capacity of shvname's buffer, for NEXTV */
  size_t shvvaluelen; /* capacity of shvvalue's buffer, for FETCH and NEXTV */
  unsigned char shvcode;
  unsigned char shvret;
} SHVBLOCK;
typedef SHVBLOCK *PSHVBLOCK;

/* Variable pool request codes. SET, FETCH and DROPV name a variable directly: a stem in
 * capitals and any tail, taken as it is. SYSET, SYFET and SYDRO name it by a symbol, in any
 * case, whose tail is substituted as in a program. NEXTV lists the variables one at a
 * time; PRIV fetches the host's own information (VERSION, SOURCE, PARM, PARM.n, QUENAME);
 * EXIT sets the value an exit handler returns. */
#define RXSHV_SET 0
#define RXSHV_FETCH 1
#define RXSHV_DROPV 2
#define RXSHV_SYSET 3
#define RXSHV_SYFET 4
#define RXSHV_SYDRO 5
#define RXSHV_NEXTV 6
#define RXSHV_PRIV 7
#define RXSHV_EXIT 8

/* Variable pool result flags, OR-ed together over a request chain. */
#define RXSHV_OK 0
#define RXSHV_NEWV 1
#define RXSHV_LVAR 2
#define RXSHV_TRUNC 4
#define RXSHV_BADN 8
#define RXSHV_MEMFL 16
#define RXSHV_BADF 128
#define RXSHV_NOAVL 144

/* Function registration codes. */
#define RXFUNC_OK 0
#define RXFUNC_DEFINED 10
#define RXFUNC_NOMEM 20
#define RXFUNC_NOTREG 30
#define RXFUNC_MODNOTFND 40
#define RXFUNC_ENTNOTFND 50
#define RXFUNC_NOTINIT 60
#define RXFUNC_BADTYPE 70

/* The general codes of the host services: registration of handlers and the like. */
#define RXAPI_OK 0
#define RXAPI_NOTREG 30
#define RXAPI_NOCANDROP 40
#define RXAPI_LOADERR 50
#define RXAPI_NOPROC 127
#define RXAPI_BADENTRY 1001
#define RXAPI_NOEMEM 1002
#define RXAPI_BADTYPE 1003
#define RXAPI_NOTINIT 1004
#define RXAPI_MEMFAIL 1002

/* How a program or routine was invoked: as a command, a subroutine (CALL) or a function. */
#define RXCOMMAND 0
#define RXSUBROUTINE 1
#define RXFUNCTION 2

/* An exit handler's registration for a program: its name and the exit it handles, a list
 * ended by the code RXENDLST. */
typedef struct RXSYSEXIT {
  char *sysexit_name;
  long sysexit_code;
} RXSYSEXIT;
typedef RXSYSEXIT *PRXSYSEXIT;
#define RXENDLST 0

/* Size of the result buffer a host hands to every external function call. */
#define RXAUTOBUFLEN 256

/* The external function form: invoked name, argument count and array, queue name, result.
 * A return of 0 means a valid call. The result's strptr points to a buffer of the host's
 * whose size is in strlength; a longer result goes in memory from RexxAllocateMemory,
 * which the host frees with RexxFreeMemory once it has taken the value. */
typedef size_t RexxFunctionHandler(const char *name, size_t argc, PRXSTRING argv,
                                   const char *queuename, PRXSTRING retstr);

/* The codes are 32 bits wide. Real hosts return a 32-bit int or a pointer-wide unsigned; the
 * low 32 bits mean the same in both, so that is all a caller takes. */
OMBRIX_HOST_SERVICE unsigned int RexxRegisterFunctionDll(const char *name, const char *module,
                                                         const char *entry) OMBRIX_NOTHROW;
OMBRIX_HOST_SERVICE unsigned int RexxDeregisterFunction(const char *name) OMBRIX_NOTHROW;
OMBRIX_HOST_SERVICE unsigned int RexxVariablePool(PSHVBLOCK request) OMBRIX_NOTHROW;

/* Memory that passes between a package and the host: a long result, and the value (or, for
 * NEXTV, the name) buffer the host allocates when a FETCH or NEXTV comes with a null
 * strptr, which the package then owns. RexxAllocateMemory returns null when memory is
 * short; RexxFreeMemory takes null too and returns 0. */
OMBRIX_HOST_SERVICE void *RexxAllocateMemory(size_t size) OMBRIX_NOTHROW;
OMBRIX_HOST_SERVICE unsigned int RexxFreeMemory(void *memory) OMBRIX_NOTHROW;

/* Running a program: RexxStart, the system exits it calls, and functions of the program
 * that embeds the host. libombrix is a host for Linux: on Windows these are left to the
 * host's own header. */
#if !defined(_WIN32)

/* The system exits: their codes in RXSYSEXIT, and their subfunctions. libombrix calls RXSIO
 * (SAY, trace and error lines, and PULL's input when the queue is empty), RXINI and RXTER;
 * a list that names another exit is refused by RexxStart with RXAPI_BADTYPE. */
#define RXFNC 2
#define RXCMD 3
#define RXMSQ 4
#define RXSIO 5
#define RXHLT 7
#define RXTRC 8
#define RXINI 9
#define RXTER 10
#define RXSIOSAY 1
#define RXSIOTRC 2
#define RXSIOTRD 3
#define RXSIODTR 4
#define RXINIEXT 1
#define RXTEREXT 1

/* What an exit handler answers: it did the work, it leaves it to the host, or the program is
 * to stop with Error 48.1. */
#define RXEXIT_HANDLED 0
#define RXEXIT_NOT_HANDLED 1
#define RXEXIT_RAISE_ERROR (-1)

/* The codes of exit registration. */
#define RXEXIT_OK 0
#define RXEXIT_DUP 10
#define RXEXIT_NOTREG 30
#define RXEXIT_NOEMEM 1002

/* RXSIOSAY and RXSIOTRC give the line to write; RXSIOTRD and RXSIODTR take the line read,
 * in memory from RexxAllocateMemory, which the host frees. */
typedef struct RXSIOSAY_PARM {
  RXSTRING rxsio_string;
} RXSIOSAY_PARM;
typedef RXSIOSAY_PARM RXSIOTRC_PARM;
typedef struct RXSIOTRD_PARM {
  RXSTRING rxsiotrd_retc;
} RXSIOTRD_PARM;
typedef struct RXSIODTR_PARM {
  RXSTRING rxsiodtr_retc;
} RXSIODTR_PARM;
typedef PUCHAR PEXIT;

/* An exit handler: the exit's code, its subfunction, and its parameter block. */
typedef LONG RexxExitHandler(LONG exit_number, LONG subfunction, PEXIT parameters);

/* An exit handler of the embedding program, by name; its user area is kept for it.
 * RexxDeregisterExit takes the module name of a registration from a library, which
 * libombrix does not make: give NULL. */
OMBRIX_HOST_SERVICE APIRET RexxRegisterExitExe(PCSZ name, RexxExitHandler *handler,
                                               PUCHAR user_area) OMBRIX_NOTHROW;
OMBRIX_HOST_SERVICE APIRET RexxDeregisterExit(PCSZ name, PCSZ module) OMBRIX_NOTHROW;

/* A function of the embedding program itself, which REXX programs then call by name; the
 * codes are RexxRegisterFunctionDll's. */
OMBRIX_HOST_SERVICE APIRET RexxRegisterFunctionExe(PCSZ name,
                                                   RexxFunctionHandler *handler) OMBRIX_NOTHROW;

/* Runs a program: its arguments (a null strptr is an omitted one), the program's name, the
 * program itself in instore[0] when instore is given (instore[1], a tokenised image, is
 * left empty), else the file of that name; the environment commands go to first (NULL:
 * SYSTEM); RXCOMMAND, RXSUBROUTINE or RXFUNCTION; the exits (NULL, or a list ended by an
 * entry of code RXENDLST). Answers 0 when the program ran, -N when Error N stopped it,
 * RXAPI_BADTYPE for an exit it does not call or that is not registered, RXAPI_NOEMEM when
 * memory ran short. return_code gets the value the program returned when that is a whole
 * number that fits, else 0; result gets the value (into its own buffer when it is large
 * enough, else in memory from RexxAllocateMemory, which the caller frees), or strptr NULL
 * when the program returned none. */
OMBRIX_HOST_SERVICE LONG RexxStart(LONG argc, PRXSTRING argv, PCSZ name, PRXSTRING instore,
                                   PCSZ environment, LONG call_type, PRXSYSEXIT exits,
                                   SHORT *return_code, PRXSTRING result) OMBRIX_NOTHROW;
#endif

/* Layout checks, which a compiler refuses as an array of negative size. */
typedef char ombrix_check_code_width[sizeof(unsigned int) == 4 ? 1 : -1];
typedef char ombrix_check_count_width[sizeof(size_t) == sizeof(void *) ? 1 : -1];
#if !defined(_WIN32)
typedef char ombrix_check_classic_count[sizeof(ULONG) == sizeof(size_t) ? 1 : -1];
#endif
typedef char ombrix_check_rxstring[sizeof(RXSTRING) == 2 * sizeof(void *) &&
                                           offsetof(RXSTRING, strptr) == sizeof(void *)
                                       ? 1
                                       : -1];
typedef char ombrix_check_shvblock[offsetof(SHVBLOCK, shvnext) == 0 &&
                                           offsetof(SHVBLOCK, shvname) == sizeof(void *) &&
                                           offsetof(SHVBLOCK, shvvalue) == 3 * sizeof(void *) &&
                                           offsetof(SHVBLOCK, shvnamelen) == 5 * sizeof(void *) &&
                                           offsetof(SHVBLOCK, shvvaluelen) == 6 * sizeof(void *) &&
                                           offsetof(SHVBLOCK, shvcode) == 7 * sizeof(void *) &&
                                           offsetof(SHVBLOCK, shvret) == 7 * sizeof(void *) + 1 &&
                                           sizeof(SHVBLOCK) == 8 * sizeof(void *)
                                       ? 1
                                       : -1];

/* The figures a host's own declarations have, given the checks above: the classic 32-bit
 * layout, or the 64-bit one of LP64 Linux and 64-bit Windows. */
typedef char ombrix_check_shvblock_size[(sizeof(void *) == 4 && sizeof(SHVBLOCK) == 32) ||
                                                (sizeof(void *) == 8 && sizeof(SHVBLOCK) == 64)
                                            ? 1
                                            : -1];

#ifdef __cplusplus
}
#endif

#endif /* OMBRIX_SAA_H */
