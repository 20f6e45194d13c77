// tessaro_check_layers <targets file> [known violations file]
// Prints every layer violation of the source tree that the list does not
// name, and every listed one that no longer occurs; exits 1 when there is
// any, 2 when a file cannot be read.
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tests/layers/BuildTargets.h"
#include "tests/layers/KnownViolations.h"
#include "tests/layers/LayerCheck.h"

using namespace tessaro::layers;

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << argv[0] << " <targets file> [known violations file]\n";
        return 2;
    }
    try {
        std::ifstream targets(argv[1]);
        if (!targets)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        TBuildTargets build = ReadBuildTargets(targets);
        std::vector<std::string> known;
        if (argc == 3) {
            std::ifstream list(argv[2]);
            if (!list)
                throw std::runtime_error(std::string("cannot read ") + argv[2]);
            known = ReadKnownViolations(list);
        }
        TLayerReport report = CheckLayers(build);
        TKnownComparison comparison = CompareWithKnown(report, known);
        for (const TViolation& violation : comparison.New)
            std::cout << violation.Text << "\n";
        for (const std::string& key : comparison.Gone)
            std::cout << "no longer found, remove it from the known violations: " << key << "\n";
        std::cout << "layers: " << report.Files << " files, " << report.Includes << " includes, "
                  << report.Violations.size() << " violations (" << comparison.Known << " known)\n";
        if (!comparison.New.empty())
            std::cout << "A file includes only headers of its own target and of the libraries that "
                         "target links; the top-level folders include each other without a loop; "
                         "a target marked as having no Qt links none.\n";
        return comparison.New.empty() && comparison.Gone.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "layer check: " << error.what() << "\n";
        return 2;
    }
}
