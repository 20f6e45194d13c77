// The program's one list of Old Film scratch lines. The main window creates
// it at start-up and frees it, lines and all, when it is destroyed; the frame
// pipeline and the effect dialog's preview use it in between.
#pragma once

#include <memory>
#include <vector>

#include "editing/effects/OLDLine.h"

namespace tessaro {

struct TOLDLineRelease {
    void operator()(TOLDLine* line) const { line->Release(); }
};
using TOldFilmLineList = std::vector<std::unique_ptr<TOLDLine, TOLDLineRelease>>;

extern std::unique_ptr<TOldFilmLineList> OldFilmLines;

}  // namespace tessaro
