// The list of violations the tree is known to have (known_violations.txt):
// the check passes with them, fails on any other, and fails on a listed one
// that no longer occurs, so the list only shrinks. No Qt.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "tests/layers/LayerCheck.h"

namespace tessaro::layers {

// One key a line; blank lines and lines starting with '#' are skipped.
std::vector<std::string> ReadKnownViolations(std::istream& in);

struct TKnownComparison {
    std::vector<TViolation> New;    // found, not listed
    std::vector<std::string> Gone;  // listed, no longer found
    int Known = 0;                  // listed and found
};

TKnownComparison CompareWithKnown(const TLayerReport& report, const std::vector<std::string>& known);

}  // namespace tessaro::layers
