// TIFF through libtiff: RGB, 8 bits per sample, LZW compression.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include <tiffio.h>
#include <unistd.h>

#include "app/snapshot/NewPictureFile.h"
#include "app/snapshot/SnapshotWriter.h"
#include "platform/core/Bitmap.h"

namespace tessaro {
namespace {

// The first error libtiff reports for this file, instead of its default
// handler writing to stderr.
int KeepTiffError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    // userData is Write's message string, registered with the open options.
    auto* message = static_cast<std::string*>(userData);
    if (message->empty()) {
        char text[512];
        // The text is cut at 511 characters, and module is not included.
        std::vsnprintf(text, sizeof text, format, args);
        *message = text;
    }
    return 1;
}

// Warnings are dropped without output.
int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Frees the open options on every exit from Write, including when Fail raises.
struct TTiffOptionsDeleter {
    void operator()(TIFFOpenOptions* p) const { TIFFOpenOptionsFree(p); }
};

class TTiffSnapshotWriter : public TSnapshotWriter {
public:
    void Write(const TBitmap& picture, const std::string& fileName) override
    {
        CheckSnapshotPicture(picture, fileName);
        TNewPictureFile file(fileName);
        std::string message;
        std::unique_ptr<TIFFOpenOptions, TTiffOptionsDeleter> options(TIFFOpenOptionsAlloc());
        if (!options)
            file.Fail("out of memory");
        // The handlers write into message, which lives until Write returns, past TIFFClose.
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepTiffError, &message);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffWarning, nullptr);
        // From here TIFFClose closes the descriptor; a failed open leaves it to us.
        const int fd = file.ReleaseDescriptor();
        TIFF* tiff = TIFFFdOpenExt(fd, fileName.c_str(), "w", options.get());
        if (!tiff) {
            // The open failed, so the descriptor is still ours to close. The file object no longer
            // holds it but still deletes the file when Fail raises.
            close(fd);
            file.Fail(message.empty() ? "libtiff can not open it" : message);
        }

        const auto width = static_cast<uint32_t>(picture.Width());
        const auto height = static_cast<uint32_t>(picture.Height());
        // The && chain stops at the first field libtiff rejects; ok is then false and the row loop
        // is skipped.
        bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) &&
                  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
                  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
                  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) &&
                  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
                  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        // One reused row of width × 3 bytes in RGB order.
        std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
        for (uint32_t y = 0; ok && y < height; ++y) {
            const uint8_t* bgr = picture.ScanLine(static_cast<int>(y));
            for (uint32_t x = 0; x < width; ++x) {
                // Swaps blue and red: bitmap bytes 10,20,30 as B,G,R become 30,20,10 in the row.
                row[x * 3] = bgr[x * 3 + 2];
                row[x * 3 + 1] = bgr[x * 3 + 1];
                row[x * 3 + 2] = bgr[x * 3];
            }
            // TIFFWriteScanline answers 1 on success; any other value ends the loop.
            ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
        }
        // Writes the directory; a failure shows only in the result.
        ok = TIFFFlush(tiff) == 1 && ok;
        // Closes the descriptor too. The file object now holds neither descriptor nor stream, so
        // Commit only marks the file kept, and after Fail raises the destructor only deletes it.
        TIFFClose(tiff);
        if (!ok)
            file.Fail(message.empty() ? "libtiff could not write it" : message);
        file.Commit();
    }
};

}  // namespace

std::unique_ptr<TSnapshotWriter> MakeTiffSnapshotWriter()
{
    return std::make_unique<TTiffSnapshotWriter>();
}

}  // namespace tessaro
