// BMP and TGA through FFmpeg's image encoders ("bmp", "targa" with its
// default run-length compression), called through the bound-function table.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/snapshot/NewPictureFile.h"
#include "app/snapshot/SnapshotWriter.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

// Each write failure ends in this exception, naming the file and the reason.
[[noreturn]] void Fail(const std::string& fileName, const std::string& reason)
{
    throw Exception("Can not write " + fileName + ": " + reason);
}

// Encodes one picture into one packet with the FFmpeg encoder given by codecId_ and writes that
// packet as the file.
class TCodecSnapshotWriter : public TSnapshotWriter {
public:
    explicit TCodecSnapshotWriter(AVCodecID codecId) : codecId_(codecId) {}

    void Write(const TBitmap& picture, const std::string& fileName) override
    {
        CheckSnapshotPicture(picture, fileName);
        auto fail = [&](const std::string& reason) { Fail(fileName, reason); };
        // The lambda always throws, so no later line runs with a missing function or a null
        // pointer.
        if (!ff::avcodec_find_encoder || !ff::av_frame_alloc)
            fail("libav not loaded.");
        const AVCodec* codec = ff::avcodec_find_encoder(codecId_);
        if (!codec)
            fail("the picture encoder is missing");
        // These owning pointers free the context, frame and packet on every exit, the throwing
        // ones included.
        AVCodecContextPtr context(ff::avcodec_alloc_context3(codec));
        AVFramePtr frame(ff::av_frame_alloc());
        AVPacketPtr packet(ff::av_packet_alloc());
        if (!context || !frame || !packet)
            fail("out of memory");
        context->width = picture.Width();
        context->height = picture.Height();
        context->pix_fmt = AV_PIX_FMT_BGR24;
        // avcodec_open2 refuses a video encoder that has no time base.
        context->time_base = AVRational{1, 25};
        int err;
        {
            // Opening is serialised through CodecLock.
            std::lock_guard lock(CodecLock);
            err = ff::avcodec_open2(context.get(), codec, nullptr);
        }
        if (err < 0)
            fail(ff::ErrorText(err));

        frame->format = AV_PIX_FMT_BGR24;
        frame->width = picture.Width();
        frame->height = picture.Height();
        if ((err = ff::av_frame_get_buffer(frame.get(), 0)) < 0)
            fail(ff::ErrorText(err));
        // The frame's linesize may exceed width times 3, so rows are copied one by one, 3 bytes
        // per BGR pixel.
        const size_t rowBytes = static_cast<size_t>(picture.Width()) * 3;
        for (int y = 0; y < picture.Height(); ++y)
            std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                        picture.ScanLine(y), rowBytes);
        frame->pts = 0;
        // Sending the frame and then the flushing null makes the encoder give out its single
        // packet at once.
        if ((err = ff::avcodec_send_frame(context.get(), frame.get())) < 0 ||
            (err = ff::avcodec_send_frame(context.get(), nullptr)) < 0 ||
            (err = ff::avcodec_receive_packet(context.get(), packet.get())) < 0)
            fail(ff::ErrorText(err));

        TNewPictureFile file(fileName);
        // A short write fails the file with the system's error text; Commit runs only after the
        // whole packet is written.
        if (std::fwrite(packet->data, 1, static_cast<size_t>(packet->size), file.Stream()) !=
            static_cast<size_t>(packet->size))
            file.Fail(std::strerror(errno));
        file.Commit();
    }

private:
    AVCodecID codecId_;
};

}  // namespace

std::unique_ptr<TSnapshotWriter> MakeBmpSnapshotWriter()
{
    return std::make_unique<TCodecSnapshotWriter>(AV_CODEC_ID_BMP);
}

std::unique_ptr<TSnapshotWriter> MakeTgaSnapshotWriter()
{
    return std::make_unique<TCodecSnapshotWriter>(AV_CODEC_ID_TARGA);
}

}  // namespace tessaro
