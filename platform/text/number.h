#pragma once
// The run time's conversions of texts to numbers, which never fail: a text that is not a number
// counts as 0. "12abc" is 12, "  -7" is -7, "abc" is 0.
#include <QStringView>
#include <cstdint>

namespace platform {

// Leading blanks, an optional sign, then the leading decimal digits; saturates at the int range.
int text_to_int(QStringView text);
// Like text_to_int for 64-bit values.
std::int64_t text_to_int64(QStringView text);
// Leading blanks, an optional sign, then the leading decimal number ("1.5e3x" is 1500).
double text_to_real(QStringView text);

}  // namespace platform
