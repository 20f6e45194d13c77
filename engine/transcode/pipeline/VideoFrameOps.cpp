/*
 * Per-picture helpers built on libav frames: a pool that hands out frames of one size and format
 * from a shared buffer layout, frame and scaler creation with range and matrix set, pad colour
 * conversion, zero-copy views into a crop or an inner area, pad painting and a one-in-one-out
 * deinterlacer. PlaneCount and PlaneGeometry read the pixel format descriptor to find each plane's
 * step and sub-sampling, and every view or painting routine relies on them. TPicturePool::Get
 * learns the buffer layout from one ordinary allocation, then rebuilds later frames from pooled
 * buffers at the same plane offsets.
 */
#include "engine/transcode/pipeline/VideoFrameOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tessaro::video_ops {
namespace {

// 8-bit formats whose every plane holds one component.
bool PlanarEightBit(const AVPixFmtDescriptor* desc)
{
    // Hardware, bitstream and paletted formats are refused outright.
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)))
        return false;
    // A step other than one byte means the plane interleaves components, as the chroma plane of
    // NV12 does.
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].depth != 8 || desc->comp[c].step != 1)
            return false;
    // A one-component format such as gray counts even without the planar flag.
    return desc->nb_components == 1 || (desc->flags & AV_PIX_FMT_FLAG_PLANAR);
}

// One past the highest plane index any component uses; NV12 puts Y on plane 0 and U and V on plane
// 1, giving 2.
int PlaneCount(const AVPixFmtDescriptor* desc)
{
    int planes = 0;
    for (int c = 0; c < desc->nb_components; ++c)
        planes = std::max(planes, desc->comp[c].plane + 1);
    return planes;
}

// Bytes from one pixel to the next in Plane, and the plane's sub-sampling.
bool PlaneGeometry(const AVPixFmtDescriptor* desc, int plane, int& step, int& shiftW, int& shiftH)
{
    // The first component found on the plane supplies the step, so interleaved chroma reports the
    // step of U.
    for (int c = 0; c < desc->nb_components; ++c) {
        if (desc->comp[c].plane != plane)
            continue;
        step = desc->comp[c].step;
        // Components 1 and 2 are sub-sampled only in non-RGB formats.
        bool chroma = (c == 1 || c == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        shiftW = chroma ? desc->log2_chroma_w : 0;
        shiftH = chroma ? desc->log2_chroma_h : 0;
        return true;
    }
    // A plane that no component uses gives false, and callers skip it.
    return false;
}

}  // namespace

TPicturePool::~TPicturePool() { Release(); }

void TPicturePool::Release()
{
    // av_buffer_pool_uninit frees the pool only once every buffer it gave out has come back.
    if (pool_)
        ff::av_buffer_pool_uninit(&pool_);
    pool_ = nullptr;
    planes_ = 0;
}

AVFramePtr TPicturePool::Get(int width, int height, int format)
{
    // A change of size or format, or no pool at all, rebuilds it; a layout that could not be
    // pooled is allocated afresh on every call.
    if (!pool_ || width != width_ || height != height_ || format != format_) {
        Release();
        // The library's own allocation shows the layout; a picture that
        // needs more than one buffer is not pooled.
        AVFramePtr model = NewFrame(width, height, format);
        if (!model)
            return nullptr;
        // The model itself is the caller's first frame, so this call never draws from the pool.
        if (model->buf[1] || !model->buf[0])
            return model;
        for (int i = 0; i < AV_NUM_DATA_POINTERS && model->data[i]; ++i) {
            linesize_[i] = model->linesize[i];
            // Each plane's offset into the single buffer, reapplied to every pooled buffer of the
            // same size.
            offset_[i] = model->data[i] - model->buf[0]->data;
            planes_ = i + 1;
        }
        pool_ = ff::av_buffer_pool_init(model->buf[0]->size, nullptr);
        if (!pool_)
            return model;
        // The key is stored only after the pool exists, so a failed pool is retried on the next
        // call.
        width_ = width;
        height_ = height;
        format_ = format;
        return model;
    }
    AVFramePtr frame(ff::av_frame_alloc());
    if (!frame)
        return nullptr;
    // Pooled buffers are not cleared: they still hold an earlier picture until the caller writes
    // over them.
    frame->buf[0] = ff::av_buffer_pool_get(pool_);
    if (!frame->buf[0])
        return nullptr;
    frame->width = width;
    frame->height = height;
    frame->format = format;
    for (int i = 0; i < planes_; ++i) {
        frame->data[i] = frame->buf[0]->data + offset_[i];
        frame->linesize[i] = linesize_[i];
    }
    // For video, extended_data must point at data.
    frame->extended_data = frame->data;
    return frame;
}

