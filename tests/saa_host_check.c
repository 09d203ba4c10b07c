/* A host's own definitions of the services, compiled for Windows by the saa_header tests:
 * with OMBRIX_BUILDING_HOST they are exported, without it they clash with the dllimport
 * declarations a package sees. */
#include <ombrix/saa.h>

unsigned int RexxRegisterFunctionDll(const char *name, const char *module,
                                     const char *entry) OMBRIX_NOTHROW {
  return name == 0 || module == 0 || entry == 0 ? RXFUNC_NOTREG : RXFUNC_OK;
}

unsigned int RexxDeregisterFunction(const char *name) OMBRIX_NOTHROW {
  return name == 0 ? RXFUNC_NOTREG : RXFUNC_OK;
}

unsigned int RexxVariablePool(PSHVBLOCK request) OMBRIX_NOTHROW {
  return request == 0 ? RXSHV_NOAVL : RXSHV_BADF;
}

static char arena[64];

void *RexxAllocateMemory(size_t size) OMBRIX_NOTHROW {
  return size <= sizeof arena ? arena : 0;
}

unsigned int RexxFreeMemory(void *memory) OMBRIX_NOTHROW {
  (void)memory;
  return 0;
}
