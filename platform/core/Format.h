// Delphi-style Format: "%[index:][-][width][.prec]type" with the types
// d, u, x, e, f, g, n, m, p and s. Numbers always use "." as decimal separator.
// A width or precision of "*" is taken from the next argument; both are held
// to MaxFormatWidth, so a format text can never ask for a huge result.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace tessaro {

inline constexpr int MaxFormatWidth = 4096;

class FormatArg {
public:
    enum class Kind { Integer, Unsigned, Float, String, Pointer };

    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T value)  // NOLINT(google-explicit-constructor)
        : kind_(std::is_signed_v<T> ? Kind::Integer : Kind::Unsigned),
          integer_(static_cast<int64_t>(value)),
          narrow_(sizeof(T) <= 4)
    {
    }
    FormatArg(bool value) : kind_(Kind::Integer), integer_(value ? 1 : 0), narrow_(true) {}
    FormatArg(double value) : kind_(Kind::Float), float_(value) {}
    FormatArg(float value) : kind_(Kind::Float), float_(value) {}
    FormatArg(const std::string& value) : kind_(Kind::String), string_(value) {}
    FormatArg(std::string_view value) : kind_(Kind::String), string_(value) {}
    FormatArg(const char* value) : kind_(Kind::String), string_(value ? value : "") {}
    FormatArg(char* value) : kind_(Kind::String), string_(value ? value : "") {}
    FormatArg(const void* value) : kind_(Kind::Pointer), pointer_(value) {}
    FormatArg(void* value) : kind_(Kind::Pointer), pointer_(value) {}

    Kind kind() const { return kind_; }
    int64_t integer() const { return integer_; }
    bool narrow() const { return narrow_; }
    double floating() const { return float_; }
    std::string_view string() const { return string_; }
    const void* pointer() const { return pointer_; }

private:
    Kind kind_;
    int64_t integer_ = 0;
    bool narrow_ = false;
    double float_ = 0;
    std::string_view string_;
    const void* pointer_ = nullptr;
};

// Raises EConvertError "Format '<fmt>' invalid or incompatible with argument"
// when a conversion does not fit its argument or an argument is missing.
std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args)
{
    return FormatList(format, {FormatArg(args)...});
}

// A floating value as fixed-point text with Digits decimals, "." as separator.
std::string FloatToFixed(double value, int digits);

}  // namespace tessaro