AVFramePtr NewFrame(int width, int height, int format)
{
    AVFramePtr frame(ff::av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->width = width;
    frame->height = height;
    frame->format = format;
    // Alignment 0 lets the library choose it.
    if (ff::av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

SwsContextPtr NewScaler(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags, int slices,
                        const TColourDescription& srcColour, const TColourDescription& dstColour)
{
    // Range flags apply only to YUV sides; RGB is always passed as 0.
    const bool srcFullRange = IsYuv(srcFormat) && IsFullRange(srcColour.Range);
    const bool dstFullRange = IsYuv(dstFormat) && IsFullRange(dstColour.Range);
    SwsContextPtr context(ff::sws_alloc_context());
    if (!context)
        return nullptr;
    // The JPEG formats carry their range in the format itself.
    const std::pair<const char*, int64_t> options[] = {
        {"srcw", srcW},
        {"srch", srcH},
        {"src_format", srcFormat},
        {"dstw", dstW},
        {"dsth", dstH},
        {"dst_format", dstFormat},
        {"sws_flags", flags},
        {"threads", slices},
        {"src_range", srcFullRange ? 1 : 0},
        {"dst_range", dstFullRange ? 1 : 0},
    };
    // Any option the scaler rejects fails the whole creation.
    for (auto& [name, value] : options) {
        if (ff::av_opt_set_int(context.get(), name, value, 0) < 0)
            return nullptr;
    }
    if (ff::sws_init_context(context.get(), nullptr, nullptr) < 0)
        return nullptr;
    // The scaler's tables are BT.601 until told. Between two YUV matrices it
    // converts through RGB (and answers that it cannot do it directly).
    const int srcSpace = ScalerColourSpace(srcColour.Matrix);
    const int dstSpace = ScalerColourSpace(dstColour.Matrix);
    // When either side has a matrix other than the default, the coefficients of both are set
    // together with their ranges; brightness 0 and contrast and saturation of 1<<16 (1.0 in 16.16
    // fixed point) leave the picture otherwise unchanged.
    if (srcSpace != SWS_CS_DEFAULT || dstSpace != SWS_CS_DEFAULT)
        ff::sws_setColorspaceDetails(context.get(), ff::sws_getCoefficients(srcSpace), srcFullRange ? 1 : 0,
                                     ff::sws_getCoefficients(dstSpace), dstFullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    return context;
}

// Gray, with one component, is not YUV; NV12 and YUVA formats are.
bool IsYuv(int format)
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc && desc->nb_components >= 3 &&
           !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL));
}

// The J formats are full range whatever the range field says.
bool FullRangeOutput(int format, int range)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return range == AVCOL_RANGE_JPEG;
    }
}

void PadColourInRange(int y, int u, int v, bool fullRange, int& outY, int& outU, int& outV)
{
    // Inputs are taken modulo 256, so 300 becomes 44.
    y &= 0xFF;
    u &= 0xFF;
    v &= 0xFF;
    if (fullRange) {
        outY = y;
        outU = u;
        outV = v;
        return;
    }
    // 0-255 luma to 16-235, chroma around 128 to 16-240, rounded.
    outY = 16 + (y * 219 + 127) / 255;
    auto chroma = [](int c) { return 128 + static_cast<int>(std::lround((c - 128) * 224.0 / 255.0)); };
    outU = chroma(u);
    outV = chroma(v);
}

// The view must be an unreferenced frame; it shares the source's buffers and only its pointers and
// size change.
bool CropView(const AVFrame* source, int top, int left, int width, int height, AVFrame* view)
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)))
        return false;
    if (top < 0 || left < 0 || width <= 0 || height <= 0 || top + height > source->height ||
        left + width > source->width)
        return false;
    // An edge off the chroma grid keeps the luma exact; the chroma planes
    // start at the chroma sample that holds the edge (at most half a chroma
    // sample early, and never past the plane's end).
    if (ff::av_frame_ref(view, source) < 0)
        return false;
    const int planes = PlaneCount(desc);
    for (int p = 0; p < planes; ++p) {
        int step = 0, sw = 0, sh = 0;
        if (!PlaneGeometry(desc, p, step, sw, sh))
            continue;
        // In 4:2:0 with top 3 and left 5, luma starts at row 3, column 5 and chroma at row 1,
        // column 2.
        view->data[p] += static_cast<ptrdiff_t>(top >> sh) * view->linesize[p] + (left >> sw) * step;
    }
    // Line sizes stay those of the source, so each row still strides the full picture.
    view->width = width;
    view->height = height;
    return true;
}

