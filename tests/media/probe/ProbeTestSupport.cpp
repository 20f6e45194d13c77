/*
 * Helpers for the probe tests: splitting the information text at CR LF, and writing a small binary
 * PPM picture.
 */
#include "ProbeTestSupport.h"

#include <fstream>

#include <gtest/gtest.h>

namespace tessaro::test {

std::vector<std::string> SplitInfoLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Text left after the last CR LF fails the test but is not returned.
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
    return lines;
}

void WritePpmPicture(const std::string& path, int width, int height)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            file.put(static_cast<char>(x * 4)).put(static_cast<char>(y * 4)).put(static_cast<char>(128));
}

}  // namespace tessaro::test
