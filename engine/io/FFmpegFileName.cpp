/*
 * Decides which names go to FFmpeg under the Unicode URL prefix, and strips the prefix again on
 * the way back.
 */
#include "engine/io/FFmpegFileName.h"

namespace tessaro {
namespace {

// Names of these protocols are handed over as they are.
constexpr char PassThroughPrefixes[] = ":unicode:stream:gopher:http:pipe:rtp:tcp:udp:";

}  // namespace

std::string PassThroughPrefix(const std::string& name)
{
    auto colon = name.find(':');
    if (colon != std::string::npos) {
        const std::string key = ":" + name.substr(0, colon) + ":";
        if (std::string(PassThroughPrefixes).find(key) != std::string::npos)
            return name.substr(0, colon);
    }
    return {};
}

bool NeedsUnicodeName(const std::string& name)
{
    // A name that already starts with "unicode:" is pass-through, so it is never wrapped twice.
    if (!PassThroughPrefix(name).empty())
        return false;
    for (unsigned char c : name) {
        if (c >= 0x80)
            return true;
    }
    return false;
}

std::string ToFFmpegFileName(const std::string& name)
{
    if (NeedsUnicodeName(name))
        return UnicodeUrlPrefix + name;
    return name;
}

bool IsUnicodeUrl(const std::string& text)
{
    // The text must be strictly longer than the prefix, so the bare prefix with no file name is
    // not a Unicode URL.
    return text.size() > UnicodeUrlPrefixLength && text.compare(0, UnicodeUrlPrefixLength, UnicodeUrlPrefix) == 0;
}

std::string FFmpegFileNameToWide(const std::string& text)
{
    if (IsUnicodeUrl(text))
        return text.substr(UnicodeUrlPrefixLength);
    return text;
}

}  // namespace tessaro
