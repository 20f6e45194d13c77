/*
 * Formats text in the manner of Delphi's Format function. FormatList copies plain characters and,
 * for each "%[index:][-][width][.precision]type", takes the next argument, checks its kind against
 * the type and renders it with the helpers in the anonymous namespace. A width or precision comes
 * from digits or from a "*" that consumes an integer argument, and is clamped to MaxFormatWidth.
 * Floating-point text comes from std::to_chars, with exponents rewritten as E+ddd. A malformed
 * spec, a missing argument or a kind mismatch raises EConvertError.
 */
#include "platform/core/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

[[noreturn]] void Invalid(std::string_view format)
{
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

std::string ToChars(double value, std::chars_format style, int precision)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // The integer part of a double has at most 309 digits.
    std::string buffer(static_cast<size_t>(precision) + 400, '\0');
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style, precision);
    if (result.ec != std::errc())
        return "0";
    buffer.resize(static_cast<size_t>(result.ptr - buffer.data()));
    return buffer;
}

// Delphi writes exponents as "E+ddd".
std::string DelphiExponent(std::string text)
{
    auto e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, e);
    // to_chars puts a sign after 'e', and the digits are padded to three: 1.5e+07 becomes
    // 1.5E+007.
    char sign = text[e + 1];
    std::string digits = text.substr(e + 2);
    while (digits.size() < 3)
        digits.insert(digits.begin(), '0');
    return mantissa + "E" + sign + digits;
}

std::string GroupThousands(const std::string& fixed)
{
    // Commas go into the integer digits only, counting back from the point: -1234567.50 becomes
    // -1,234,567.50.
    size_t start = (fixed[0] == '-') ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t end = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        out += fixed[i];
        size_t remaining = end - i - 1;
        if (remaining > 0 && remaining % 3 == 0)
            out += ',';
    }
    return out + fixed.substr(end);
}

std::string PadLeft(std::string text, int size, char fill)
{
    // A size of -1, meaning no precision was given, leaves the text unchanged.
    if (size > static_cast<int>(text.size()))
        text.insert(0, static_cast<size_t>(size) - text.size(), fill);
    return text;
}

std::string Hex(uint64_t value, int minDigits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    return PadLeft(buffer, minDigits, '0');
}

std::string WithMinDigits(int64_t value, int minDigits)
{
    bool negative = value < 0;
    // Negating in unsigned arithmetic handles INT64_MIN without overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = PadLeft(std::to_string(magnitude), minDigits, '0');
    return negative ? "-" + digits : digits;
}

}  // namespace

