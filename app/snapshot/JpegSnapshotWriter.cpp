// JPEG through libjpeg: quality 100, JFIF resolution 300 dpi.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "app/snapshot/NewPictureFile.h"
#include "app/snapshot/SnapshotWriter.h"
#include "platform/core/Bitmap.h"

namespace tessaro {
namespace {

// libjpeg's default error handler ends the process: ours jumps back instead.
struct TJpegErrorManager {
    // Kept first so that the pointer libjpeg hands back in cinfo->err is also the address of the
    // whole struct, as the cast in JpegErrorExit needs.
    jpeg_error_mgr Manager;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg's fatal-error hook must not return: it formats the error text into Message and jumps
// back to the setjmp in CompressJpeg, which then sees 1.
void JpegErrorExit(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->Message);
    longjmp(errors->Jump, 1);
}

// Warning and trace messages are dropped rather than printed.
void JpegSilence(j_common_ptr, int) {}

// Plain C data only between setjmp and longjmp: nothing here has a destructor.
bool CompressJpeg(FILE* stream, const TBitmap& picture, char* message)
{
    jpeg_compress_struct cinfo;
    TJpegErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = JpegErrorExit;
    errors.Manager.emit_message = JpegSilence;
    errors.Message[0] = '\0';
    // Zero on the first pass. After a jump it is nonzero: the struct is destroyed and the text is
    // copied into the caller's buffer, which must hold JMSG_LENGTH_MAX bytes.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_compress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.Message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, stream);
    cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    cinfo.input_components = 3;
    // The bitmap's rows are BGR: libjpeg-turbo reads them as they are.
    cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that is set first; quality and density come after,
    // or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, SnapshotJpegQuality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = SnapshotJpegDensity_dpi;
    cinfo.Y_density = SnapshotJpegDensity_dpi;
    jpeg_start_compress(&cinfo, TRUE);
    // Each jpeg_write_scanlines call advances next_scanline by the one row it is given.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.ScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

class TJpegSnapshotWriter : public TSnapshotWriter {
public:
    // An empty picture raises before the file exists. A failed compression raises through Fail,
    // and the file object's destructor then deletes the partial file.
    void Write(const TBitmap& picture, const std::string& fileName) override
    {
        CheckSnapshotPicture(picture, fileName);
        TNewPictureFile file(fileName);
        char message[JMSG_LENGTH_MAX] = "";
        if (!CompressJpeg(file.Stream(), picture, message))
            file.Fail(message);
        file.Commit();
    }
};

}  // namespace

std::unique_ptr<TSnapshotWriter> MakeJpegSnapshotWriter()
{
    return std::make_unique<TJpegSnapshotWriter>();
}

}  // namespace tessaro
