// The clock that DATE and TIME read: local time as the standard's Config_Time gives it
// (its #Time plus #Adjust), and the local offset from UTC, its #Adjust alone.
#pragma once

#include <cstdint>

#include "builtins.hpp"

namespace ombrix::rexx {

// The local date and time now, in microseconds since 0001-01-01 00:00:00; never smaller than
// a value it returned before in this process. Throws RexxError 48.1 when the system clock
// cannot be read.
TimeStamp read_clock();

// Local time minus UTC now, in microseconds, as TIME('O') gives it.
std::int64_t clock_adjustment();

}  // namespace ombrix::rexx
