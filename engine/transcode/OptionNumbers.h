// Number conversions of option values, with the conversion errors users of
// the option text know: "'abc' is not a valid integer value". The decimal
// separator is "." whatever the locale.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// Optional leading blanks and sign, then decimal digits, or hexadecimal after
// "$", "x" or "0x". Anything else, or a value outside the type, raises EConvertError.
int32_t StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);
// Blanks around, optional sign, digits with "." and an exponent. Raises
// EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const std::string& text);

// The C run-time's strtol (base 0) and strtod on "." whatever the locale;
// End receives the index of the first unread character.
long StrToLongC(const std::string& text, size_t start, size_t& end);
double StrToDoubleC(const std::string& text, size_t start, size_t& end);

// The Boolean rule of options: True unless the value is exactly "0".
inline bool OptionBool(const std::string& value) { return value != "0"; }

}  // namespace tessaro
