// The 23-character form in which the parameter file holds a real: sign, 15 significant digits
// in scientific notation and a four-digit decimal exponent, such as " 2.50000000000000E+0000".
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kRealFormChars = 23;

// The value is first taken exactly to 18 significant digits (ties to even) and those digits
// are then cut to 15 with the 16th digit rounding up from 5; the two steps are kept apart on
// purpose, as files already written depend on them. Values below the normal range are written
// as zero. A value that is not finite is written as "INF" or "NAN" behind its sign, padded
// with blanks; it does not read back as a number.
std::string real_form(long double value);
