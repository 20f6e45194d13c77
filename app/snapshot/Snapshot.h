// The snapshot command without its window: names the file after the source
// and the counter, and writes it in the chosen format.
#pragma once

#include <cstdint>
#include <string>

#include "app/snapshot/SnapshotNames.h"

namespace tessaro {

class TBitmap;

// Writes Picture as the next snapshot of SourceFile into Folder in the format
// of FormatIndex (0 to 5); the result's Number is the counter's new value.
// Raises Exception when the file can not be written (a missing folder, an
// unknown format); the counter then stays as it was.
TSnapshotName SaveSnapshot(const TBitmap& picture, const std::string& folder,
                           const std::string& sourceFile, int formatIndex, int64_t counter);

}  // namespace tessaro
