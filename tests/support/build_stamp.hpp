// The build stamp a package's build line ends in, "May  5 2024 15:11:57": the month's
// abbreviation, the day padded with a space, the year; hours, minutes and seconds.
#pragma once

#include <string>

namespace qalpik_test {

inline const std::string build_stamp_pattern =
    "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) [0-9]{4} "
    "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]";

}  // namespace qalpik_test
