/*
 * Reads the known-violations list and compares it with a layer report. Reading trims each line and
 * skips blank and '#' lines. The comparison sorts each found key into new, known or gone.
 */
#include "tests/layers/KnownViolations.h"

#include <set>

namespace tessaro::layers {

std::vector<std::string> ReadKnownViolations(std::istream& in)
{
    std::vector<std::string> keys;
    std::string line;
    // Leading and trailing spaces, tabs and carriage returns are trimmed, so "  a.h: x  \r" gives
    // "a.h: x"; a '#' after leading blanks also marks a comment.
    while (std::getline(in, line)) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        size_t last = line.find_last_not_of(" \t\r");
        keys.push_back(line.substr(first, last - first + 1));
    }
    return keys;
}

TKnownComparison CompareWithKnown(const TLayerReport& report, const std::vector<std::string>& known)
{
    TKnownComparison result;
    // As a set, a key listed twice counts once, and Gone comes out in sorted order.
    std::set<std::string> listed(known.begin(), known.end());
    std::set<std::string> found;
    // A key reported several times gives one New entry for each report while it is unlisted.
    for (const TViolation& violation : report.Violations) {
        found.insert(violation.Key);
        if (!listed.contains(violation.Key))
            result.New.push_back(violation);
    }
    for (const std::string& key : listed) {
        if (found.contains(key))
            ++result.Known;
        else
            result.Gone.push_back(key);
    }
    return result;
}

}  // namespace tessaro::layers
