// Small text helpers shared by the engine's components.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro {

// Head := S up to the first Delimiter; with Remove, S := the rest after it.
// When Delimiter does not occur (or is empty): Head := S, and with Remove S
// becomes empty.
void SplitString(std::string& s, std::string_view delimiter, bool remove, std::string& head);

// "512 Byte", "1.00 KB", "1024.00 KB", "1.00 MB", "2.50 GB": the unit steps
// only above a whole 1024 of it; "." as separator whatever the locale.
std::string FileSizeToStr(int64_t size);

}  // namespace tessaro
