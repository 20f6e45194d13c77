// Writers of snapshot picture files, one per format, each on a well-kept
// library: libjpeg, libpng, libtiff, giflib, and FFmpeg's image encoders
// (through the bound-function table) for BMP and TGA. A writer creates a new
// file and never replaces one; on failure it raises Exception and leaves no
// partial file behind. Any thread; no writer keeps state between calls.
#pragma once

#include <memory>
#include <string>

#include "app/snapshot/SnapshotNames.h"

namespace tessaro {

class TBitmap;

// Save parameters.
constexpr int SnapshotJpegQuality = 100;
constexpr int SnapshotJpegDensity_dpi = 300;
constexpr int SnapshotPngCompressionLevel = 9;  // with the Paeth filter on every row
constexpr int SnapshotGifColours = 256;         // TIFF: LZW compression

class TSnapshotWriter {
public:
    virtual ~TSnapshotWriter() = default;
    // Writes the 24-bit picture as a new file; raises Exception on failure.
    virtual void Write(const TBitmap& picture, const std::string& fileName) = 0;
};

std::unique_ptr<TSnapshotWriter> MakeSnapshotWriter(TSnapshotFormat format);
// The writer that the file name's extension (any case) asks for; nullptr for
// an extension no writer knows.
std::unique_ptr<TSnapshotWriter> SnapshotWriterForFile(const std::string& fileName);

// The implementations (one file each).
std::unique_ptr<TSnapshotWriter> MakeJpegSnapshotWriter();
std::unique_ptr<TSnapshotWriter> MakePngSnapshotWriter();
std::unique_ptr<TSnapshotWriter> MakeTiffSnapshotWriter();
std::unique_ptr<TSnapshotWriter> MakeGifSnapshotWriter();
std::unique_ptr<TSnapshotWriter> MakeBmpSnapshotWriter();
std::unique_ptr<TSnapshotWriter> MakeTgaSnapshotWriter();

}  // namespace tessaro
