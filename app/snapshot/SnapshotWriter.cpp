/*
 * Maps a format, or a file name's extension, to a new writer for it.
 */
#include "app/snapshot/SnapshotWriter.h"

#include <algorithm>
#include <cctype>

namespace tessaro {

std::unique_ptr<TSnapshotWriter> MakeSnapshotWriter(TSnapshotFormat format)
{
    switch (format) {
    case sfJPEG: return MakeJpegSnapshotWriter();
    case sfBMP: return MakeBmpSnapshotWriter();
    case sfTGA: return MakeTgaSnapshotWriter();
    case sfTIFF: return MakeTiffSnapshotWriter();
    case sfGIF: return MakeGifSnapshotWriter();
    case sfPNG: return MakePngSnapshotWriter();
    }
    // Reached for a value outside the enumeration.
    return nullptr;
}

std::unique_ptr<TSnapshotWriter> SnapshotWriterForFile(const std::string& fileName)
{
    // Finds the last dot or slash. A dot only in a folder name, as in "a.b/c", leaves "/" last,
    // and the result is nullptr.
    const size_t dot = fileName.find_last_of("./");
    if (dot == std::string::npos || fileName[dot] != '.')
        return nullptr;
    std::string extension = fileName.substr(dot);
    // Upper-cased to match the table, so "shot_1.png" gives ".PNG", which is format 5, the PNG
    // writer.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (int format = 0; format < SnapshotFormatCount; ++format)
        if (extension == SnapshotExtension(format))
            return MakeSnapshotWriter(static_cast<TSnapshotFormat>(format));
    return nullptr;
}

}  // namespace tessaro
