/*
 * Decodes TDateTime values into calendar fields, formats them by the codes of a format string, and
 * converts Unix seconds to local TDateTime by the zone's standard bias. FormatDateTimeStr decodes
 * the value once, then walks the format: RunLength measures each code, StartsWithNoCase finds
 * am/pm, and quoted text is copied as it is. TimeZoneBiasDays runs tzset and reads the timezone
 * global under a function-local mutex.
 */
#include "engine/core/DateTimeUtils.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <mutex>


namespace tessaro {
namespace {

struct DateTimeParts {
    int year, month, day, weekDay;  // weekDay 0 = Sunday
    int hour, minute, second, millisecond;
};

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    // The offset shifts the count so that each computed year starts in March, which puts any leap
    // day at the end of the year. 146097 is the number of days in 400 Gregorian years, and the era
    // uses floor division so that days before the origin fall into the earlier era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

DateTimeParts Decode(TDateTime dateTime)
{
    // Rounded to the millisecond first, so 0.99999999 of a day is the next midnight.
    int64_t totalMs = static_cast<int64_t>(std::llround(dateTime * 86400000.0));
    int64_t days = totalMs / 86400000;
    int64_t msOfDay = totalMs % 86400000;
    // C++ division truncates toward zero, so a negative remainder is moved back by a day: -0.25
    // gives -21600000 ms, which becomes day -1 at 18:00.
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    DateTimeParts p{};
    CivilFromDays(days - static_cast<int64_t>(UnixDateDelta), p.year, p.month, p.day);
    // 1899-12-30 was a Saturday.
    p.weekDay = static_cast<int>(((days + 6) % 7 + 7) % 7);
    p.hour = static_cast<int>(msOfDay / 3600000);
    p.minute = static_cast<int>(msOfDay / 60000 % 60);
    p.second = static_cast<int>(msOfDay / 1000 % 60);
    p.millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string Padded(int value, int width)
{
    std::string text = std::to_string(value);
    // A value that is already Width digits long, or longer, is returned unchanged.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

// Counts the characters from Pos that equal text[Pos] when case is ignored, which is at least 1;
// Pos must lie inside Text.
size_t RunLength(std::string_view text, size_t pos)
{
    size_t n = 1;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
    while (pos + n < text.size() && std::tolower(static_cast<unsigned char>(text[pos + n])) == c)
        ++n;
    return n;
}

bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view word)
{
    // Word must be lowercase, since only the text side is folded, and Pos must not exceed the
    // text's size.
    if (text.size() - pos < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i])
            return false;
    return true;
}

}  // namespace

double TimeZoneBiasDays()
{
    // tzset and the timezone global are shared process state.
    static std::mutex tzMutex;
    std::lock_guard lock(tzMutex);
    ::tzset();
    // timezone: seconds west of UTC in standard time, i.e. the bias in seconds.
    return -static_cast<double>(::timezone) / 86400.0;
}

TDateTime UnixToDateTime(int64_t seconds)
{
    // At UTC+1, seconds 0 gives 25569 + 1/24, one hour after midnight of the Unix origin's
    // TDateTime.
    return TimeZoneBiasDays() + static_cast<double>(seconds) / 86400.0 + UnixDateDelta;
}

std::string FormatDateTimeStr(std::string_view format, TDateTime dateTime)
{
    const DateTimeParts p = Decode(dateTime);
    bool twelveHour = false;
    // An am/pm anywhere in the format switches every hour code to the 12-hour clock, also one that
    // comes before it.
    for (size_t k = 0; k < format.size(); ++k)
        twelveHour = twelveHour || StartsWithNoCase(format, k, "am/pm");
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A quote with no closing quote copies the rest of the format as text.
        if (c == '\'' || c == '"') {
            size_t end = format.find(c, i + 1);
            if (end == std::string_view::npos)
                end = format.size();
            out.append(format.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (StartsWithNoCase(format, i, "am/pm")) {
            if (std::isupper(static_cast<unsigned char>(c)))
                out += p.hour < 12 ? "AM" : "PM";
            else
                out += p.hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        // Only code letters are read as runs; any other character moves the position on by one.
        size_t n = (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'z')
                       ? RunLength(format, i)
                       : 1;
        switch (lc) {
        case 'y':
            // Runs of 1 or 2 give two digits, and runs of 3 or more give four.
            out += n <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
            break;
        case 'm':
            // "hh:mm" gives minutes, because the h sets afterHour and the ':' keeps it; in
            // "yyyy-mm" the y clears it, so mm is the month.
            if (afterHour && n <= 2)
                out += Padded(p.minute, static_cast<int>(n));
            else if (n <= 2)
                out += Padded(p.month, static_cast<int>(n));
            else
                out += n == 3 ? kShortMonths[p.month - 1] : kLongMonths[p.month - 1];
            break;
        case 'd':
            if (n <= 2)
                out += Padded(p.day, static_cast<int>(n));
            else
                out += n == 3 ? kShortDays[p.weekDay] : kLongDays[p.weekDay];
            break;
        case 'h': {
            int hour = p.hour;
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += Padded(hour, n >= 2 ? 2 : 1);
            break;
        }
        case 'n':
            out += Padded(p.minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            out += Padded(p.second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            // z and zz print the milliseconds without padding, while zzz and longer runs pad them
            // to three digits.
            out += n >= 3 ? Padded(p.millisecond, 3) : std::to_string(p.millisecond);
            break;
        default:
            out += c;
            break;
        }
        // Separators keep the after-hour state, so "h.mm" still reads minutes; any other
        // character, a minute code included, clears it.
        if (lc == 'h')
            afterHour = true;
        else if (lc != ' ' && lc != ':' && lc != '.' && lc != '-' && lc != '/')
            afterHour = false;
        i += n;
    }
    return out;
}

}  // namespace tessaro
