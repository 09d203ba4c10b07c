// The SAA REXX host interface for the packages' C++ sources: the C header that package
// authors and hosts include, so every build of the packages compiles it too.
#pragma once

#include <ombrix/saa.h>
