#pragma once

// Reading a service reply as a number, the way the blacklist commands judge their replies.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorpa {

// The GBK text with full-width ASCII forms (A3 A1..A3 FE) and the ideographic space (A1 A1)
// replaced by their ASCII forms; other characters are kept. Ends at the first NUL.
std::string foldFullWidthAscii(std::string_view gbk);

// The decimal number at the start of `text`: leading white space, an optional sign, digits with
// an optional fraction, an optional exponent; reading stops at the first byte that does not
// fit. 0 when the text does not begin with a number. No hexadecimal, "inf" or "nan"; the
// process locale plays no part. Out-of-range values give +-HUGE_VAL or a signed zero.
double readLeadingDecimal(std::string_view text);

// Truncation toward zero, saturating at the int32 limits; NaN gives 0.
std::int32_t truncateToInt32(double value);

// The reply read as a number: full-width forms folded, the leading decimal read, truncated.
// "3abc" gives 3, "-0.5" and "not_login" give 0, "1e30" gives INT32_MAX.
std::int32_t readReplyNumber(std::string_view reply);

}  // namespace vorpa
