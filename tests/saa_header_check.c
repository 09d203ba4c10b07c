/* Compiled as C89, C99 and C++11 with -pedantic -Werror by the saa_header tests: the host
 * interface header must be valid in each, and its version the project's. */
#include <ombrix/saa.h>

#if OMBRIX_SAA_VERSION_MAJOR != EXPECTED_MAJOR || OMBRIX_SAA_VERSION_MINOR != EXPECTED_MINOR
#error "the header's version is not the project's"
#endif
#if OMBRIX_SAA_VERSION != EXPECTED_MAJOR * 100 + EXPECTED_MINOR
#error "OMBRIX_SAA_VERSION does not follow its parts"
#endif

static const unsigned char request_codes[] = {RXSHV_SET, RXSHV_FETCH, RXSHV_DROPV, RXSHV_NEXTV};
static const unsigned char result_flags[] = {RXSHV_OK,   RXSHV_NEWV,  RXSHV_LVAR, RXSHV_TRUNC,
                                             RXSHV_BADN, RXSHV_MEMFL, RXSHV_BADF, RXSHV_NOAVL};
static const unsigned int registration_codes[] = {
    RXFUNC_OK, RXFUNC_DEFINED, RXFUNC_NOMEM, RXFUNC_NOTREG, RXFUNC_MODNOTFND, RXFUNC_ENTNOTFND};

/* A function in the external function form, which sets one variable and may return a long
 * result. */
static size_t sample(const char *name, size_t argc, PRXSTRING argv, const char *queuename,
                     PRXSTRING retstr) {
  SHVBLOCK request;
  char text[RXAUTOBUFLEN];
  unsigned int code;
  (void)name;
  (void)queuename;
  request.shvnext = 0;
  request.shvname.strptr = text;
  request.shvname.strlength = 1;
  request.shvvalue = argc > 0 ? argv[0] : request.shvname;
  request.shvnamelen = sizeof text;
  request.shvvaluelen = request.shvvalue.strlength;
  request.shvcode = request_codes[0];
  request.shvret = result_flags[0];
  text[0] = 'X';
  code = RexxVariablePool(&request);
  if (code > RXSHV_NEWV || request.shvret == RXSHV_BADN) {
    retstr->strptr = (char *)RexxAllocateMemory(2 * RXAUTOBUFLEN);
  }
  retstr->strlength = registration_codes[0];
  return RexxFreeMemory(0);
}

RexxFunctionHandler *const handlers[] = {sample};

unsigned int use(void);
unsigned int use(void) {
  return RexxRegisterFunctionDll("Sample", "sample", "Sample") + RexxDeregisterFunction("Sample");
}
