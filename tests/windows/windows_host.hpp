// What OMBRIX.dll, the Windows test host, offers beyond the three SAA services: a call of a
// registered function as a REXX program makes it, through the module and entry point that
// the registration names.
#pragma once

#include <cstdint>

#include <ombrix/saa.h>

extern "C" {
// Loads the module registered for name (MODULE.dll) and calls its entry point with the
// arguments and a result buffer of RXAUTOBUFLEN bytes at result. Returns RXFUNC_OK after
// the call, RXFUNC_NOTREG, RXFUNC_MODNOTFND or RXFUNC_ENTNOTFND when there is none to make;
// the function's own return code is put in return_code.
OMBRIX_HOST_SERVICE std::uint32_t OmbrixCallFunction(const char *name, std::size_t argc,
                                                     RXSTRING *argv, RXSTRING *result,
                                                     std::size_t *return_code) noexcept;
}