std::string FloatToFixed(double value, int digits)
{
    return ToChars(value, std::chars_format::fixed, digits);
}

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> argList)
{
    std::vector<const FormatArg*> args;
    for (const auto& a : argList)
        args.push_back(&a);

    std::string out;
    size_t next = 0;
    size_t i = 0;
    auto readDigits = [&](int& target) -> bool {
        bool any = false;
        target = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            // Each step clamps to MaxFormatWidth, so a long run of digits stops growing there.
            target = std::min(target * 10 + (format[i] - '0'), MaxFormatWidth);
            ++i;
            any = true;
        }
        return any;
    };
    // Digits, or "*": the next argument, which must be an integer.
    auto readNumber = [&](int& target) -> bool {
        if (i < format.size() && format[i] == '*') {
            ++i;
            if (next >= args.size() || (args[next]->kind() != FormatArg::Kind::Integer &&
                                        args[next]->kind() != FormatArg::Kind::Unsigned))
                Invalid(format);
            // Clamped to ±MaxFormatWidth before the cast to int.
            target = static_cast<int>(std::clamp<int64_t>(args[next++]->integer(), -MaxFormatWidth, MaxFormatWidth));
            return true;
        }
        return readDigits(target);
    };

    while (i < format.size()) {
        char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        // %% writes one percent sign and uses no argument.
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool leftAlign = false;
        int width = -1;
        int precision = -1;
        // Optional "index:".
        size_t save = i;
        int index = 0;
        // Digits followed by ':' pick the argument, and later specs go on from the one after it;
        // digits without ':' are the width, so the scan goes back to save.
        if (readDigits(index) && i < format.size() && format[i] == ':') {
            ++i;
            next = static_cast<size_t>(index);
        } else {
            i = save;
        }
        if (i < format.size() && format[i] == '-') {
            leftAlign = true;
            ++i;
        }
        int number = 0;
        if (readNumber(number)) {
            // A negative width from the arguments aligns left, as in C.
            if (number < 0)
                leftAlign = true;
            width = number < 0 ? -number : number;
        }
        // A point with no number means precision 0; a negative '*' precision counts as none given.
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (!readNumber(precision))
                precision = 0;
            else if (precision < 0)
                precision = -1;
        }
        // A spec that ends before its type letter, as in '%5', is invalid.
        if (i >= format.size())
            Invalid(format);
        // Type letters are case-insensitive. A spec with no argument left raises, while surplus
        // arguments are ignored.
        char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i++])));
        if (next >= args.size())
            Invalid(format);
        const FormatArg& arg = *args[next++];

        std::string text;
        switch (type) {
        case 'd':
            if (arg.kind() != FormatArg::Kind::Integer && arg.kind() != FormatArg::Kind::Unsigned)
                Invalid(format);
            // An Unsigned value above INT64_MAX arrives negative and is printed from its unsigned
            // bits.
            if (arg.kind() == FormatArg::Kind::Unsigned && arg.integer() < 0)
                text = std::to_string(static_cast<uint64_t>(arg.integer()));
            else
                text = WithMinDigits(arg.integer(), precision);
            break;
        case 'u': {
            if (arg.kind() != FormatArg::Kind::Integer && arg.kind() != FormatArg::Kind::Unsigned)
                Invalid(format);
            // With narrow() true only the low 32 bits count, so -1 as %u gives 4294967295.
            uint64_t v = arg.narrow() ? static_cast<uint32_t>(arg.integer()) : static_cast<uint64_t>(arg.integer());
            text = PadLeft(std::to_string(v), precision, '0');
            break;
        }
        case 'x': {
            if (arg.kind() != FormatArg::Kind::Integer && arg.kind() != FormatArg::Kind::Unsigned)
                Invalid(format);
            uint64_t v = arg.narrow() ? static_cast<uint32_t>(arg.integer()) : static_cast<uint64_t>(arg.integer());
            // Upper-case hex, zero-padded to precision: 255 at precision 4 gives 00FF.
            text = Hex(v, precision);
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            double v;
            // Only Float arguments pass; an integer given for %f raises.
            if (arg.kind() == FormatArg::Kind::Float)
                v = arg.floating();
            else
                Invalid(format);
            if (type == 'e') {
                // Precision here counts all significant digits, while to_chars counts those after
                // the point, hence one less: 1234.5 at precision 3 gives 1.23E+003.
                text = DelphiExponent(ToChars(v, std::chars_format::scientific, (precision < 0 ? 15 : precision) - 1));
            } else if (type == 'g') {
                text = DelphiExponent(ToChars(v, std::chars_format::general, precision < 0 ? 15 : precision));
            } else {
                // %f, %n and %m default to two decimals; %n and %m add thousands separators.
                text = ToChars(v, std::chars_format::fixed, precision < 0 ? 2 : precision);
                if (type == 'n' || type == 'm')
                    text = GroupThousands(text);
            }
            break;
        }
        case 'p':
            if (arg.kind() != FormatArg::Kind::Pointer)
                Invalid(format);
            // Pointers print as fixed-width hex, two digits per byte.
            text = Hex(reinterpret_cast<uintptr_t>(arg.pointer()), 2 * static_cast<int>(sizeof(void*)));
            break;
        case 's':
            if (arg.kind() != FormatArg::Kind::String)
                Invalid(format);
            text = std::string(arg.string());
            // Precision caps a string's length: %.3s of 'abcdef' gives 'abc'.
            if (precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(static_cast<size_t>(precision));
            break;
        default:
            Invalid(format);
        }
        // Width pads with spaces, on the right after '-' or a negative '*' width: %-5d of 42 gives
        // '42   '.
        if (width > static_cast<int>(text.size())) {
            std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            text = leftAlign ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

}  // namespace tessaro
