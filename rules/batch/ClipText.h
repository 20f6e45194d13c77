// The progress window's current-clip text, shortened to fit its label.
#pragma once

#include <string>

namespace tessaro {

// Drops the folders next to the file name one by one, each run of them
// standing as one ".." folder, until the text has at most 63 characters;
// then cuts it to 63 and appends "..". Only the path after "]: " is touched;
// lengths count characters, so a UTF-8 character is never cut.
std::string ShortenClipText(const std::string& text);

}  // namespace tessaro
