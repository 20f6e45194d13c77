/*
 * Converts option text to numbers. StrToInt and StrToInt64 share one hand-written parser bounded
 * by the target type's range, so neither depends on the process locale. StrToFloat screens the
 * characters first and then calls strtod_l. StrToLongC and StrToDoubleC wrap strtol_l and strtod_l
 * for scanning inside a longer string. All C-library calls use one lazily created "C" numeric
 * locale.
 */
#include "engine/transcode/OptionNumbers.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro {
namespace {

// Accepts the whole text or nothing, and on false leaves result untouched. lo and hi bound the
// value, so one routine serves both widths.
bool ParseInteger(const std::string& text, int64_t lo, int64_t hi, int64_t& result)
{
    size_t i = 0;
    // Only spaces are skipped, not tabs, and trailing blanks are rejected by the digit loop.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, a lone sign or a lone prefix such as "0x" has no digits and fails.
    if (i >= text.size())
        return false;
    // Magnitude kept in unsigned 64 bits, so the most negative value still fits.
    uint64_t magnitude = 0;
    // Largest allowed magnitude. For int32 with a minus sign, -(lo + 1) + 1 = 2147483648, computed
    // so that negating lo never overflows; otherwise it is hi, 2147483647.
    const uint64_t limit = negative ? static_cast<uint64_t>(-(lo + 1)) + 1 : static_cast<uint64_t>(hi);
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Rejects before multiplying. With limit 2147483647 and magnitude 214748364, digit 8 gives
        // 2147483639 / 10 = 214748363, below magnitude, so "2147483648" fails; digit 7 gives
        // 214748364, so "2147483647" passes.
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    // Negating in unsigned arithmetic wraps to the two's-complement pattern, so a magnitude of
    // 2^63 becomes INT64_MIN.
    result = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// strtol and strtod in the "C" numeric locale, whatever the process uses.
locale_t CLocale()
{
    static locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return locale;
}

}  // namespace

int32_t StrToInt(const std::string& text)
{
    int64_t value;
    if (!ParseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
        throw EConvertError(Format("'%s' is not a valid integer value", text));
    return static_cast<int32_t>(value);
}

int64_t StrToInt64(const std::string& text)
{
    int64_t value;
    if (!ParseInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value))
        throw EConvertError(Format("'%s' is not a valid integer value", text));
    return value;
}

double StrToFloat(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    std::string body = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    bool ok = !body.empty();
    // Only sign, digits, "." and an exponent: no hexadecimal floats, "inf" or "nan".
    for (char c : body)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            ok = false;
    double value = 0;
    if (ok) {
        char* end = nullptr;
        errno = 0;
        value = strtod_l(body.c_str(), &end, CLocale());
        // The conversion must reach the end of body, and ERANGE rejects values strtod reports out
        // of range.
        ok = end == body.c_str() + body.size() && errno != ERANGE;
    }
    if (!ok)
        throw EConvertError(Format("'%s' is not a valid floating point value", text));
    return value;
}

long StrToLongC(const std::string& text, size_t start, size_t& end)
{
    if (start >= text.size()) {
        end = text.size();
        return 0;
    }
    const char* begin = text.c_str() + start;
    char* stop = nullptr;
    long value = strtol_l(begin, &stop, 0, CLocale());
    end = start + static_cast<size_t>(stop - begin);
    return value;
}

double StrToDoubleC(const std::string& text, size_t start, size_t& end)
{
    if (start >= text.size()) {
        end = text.size();
        return 0;
    }
    const char* begin = text.c_str() + start;
    char* stop = nullptr;
    double value = strtod_l(begin, &stop, CLocale());
    end = start + static_cast<size_t>(stop - begin);
    return value;
}

}  // namespace tessaro
