// What the probe tests share: the generated clips by name, and a probe's
// information text as lines.
#pragma once

#include <string>
#include <vector>

#include "BoundLibraries.h"
#include "TestMedia.h"

namespace tessaro::test {

// Text split at its CR LF line ends.
std::vector<std::string> SplitInfoLines(const std::string& text);

// A 24-bit PPM picture of Width x Height with a fixed pattern.
void WritePpmPicture(const std::string& path, int width, int height);

}  // namespace tessaro::test
