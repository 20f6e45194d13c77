// The layer check: every project file belongs to a target, and includes only
// headers of its own target and of the libraries that target links; the
// top-level folders include each other without a loop; targets marked as
// having no Qt link none. No Qt.
//
// A file belongs to the targets that compile it. A header belongs to the
// targets that compile the source of the same path stem, else to the one
// library that compiles sources in its folder (or is declared there as a
// header-only library), else, when only programs compile sources there, to
// those programs: it is then checked as part of each of them that includes it.
#pragma once

#include <string>
#include <vector>

#include "tests/layers/BuildTargets.h"

namespace tessaro::layers {

struct TViolation {
    // What the list of known violations names: the text without line numbers
    // or the include that shows a loop, so it holds while files are edited.
    std::string Key;
    std::string Text;
};

struct TLayerReport {
    std::vector<TViolation> Violations;
    int Files = 0;     // files whose includes were read
    int Includes = 0;  // includes resolved to files of the source tree
};

// Reads the files of the source tree at Build.Root.
TLayerReport CheckLayers(const TBuildTargets& build);

}  // namespace tessaro::layers
