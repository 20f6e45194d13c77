/*
 * Defines the shared scratch-line list pointer, empty until created.
 */
#include "editing/effects/OldFilmLines.h"

namespace tessaro {

std::unique_ptr<TOldFilmLineList> OldFilmLines;

}  // namespace tessaro
