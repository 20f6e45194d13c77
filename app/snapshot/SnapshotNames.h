// Snapshot file names: the extension of each format and the numbered name
// of the next snapshot, which never names a file that already exists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessaro {

// The preferences' format index: 0 JPEG, 1 BMP, 2 TGA, 3 TIFF, 4 GIF, 5 PNG.
enum TSnapshotFormat : int { sfJPEG, sfBMP, sfTGA, sfTIFF, sfGIF, sfPNG };
constexpr int SnapshotFormatCount = 6;

// ".JPG", ".BMP", ".TGA", ".TIFF", ".GIF", ".PNG"; "" for any other index.
std::string SnapshotExtension(int formatIndex);

struct TSnapshotName {
    std::string FileName;
    // The number in the name; the counter takes this value once the file is saved.
    int64_t Number = 0;
};

// Whether a file of that name exists; a real file check unless a test swaps it.
using TFileExists = std::function<bool(const std::string& fileName)>;
bool SnapshotFileExists(const std::string& fileName);

// Folder (with "/" appended when missing) + the source file's name without
// its extension + "_" + n + Extension, n = Counter + 1, or the first number
// above it whose name is free. Names are bytes: nothing is converted.
TSnapshotName MakeSnapshotName(const std::string& folder, const std::string& sourceFile,
                               const std::string& extension, int64_t counter,
                               const TFileExists& exists = SnapshotFileExists);

}  // namespace tessaro
