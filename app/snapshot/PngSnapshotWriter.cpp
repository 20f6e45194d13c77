// PNG through libpng: the Paeth filter on every row, compression level 9.
#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "app/snapshot/NewPictureFile.h"
#include "app/snapshot/SnapshotWriter.h"
#include "platform/core/Bitmap.h"

namespace tessaro {
namespace {

// Size of the error text buffer; Write's buffer has this size and PngError writes no more than
// this.
constexpr size_t PngMessageSize = 256;

// libpng's error hook: the error pointer is the caller's message buffer given at creation, and
// png_longjmp returns control to the setjmp in CompressPng.
void PngError(png_structp png, png_const_charp text)
{
    auto* message = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(message, PngMessageSize, "%s", text);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Plain C data only between setjmp and longjmp: nothing here has a destructor.
bool CompressPng(FILE* stream, const TBitmap& picture, char* message)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngError, PngWarning);
    // A creation failure does not call PngError, so the text is set here.
    if (!png) {
        std::snprintf(message, PngMessageSize, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message, PngMessageSize, "out of memory");
        return false;
    }
    // Reached again after PngError jumps, with the message already filled in.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    // 8 bits per channel RGB is 3 bytes a pixel, the same as the bitmap's row layout.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()),
                 static_cast<png_uint_32>(picture.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_level(png, SnapshotPngCompressionLevel);
    png_write_info(png, info);
    // Swaps the first and third byte of each pixel while writing, so bitmap bytes B,G,R reach the
    // file as R,G,B.
    png_set_bgr(png);  // the bitmap's rows are BGR
    for (int y = 0; y < picture.Height(); ++y)
        png_write_row(png, picture.ScanLine(y));
    // Writes the closing chunk; the stream itself is closed later by the file's Commit.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

class TPngSnapshotWriter : public TSnapshotWriter {
public:
    void Write(const TBitmap& picture, const std::string& fileName) override
    {
        CheckSnapshotPicture(picture, fileName);
        TNewPictureFile file(fileName);
        char message[PngMessageSize] = "";
        if (!CompressPng(file.Stream(), picture, message))
            file.Fail(message);
        file.Commit();
    }
};

}  // namespace

std::unique_ptr<TSnapshotWriter> MakePngSnapshotWriter()
{
    return std::make_unique<TPngSnapshotWriter>();
}

}  // namespace tessaro