// Unlike CropView, the top and left edges must lie on the chroma grid: in 4:2:0 a left of 3 is
// refused.
bool InnerView(AVFrame* frame, int top, int left, int width, int height, uint8_t* data[4], int linesize[4])
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!desc || top < 0 || left < 0 || top + height > frame->height || left + width > frame->width)
        return false;
    if ((top & ((1 << desc->log2_chroma_h) - 1)) || (left & ((1 << desc->log2_chroma_w) - 1)))
        return false;
    for (int p = 0; p < 4; ++p) {
        data[p] = nullptr;
        linesize[p] = 0;
    }
    const int planes = PlaneCount(desc);
    // At most four planes fit the caller's arrays; unused entries stay null.
    for (int p = 0; p < planes && p < 4; ++p) {
        int step = 0, sw = 0, sh = 0;
        if (!PlaneGeometry(desc, p, step, sw, sh))
            continue;
        data[p] = frame->data[p] + static_cast<ptrdiff_t>(top >> sh) * frame->linesize[p] + (left >> sw) * step;
        linesize[p] = frame->linesize[p];
    }
    return true;
}

bool PaintPadBands(AVFrame* frame, int top, int bottom, int left, int right, int y, int u, int v)
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!PlanarEightBit(desc) || (desc->flags & AV_PIX_FMT_FLAG_RGB))
        return false;
    // One value per plane, and a fourth plane (alpha) is painted opaque.
    const int colours[4] = {y & 0xFF, u & 0xFF, v & 0xFF, 0xFF};
    const int planes = PlaneCount(desc);
    for (int p = 0; p < planes; ++p) {
        const int sw = (p == 1 || p == 2) ? desc->log2_chroma_w : 0;
        const int sh = (p == 1 || p == 2) ? desc->log2_chroma_h : 0;
        // Rounds up, as chroma planes do: a width of 721 with shift 1 gives 361.
        const int width = -((-frame->width) >> sw);
        const int height = -((-frame->height) >> sh);
        // Bands convert to plane units rounded down, so a 3-pixel left band in 4:2:0 paints one
        // chroma column.
        const int t = top >> sh, b = bottom >> sh, l = left >> sw, r = right >> sw;
        const uint8_t c = static_cast<uint8_t>(colours[p]);
        for (int row = 0; row < height; ++row) {
            uint8_t* line = frame->data[p] + static_cast<ptrdiff_t>(row) * frame->linesize[p];
            // Top and bottom rows are filled across; other rows get only their left and right
            // edges, leaving the picture between them untouched.
            if (row < t || row >= height - b) {
                std::memset(line, c, width);
            } else {
                std::memset(line, c, l);
                std::memset(line + width - r, c, r);
            }
        }
    }
    return true;
}

// The filter of libavcodec's former avpicture_deinterlace, (-1 4 2 4 -1) / 8
// down each column of the odd rows. It runs in place of a filter graph
// (yadif, bwdif) because it needs none, holds back no picture and gives one
// picture per picture, so frame numbers, hooks and time stamps stay as they
// are without it. Its taps are symmetric and sum to 8: flat and evenly graded
// columns pass unchanged, and the change falls where the two fields differ.
bool Deinterlace(const AVFrame* source, AVFrame* target)
{
    // Source and target must match in size and format, and the format must be planar 8-bit.
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    if (!PlanarEightBit(desc) || source->width != target->width || source->height != target->height ||
        source->format != target->format)
        return false;
    const int planes = PlaneCount(desc);
    for (int p = 0; p < planes; ++p) {
        const int sw = (p == 1 || p == 2) ? desc->log2_chroma_w : 0;
        const int sh = (p == 1 || p == 2) ? desc->log2_chroma_h : 0;
        const int width = -((-source->width) >> sw);
        const int height = -((-source->height) >> sh);
        // Rows beyond the plane repeat its edge: for row 1, row -1 reads row 0.
        auto row = [&](int y) {
            y = std::clamp(y, 0, height - 1);
            return source->data[p] + static_cast<ptrdiff_t>(y) * source->linesize[p];
        };
        for (int y = 0; y < height; ++y) {
            uint8_t* out = target->data[p] + static_cast<ptrdiff_t>(y) * target->linesize[p];
            // Even rows pass through, so only the odd field is filtered.
            if ((y & 1) == 0) {
                std::memcpy(out, row(y), width);
                continue;
            }
            const uint8_t *m2 = row(y - 2), *m1 = row(y - 1), *c0 = row(y), *p1 = row(y + 1), *p2 = row(y + 2);
            for (int x = 0; x < width; ++x) {
                // Adding 4 rounds the division by 8; a flat 100 gives
                // (-100+400+200+400-100+4)>>3=100. The negative taps can leave 0-255, hence the
                // clamp.
                int value = (-m2[x] + 4 * m1[x] + 2 * c0[x] + 4 * p1[x] - p2[x] + 4) >> 3;
                out[x] = static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
        }
    }
    return true;
}

}  // namespace tessaro::video_ops
