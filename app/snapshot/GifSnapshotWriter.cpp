// GIF through giflib: the picture quantised to a palette of 256 colours.
#include <cstdio>
#include <vector>

#include <gif_lib.h>

#include "app/snapshot/NewPictureFile.h"
#include "app/snapshot/SnapshotWriter.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

// giflib's output callback: it returns the count written, so a short write shows up as a giflib
// error.
int WriteToStream(GifFileType* gif, const GifByteType* data, int length)
{
    auto* stream = static_cast<FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(length), stream));
}

std::string GifError(int code)
{
    // GifErrorString may give null, and the code number then stands in for a text.
    const char* text = GifErrorString(code);
    return text ? text : "giflib error " + std::to_string(code);
}

struct TGifMapDeleter {
    void operator()(ColorMapObject* p) const { GifFreeMapObject(p); }
};

class TGifSnapshotWriter : public TSnapshotWriter {
public:
    void Write(const TBitmap& picture, const std::string& fileName) override
    {
        CheckSnapshotPicture(picture, fileName);
        const int width = picture.Width(), height = picture.Height();
        // GIF stores the screen and image sizes in 16-bit fields.
        if (width > 65535 || height > 65535)
            throw Exception("Can not write " + fileName + ": the picture is too large for GIF");
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        // GifQuantizeBuffer takes separate colour planes, so the BGR rows are split into four
        // buffers of width times height bytes, e.g. 307200 each for 640x480.
        std::vector<GifByteType> red(count), green(count), blue(count), indexes(count);
        for (int y = 0; y < height; ++y) {
            const uint8_t* bgr = picture.ScanLine(y);
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = 0; x < width; ++x) {
                blue[at + x] = bgr[x * 3];
                green[at + x] = bgr[x * 3 + 1];
                red[at + x] = bgr[x * 3 + 2];
            }
        }
        GifColorType colours[SnapshotGifColours] = {};
        // In and out: at most SnapshotGifColours on entry, the count actually used on return.
        int colourCount = SnapshotGifColours;
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height),
                              &colourCount, red.data(), green.data(), blue.data(), indexes.data(),
                              colours) == GIF_ERROR)
            throw Exception("Can not write " + fileName + ": the picture can not be quantised");
        // The palette keeps its full size: a GIF colour table has 2^n entries.
        std::unique_ptr<ColorMapObject, TGifMapDeleter> map(
            GifMakeMapObject(SnapshotGifColours, colours));
        if (!map)
            throw Exception("Can not write " + fileName + ": out of memory");

        TNewPictureFile file(fileName);
        int error = 0;
        GifFileType* gif = EGifOpen(file.Stream(), WriteToStream, &error);
        if (!gif)
            file.Fail(GifError(error));
        // Colour resolution 8, background index 0 and the palette as the global colour map; the
        // image is not interlaced and has no local map.
        bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) == GIF_OK &&
                  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        // Stops at the first line that fails.
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, indexes.data() + static_cast<size_t>(y) * width, width) == GIF_OK;
        // The error is read from the handle while it still exists, before closing frees it.
        if (!ok)
            error = gif->Error;
        // Writes the trailer and frees the handle; the stream stays ours.
        int closeError = 0;
        // Closing runs even after a failure so the handle is freed; an earlier error keeps
        // priority over the closing one.
        if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
            ok = false;
            error = closeError;
        }
        if (!ok)
            file.Fail(GifError(error));
        file.Commit();
    }
};

}  // namespace

std::unique_ptr<TSnapshotWriter> MakeGifSnapshotWriter()
{
    return std::make_unique<TGifSnapshotWriter>();
}

}  // namespace tessaro
