/* Compiled as C89, C99 and C++11 with -pedantic -Werror by the saa_header tests: the host
 * interface header must be valid in each, and its version the project's. */
#if defined(_WIN32)
/* The classic type names are <windows.h>'s there, as a package for Windows takes them. */
#include <windows.h>
#endif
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

/* A function in the classic SAA form, as a package written for another host declares it:
 * it must build unchanged, and be a RexxFunctionHandler. */
static const unsigned char symbolic_codes[] = {RXSHV_SYSET, RXSHV_SYFET, RXSHV_SYDRO, RXSHV_PRIV,
                                               RXSHV_EXIT};
static const APIRET api_codes[] = {RXAPI_OK,      RXAPI_NOTREG,   RXAPI_NOCANDROP, RXAPI_LOADERR,
                                   RXAPI_NOPROC,  RXAPI_BADENTRY, RXAPI_NOEMEM,    RXAPI_BADTYPE,
                                   RXAPI_NOTINIT, RXAPI_MEMFAIL,  RXFUNC_NOTINIT,  RXFUNC_BADTYPE};
static const LONG call_types[] = {RXCOMMAND, RXSUBROUTINE, RXFUNCTION};

ULONG APIENTRY ClassicFunction(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING retstr);
ULONG APIENTRY ClassicFunction(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ queue,
                               PRXSTRING retstr) {
  SHVBLOCK block;
  PSHVBLOCK request = &block;
  RXSYSEXIT exits[1];
  PRXSYSEXIT exit_list = exits;
  PSZ text = 0;
  PCH characters = 0;
  PUCHAR bytes = 0;
  UCHAR code = symbolic_codes[0];
  SHORT small = 0;
  USHORT unsigned_small = 0;
  ULONG length = 0;
  (void)queue;
  exit_list[0].sysexit_name = text;
  exit_list[0].sysexit_code = RXENDLST + call_types[0];
  if (name == 0 || argc == 0 || !RXVALIDSTRING(argv[0]) || RXNULLSTRING(argv[0]) ||
      RXZEROLENSTRING(argv[0])) {
    return (ULONG)api_codes[1];
  }
  length = RXSTRLEN(argv[0]);
  characters = RXSTRPTR(argv[0]);
  bytes = (PUCHAR)characters;
  small = (SHORT)bytes[0];
  unsigned_small = (USHORT)small;
  request->shvnext = 0;
  MAKERXSTRING(request->shvname, "S.I", 3);
  MAKERXSTRING(request->shvvalue, characters, length);
  request->shvnamelen = 0;
  request->shvvaluelen = length;
  request->shvcode = code;
  if (RexxVariablePool(request) != RXSHV_OK) return (ULONG)unsigned_small;
  RXSTRPTR(*retstr)[0] = '0';
  retstr->strlength = 1;
  return 0;
}

#if !defined(_WIN32)
/* Windows' ULONG is 32 bits wide on 64-bit too, so there the classic form is not the type. */
RexxFunctionHandler *const classic_handlers[] = {ClassicFunction};
#endif
