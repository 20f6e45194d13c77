/*
 * Splits strings at a delimiter and renders byte counts in binary units through the platform's
 * Format.
 */
#include "engine/core/TextUtils.h"

#include "platform/core/Format.h"

namespace tessaro {

void SplitString(std::string& s, std::string_view delimiter, bool remove, std::string& head)
{
    size_t pos = delimiter.empty() ? std::string::npos : s.find(delimiter);
    if (pos == std::string::npos) {
        head = s;
        if (remove)
            s.clear();
        return;
    }
    // With s "a=b=c" and delimiter "=", head becomes "a" and, with Remove, s becomes "b=c".
    std::string rest = s.substr(pos + delimiter.size());
    head = s.substr(0, pos);
    if (remove)
        s = std::move(rest);
}

std::string FileSizeToStr(int64_t size)
{
    constexpr int64_t kKiB = 1024;
    constexpr int64_t kMiB = kKiB * 1024;
    constexpr int64_t kGiB = kMiB * 1024;
    // The comparisons are strict, so exactly 1024 stays "1024 Byte" while 1025 gives "1.00 KB".
    if (size > kGiB)
        return Format("%.2f GB", static_cast<double>(size) / kGiB);
    if (size > kMiB)
        return Format("%.2f MB", static_cast<double>(size) / kMiB);
    if (size > kKiB)
        return Format("%.2f KB", static_cast<double>(size) / kKiB);
    return Format("%d Byte", size);
}

}  // namespace tessaro
