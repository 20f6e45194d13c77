/*
 * Shortens the clip text in code points: Decode turns UTF-8 into a u32string, ShortenClipText
 * collapses folders and truncates, and Encode writes the result back. A byte that does not start a
 * valid sequence is carried as kRawByte plus its value and written back unchanged, so bytes that
 * are not UTF-8 survive the round trip.
 */
#include "rules/batch/ClipText.h"

#include <cstdint>

namespace tessaro {
namespace {

// Bytes of a broken sequence are kept as they are, one unit each.
constexpr char32_t kRawByte = 0x110000;

std::u32string Decode(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4. A
        // continuation byte or any other byte gives 0.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        // If the sequence runs past the end or a continuation byte is wrong, only the first byte
        // is kept raw and decoding resumes at the next byte.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            valid = (next >> 6) == 2;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(kRawByte + b);
            ++i;
        } else {
            out.push_back(c);
            i += length;
        }
    }
    return out;
}

std::string Encode(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        // Raw units are tested first, because they lie above every real code point.
        if (c >= kRawByte) {
            out.push_back(static_cast<char>(c - kRawByte));
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

constexpr size_t kMaxLength = 63;

}  // namespace

std::string ShortenClipText(const std::string& text)
{
    std::u32string t = Decode(text);
    const size_t marker = t.find(U"]: ");
    // Collapsing starts after the "]: " prefix, so the text before it is never shortened.
    const size_t start = marker == std::u32string::npos ? 0 : marker + 3;
    while (t.size() > kMaxLength) {
        // A ".." folder left by the last round goes, so the next folder joins it.
        const size_t dots = t.find(U"/..", start);
        if (dots != std::u32string::npos && dots + 1 > 3)
            t.erase(dots, 3);
        size_t right = std::u32string::npos;
        // right is the last slash not preceded by '.', which is the one before the file name or
        // before a real folder.
        for (size_t i = t.size(); i-- > start;)
            if (t[i] == U'/' && !(i > 0 && t[i - 1] == U'.')) {
                right = i;
                break;
            }
        if (right == std::u32string::npos)
            break;
        size_t left = std::u32string::npos;
        // left is the previous slash not followed by '.', so an existing ".." folder is not taken
        // as a folder to keep. For example, "a/b/c/f" becomes "a/b/../f", and the next round gives
        // "a/../f".
        for (size_t i = right; i-- > start;)
            if (t[i] == U'/' && !(i + 1 < t.size() && t[i + 1] == U'.')) {
                left = i;
                break;
            }
        if (left == std::u32string::npos)
            break;
        t.replace(left + 1, right - left - 1, U"..");
    }
    // With no folder left to drop, the text is cut to 63 characters plus "..", which makes 65 in
    // all.
    if (t.size() > kMaxLength) {
        t.resize(kMaxLength);
        t += U"..";
    }
    return Encode(t);
}

}  // namespace tessaro
