/* rxsample: a small SAA REXX external function package in C, built against an installed
 * ombrix with the Makefile (pkg-config) or CMakeLists.txt (find_package) beside it, and run
 * by rxsample.rexx. A program registers SampleLoadFuncs, which registers the rest:
 *
 *   call RXFUNCADD 'SampleLoadFuncs', 'rxsample', 'SampleLoadFuncs'
 *   call SampleLoadFuncs
 *   say SampleHello('world')                      -> Hello, world!
 *   say SampleStem('colours', 'red', 'green')     -> 0, and COLOURS.0 = 2, COLOURS.1 = red...
 *   say length(SampleRepeat('ab', 500))           -> 1000
 *   say SampleValue('colours.1')                  -> red
 *   call SampleDropFuncs
 *
 * Only the entry points are exported (rxsample.map). A function that cannot do what it was
 * asked returns 1, which the host reports as an incorrect call; SampleStem reports a
 * variable the host refused to set in its result instead. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ombrix/saa.h>

/* The entry points, in the external function form; the only symbols the module exports. */
RexxFunctionHandler SampleLoadFuncs, SampleDropFuncs, SampleHello, SampleStem, SampleRepeat,
    SampleValue;

#define INCORRECT_CALL 1

/* The longest stem name SampleStem takes; with "." and an index of at most 20 digits and
 * the NUL, a variable name fits in 200 + 22 bytes. */
#define MAX_STEM 200
#define NAME_CAPACITY (MAX_STEM + 22)

/* SampleRepeat's limit, so that a mistaken count cannot ask for all memory. */
#define MAX_RESULT (16UL * 1024 * 1024)

static int has_value(const RXSTRING *argument) {
  return argument->strptr != NULL;
}

/* Where a result of length characters goes: the host's buffer, or memory from
 * RexxAllocateMemory when it is too long for it, which the host frees once it has taken the
 * value. NULL when memory is short. */
static char *result_buffer(PRXSTRING retstr, size_t length) {
  if (length > retstr->strlength) {
    char *memory = (char *)RexxAllocateMemory(length);
    if (memory == NULL) return NULL;
    retstr->strptr = memory;
  }
  retstr->strlength = length;
  return retstr->strptr;
}

static size_t set_result(PRXSTRING retstr, const char *text, size_t length) {
  char *out = result_buffer(retstr, length);
  if (out == NULL) return INCORRECT_CALL;
  memcpy(out, text, length);
  return 0;
}

static size_t set_code_result(PRXSTRING retstr, unsigned int code) {
  char text[12]; /* 4294967295 and its NUL */
  snprintf(text, sizeof text, "%u", code);
  return set_result(retstr, text, strlen(text));
}

/* Writes the upper-cased name, a variable-pool name being exact and in upper case; returns
 * its length, or 0 when it is empty or longer than MAX_STEM. */
static size_t upper_name(char *out, const RXSTRING *name) {
  size_t i;
  if (!has_value(name) || name->strlength == 0 || name->strlength > MAX_STEM) return 0;
  for (i = 0; i < name->strlength; ++i) {
    out[i] = (char)toupper((unsigned char)name->strptr[i]);
  }
  out[i] = '\0';
  return i;
}

/* SampleHello(name): "Hello, name!", for a name that fits the host's buffer with it. */
size_t SampleHello(const char *invoked, size_t argc, PRXSTRING argv, const char *queue,
                   PRXSTRING retstr) {
  char text[RXAUTOBUFLEN];
  int length;
  (void)invoked;
  (void)queue;
  if (argc != 1 || !has_value(&argv[0]) || argv[0].strlength > sizeof text - sizeof "Hello, !") {
    return INCORRECT_CALL;
  }
  length = snprintf(text, sizeof text, "Hello, %.*s!", (int)argv[0].strlength, argv[0].strptr);
  return set_result(retstr, text, (size_t)length);
}

/* Sets one variable; returns the host's flags, 0 or RXSHV_NEWV when it was set. */
static unsigned int set_variable(const char *name, const char *value, size_t length) {
  SHVBLOCK request;
  memset(&request, 0, sizeof request);
  request.shvcode = RXSHV_SET;
  request.shvname.strptr = (char *)name;
  request.shvname.strlength = strlen(name);
  request.shvvalue.strptr = (char *)value;
  request.shvvalue.strlength = length;
  request.shvvaluelen = length;
  return RexxVariablePool(&request);
}

/* SampleStem(stem, value...): sets STEM.1 to STEM.n to the values and STEM.0 to n. Its
 * result is "0", or "SET NAME failed: CODE" for the first variable the host refused, after
 * which it sets no more. */
