/*
 * Formats microsecond times as clock texts and parses a typed "h:m:s" text back. The text is split
 * at colons like a delimited list and each part is read as a float. Each part is scaled to
 * microseconds, rounded, and summed with overflow checks. Any failure yields -1.
 */
#include "rules/texts/TimeTexts.h"

#include <cmath>
#include <vector>

#include "platform/core/Format.h"
#include "platform/core/IniFile.h"

namespace tessaro {
namespace {

constexpr int64_t kSecond_us = 1000000;

// Bytes 1 to 32 are blanks; NUL is not, and neither is a byte above 127 where char is signed.
bool IsSeparatorBlank(char c) { return c >= 1 && c <= ' '; }

// Splits like a delimited string list: at Delimiter, blanks and control
// characters separate and are otherwise skipped, a quoted part loses its quotes.
std::vector<std::string> SplitDelimited(const std::string& text, char delimiter)
{
    std::vector<std::string> parts;
    size_t i = 0, n = text.size();
    auto skipBlanks = [&] {
        while (i < n && IsSeparatorBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string part;
        // Inside quotes a doubled quote gives one quote, and a missing closing quote takes the
        // rest of the text.
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        part += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += text[i++];
            }
        } else {
            size_t start = i;
            // An unquoted part also ends at a blank, so "1 2:3:4" splits into four parts and is
            // rejected.
            while (i < n && !IsSeparatorBlank(text[i]) && text[i] != delimiter)
                ++i;
            part = text.substr(start, i - start);
        }
        parts.push_back(part);
        skipBlanks();
        // A trailing delimiter adds an empty part: "1:2:" gives "1", "2" and "".
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n)
                parts.emplace_back();
            do
                ++i;
            while (i < n && IsSeparatorBlank(text[i]));
        }
    }
    return parts;
}

// One term of the sum, rounded half to even; false when it does not fit.
bool RoundedTerm(double value, double scale, int64_t& term)
{
    // nearbyint uses the current rounding mode, to nearest with ties to even by default.
    double scaled = std::nearbyint(value * scale);
    // 9.2e18 lies just under the int64 maximum, so the cast below stays defined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return false;
    term = static_cast<int64_t>(scaled);
    return true;
}

}  // namespace

std::string FormatTimeMs(int64_t t)
{
    int64_t hours = t / kSecond_us / 60 / 60;
    int64_t minutes = (t / kSecond_us / 60) % 60;
    int64_t seconds = (t / kSecond_us) % 60;
    // 3,723,456,789 µs gives 01:02:03.456.
    int64_t milliseconds = (t % kSecond_us) * 1000 / kSecond_us;
    return Format("%.2d:%.2d:%.2d.%.3d", hours, minutes, seconds, milliseconds);
}

std::string FormatClock(int64_t t)
{
    int64_t hours = t / kSecond_us / 60 / 60;
    int64_t minutes = (t / kSecond_us / 60) % 60;
    int64_t seconds = (t / kSecond_us) % 60;
    return Format("%.2d:%.2d:%.2d", hours, minutes, seconds);
}

int64_t ParseTimeMs(const std::string& text)
{
    std::vector<std::string> parts = SplitDelimited(text, ':');
    if (parts.size() != 3)
        return -1;
    double values[3];
    for (int i = 0; i < 3; ++i) {
        // A part that reads as exactly -1 counts as a failure, because -1 also marks an unreadable
        // part.
        if (!IniTextToFloat(parts[i], values[i]))
            values[i] = -1;
        if (values[i] == -1)
            return -1;
    }
    int64_t h, m, s;
    // "1:30:0.5" gives 3,600,000,000 + 1,800,000,000 + 500,000 = 5,400,500,000; other negative
    // parts pass, so "0:0:-2" gives -2,000,000.
    if (!RoundedTerm(values[0], 60.0 * 60 * kSecond_us, h) ||
        !RoundedTerm(values[1], 60.0 * kSecond_us, m) || !RoundedTerm(values[2], kSecond_us, s))
        return -1;
    // A sum beyond 64 bits is not a time either.
    int64_t sum;
    // __builtin_add_overflow is a GCC/Clang builtin that reports a wrapped sum instead of
    // producing it.
    if (__builtin_add_overflow(h, m, &sum) || __builtin_add_overflow(sum, s, &sum))
        return -1;
    return sum;
}

}  // namespace tessaro