size_t SampleStem(const char *invoked, size_t argc, PRXSTRING argv, const char *queue,
                  PRXSTRING retstr) {
  char stem[MAX_STEM + 1];
  char name[NAME_CAPACITY];
  char count[21];
  char text[RXAUTOBUFLEN];
  size_t i;
  unsigned int code = RXSHV_OK;
  (void)invoked;
  (void)queue;
  if (argc < 1 || upper_name(stem, &argv[0]) == 0) return INCORRECT_CALL;
  for (i = 1; i < argc && code <= RXSHV_NEWV; ++i) {
    snprintf(name, sizeof name, "%s.%lu", stem, (unsigned long)i);
    code = set_variable(name, has_value(&argv[i]) ? argv[i].strptr : "",
                        has_value(&argv[i]) ? argv[i].strlength : 0);
  }
  if (code <= RXSHV_NEWV) {
    snprintf(name, sizeof name, "%s.0", stem);
    snprintf(count, sizeof count, "%lu", (unsigned long)(argc - 1));
    code = set_variable(name, count, strlen(count));
  }
  if (code <= RXSHV_NEWV) return set_result(retstr, "0", 1);
  snprintf(text, sizeof text, "SET %s failed: %u", name, code);
  return set_result(retstr, text, strlen(text));
}

/* SampleRepeat(text, count): text repeated count times, a result that may well be longer
 * than the host's buffer. */
size_t SampleRepeat(const char *invoked, size_t argc, PRXSTRING argv, const char *queue,
                    PRXSTRING retstr) {
  char *end = NULL;
  unsigned long times;
  size_t length;
  size_t i;
  char *out;
  (void)invoked;
  (void)queue;
  if (argc != 2 || !has_value(&argv[0]) || !has_value(&argv[1])) return INCORRECT_CALL;
  times = strtoul(argv[1].strptr, &end, 10);
  if (argv[1].strlength == 0 || end != argv[1].strptr + argv[1].strlength ||
      !isdigit((unsigned char)argv[1].strptr[0])) {
    return INCORRECT_CALL;
  }
  if (argv[0].strlength != 0 && times > MAX_RESULT / argv[0].strlength) return INCORRECT_CALL;
  length = argv[0].strlength * times;
  out = result_buffer(retstr, length);
  if (out == NULL) return INCORRECT_CALL;
  for (i = 0; i < times; ++i) {
    memcpy(out + i * argv[0].strlength, argv[0].strptr, argv[0].strlength);
  }
  return 0;
}

/* SampleValue(name): the variable's value, fetched without a buffer of our own. The host
 * allocates one with RexxAllocateMemory, which becomes the result as it is: the host frees
 * it with the rest. */
size_t SampleValue(const char *invoked, size_t argc, PRXSTRING argv, const char *queue,
                   PRXSTRING retstr) {
  char name[MAX_STEM + 1];
  SHVBLOCK request;
  unsigned int code;
  (void)invoked;
  (void)queue;
  if (argc != 1 || upper_name(name, &argv[0]) == 0) return INCORRECT_CALL;
  memset(&request, 0, sizeof request);
  request.shvcode = RXSHV_FETCH;
  request.shvname.strptr = name;
  request.shvname.strlength = strlen(name);
  code = RexxVariablePool(&request);
  if (code > RXSHV_NEWV) {
    RexxFreeMemory(request.shvvalue.strptr);
    return INCORRECT_CALL;
  }
  *retstr = request.shvvalue;
  return 0;
}

/* The functions SampleLoadFuncs registers, by the names the host calls them by; their
 * entry points in rxsample.map bear the same names. */
static const char *const functions[] = {"SampleHello", "SampleStem",      "SampleRepeat",
                                        "SampleValue", "SampleDropFuncs", NULL /* sentinel */};

/* SampleLoadFuncs(): registers the other functions; its result is "0", or the code of the
 * last registration that failed. */
size_t SampleLoadFuncs(const char *invoked, size_t argc, PRXSTRING argv, const char *queue,
                       PRXSTRING retstr) {
  unsigned int failed = RXFUNC_OK;
  size_t i;
  (void)invoked;
  (void)argc;
  (void)argv;
  (void)queue;
  for (i = 0; functions[i] != NULL; ++i) {
    const unsigned int code = RexxRegisterFunctionDll(functions[i], "rxsample", functions[i]);
    if (code != RXFUNC_OK) failed = code;
  }
  return set_code_result(retstr, failed);
}

/* SampleDropFuncs(): removes those registrations again; "0", or the last failure's code. */
size_t SampleDropFuncs(const char *invoked, size_t argc, PRXSTRING argv, const char *queue,
                       PRXSTRING retstr) {
  unsigned int failed = RXFUNC_OK;
  size_t i;
  (void)invoked;
  (void)argc;
  (void)argv;
  (void)queue;
  for (i = 0; functions[i] != NULL; ++i) {
    const unsigned int code = RexxDeregisterFunction(functions[i]);
    if (code != RXFUNC_OK) failed = code;
  }
  return set_code_result(retstr, failed);
}
