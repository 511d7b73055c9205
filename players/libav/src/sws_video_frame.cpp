/*
 * Turns decoded pictures into padded RGBA in host memory with libswscale, then uploads them into
 * one texture per builder. SwsVideoFrame::fill hands its buffer to the builder's convert. convert
 * checks the buffer against layout(), copies GPU surfaces into system memory, rebuilds the scaler
 * when the source or target geometry changes and applies each picture's colour matrix and range.
 * SwsVideoFrame::upload refills the shared texture only when the frame has a new picture or
 * another frame was uploaded last. All frames of a builder share its scaler, transfer frame and
 * texture without locking, so their calls must not overlap.
 */
#include "sws_video_frame.h"

#include <ostra/log.h>

#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
// FFmpeg's own frame buffers use this alignment for rows and planes (wide enough for AVX-512).
constexpr int ScalerAlignmentBytes = 64;
} // namespace

// Both free calls do nothing on null, which covers a builder that never converted.
SwsVideoFrameBuilder::~SwsVideoFrameBuilder()
{
    sws_freeContext(m_scaler);
    av_frame_free(&m_transferred);
}

// m_transferred is reused for every picture: the unref drops the previous copy first. The pointer
// returned stays valid only until the next call.
const AVFrame* SwsVideoFrameBuilder::inSystemMemory(const AVFrame& picture)
{
    if (!picture.hw_frames_ctx)
        return &picture;
    if (!m_transferred)
        m_transferred = av_frame_alloc();
    if (!m_transferred)
        return nullptr;
    av_frame_unref(m_transferred);
    // The surface's own layout (NV12, P010, 4:4:4 ...): swscale takes it from there.
    const int result = av_hwframe_transfer_data(m_transferred, &picture, 0);
    // The props copy carries the colorspace and range that prepare() reads. Failures are logged
    // only once per builder.
    if (result < 0 || av_frame_copy_props(m_transferred, &picture) < 0) {
        if (!m_transferFailureLogged)
            Ostra::logError("Failed to copy a GPU picture to system memory: %d", result);
        m_transferFailureLogged = true;
        return nullptr;
    }
    return m_transferred;
}

bool SwsVideoFrameBuilder::prepare(const AVFrame& picture, int width, int height)
{
    // Any change in source size or format, or in target size, rebuilds the scaler. The colour
    // state is reset to -1 so the new scaler always gets its colour details below.
    const bool sameGeometry =
        m_scaler && picture.width == m_sourceWidth && picture.height == m_sourceHeight &&
        picture.format == m_sourceFormat && width == m_targetWidth && height == m_targetHeight;
    if (!sameGeometry) {
        sws_freeContext(m_scaler);
        m_scaler = sws_getContext(picture.width, picture.height,
                                  static_cast<AVPixelFormat>(picture.format), width, height,
                                  AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_sourceWidth = picture.width;
        m_sourceHeight = picture.height;
        m_sourceFormat = picture.format;
        m_targetWidth = width;
        m_targetHeight = height;
        m_colorSpace = -1;
        m_colorRange = -1;
        // m_scaler stays null, so the next picture tries again; the error is still logged once.
        if (!m_scaler) {
            if (!m_failureLogged)
                Ostra::logError("Failed to create sws! Src: %d, Dst: %d", picture.format,
                                static_cast<int>(AV_PIX_FMT_RGBA));
            m_failureLogged = true;
            return false;
        }
    }
    // Each picture says which matrix and range its YUV values use; pictures that say nothing
    // keep swscale's defaults.
    if (picture.colorspace != m_colorSpace || picture.color_range != m_colorRange) {
        m_colorSpace = picture.colorspace;
        m_colorRange = picture.color_range;
        // An unspecified colorspace takes swscale's default, and other values go to
        // sws_getCoefficients as they are. The output is always full range, with brightness 0 and
        // contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point.
        const int space = picture.colorspace == AVCOL_SPC_UNSPECIFIED
                              ? SWS_CS_DEFAULT
                              : static_cast<int>(picture.colorspace);
        const int* coefficients = sws_getCoefficients(space);
        const int fullRangeSource = picture.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(m_scaler, coefficients, fullRangeSource, coefficients, 1, 0,
                                 1 << 16, 1 << 16);
    }
    return true;
}

void SwsVideoFrameBuilder::convert(std::uint8_t* destination, int sizeBytes, int lineSize,
                                   int width, int height, const AVFrame& decoded)
{
    const Layout needed = layout(width, height);
    // Rejects a buffer smaller than layout() asks for. Checking lineSize against sizeBytes /
    // height keeps lineSize * height from overflowing, and the last test makes sure the padding
    // after the rows is at least the needed padding. A zero needed size also rules out a height of
    // 0.
    if (decoded.width <= 0 || decoded.height <= 0 || needed.sizeBytes == 0 ||
        lineSize < needed.lineSize || sizeBytes / height < lineSize ||
        sizeBytes - lineSize * height < needed.sizeBytes - needed.lineSize * height)
        return;
    const AVFrame* source = inSystemMemory(decoded);
    if (!source)
        return;
    const AVFrame& picture = *source;
    if (!prepare(picture, width, height))
        return;
    // RGBA is a single plane, so the other three entries stay empty.
    std::uint8_t* planes[4] = {destination, nullptr, nullptr, nullptr};
    const int lineSizes[4] = {lineSize, 0, 0, 0};
    sws_scale(m_scaler, picture.data, picture.linesize, 0, picture.height, planes, lineSizes);
}

GL::Texture& SwsVideoFrameBuilder::uploadTexture(int width, int height)
{
    // A new texture holds no frame's pixels, so clearing m_uploadedFrame makes the next upload()
    // refill it.
    if (!m_texture || width != m_textureWidth || height != m_textureHeight) {
        m_texture = std::make_unique<GL::Texture>(width, height);
        m_textureWidth = width;
        m_textureHeight = height;
        m_uploadedFrame = nullptr;
    }
    return *m_texture;
}

SwsVideoFrameBuilder::Layout SwsVideoFrameBuilder::layout(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    int lineSizes[4] = {};
    if (av_image_fill_linesizes(lineSizes, AV_PIX_FMT_RGBA, width) < 0)
        return {};
    // Width 1920 gives 7680 bytes, already a multiple of 64. Width 2 gives 8 bytes, rounded up to
    // 64.
    const int lineSize = FFALIGN(lineSizes[0], ScalerAlignmentBytes);
    // Makes sure lineSize * height plus the padding cannot pass INT_MAX.
    if (lineSize > (INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE) / height)
        return {};
    return {lineSize, lineSize * height + AV_INPUT_BUFFER_PADDING_SIZE};
}

AbstractVideoFrame* SwsVideoFrameBuilder::createFrame(int width, int height)
{
    return new SwsVideoFrame(width, height, *this);
}

SwsVideoFrame::SwsVideoFrame(int width, int height, SwsVideoFrameBuilder& builder)
    : SwsVideoFrame(width, height, builder, SwsVideoFrameBuilder::layout(width, height))
{
}

// The buffer is sized once here. For a size with no valid layout it is empty with line size 0, and
// convert() then writes nothing.
SwsVideoFrame::SwsVideoFrame(int width, int height, SwsVideoFrameBuilder& builder,
                             SwsVideoFrameBuilder::Layout layout)
    : AbstractVideoFrame(width, height), m_builder(builder),
      m_pixels(static_cast<std::size_t>(layout.sizeBytes)), m_lineSize(layout.lineSize)
{
}

void SwsVideoFrame::fill(const AVFrame& picture, std::int64_t timeMs)
{
    // The time is set even when convert() writes nothing; the buffer then keeps its earlier
    // pixels.
    m_timeMs = timeMs;
    m_builder.convert(m_pixels.data(), static_cast<int>(m_pixels.size()), m_lineSize, m_width,
                      m_height, picture);
    m_newPicture = true;
}

void SwsVideoFrame::upload()
{
    GL::Texture& target = m_builder.uploadTexture(m_width, m_height);
    // Skips the upload when the texture already holds this frame's pixels and no new picture has
    // come since.
    if (!m_newPicture && m_builder.uploadedFrame() == this)
        return;
    m_newPicture = false;
    m_builder.setUploadedFrame(this);
    target.bind();
    // GL_UNPACK_ROW_LENGTH counts pixels, so the line size is divided by 4 bytes per RGBA pixel to
    // step over the row padding. It is reset to 0 afterwards so other uploads are not affected.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m_lineSize / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE,
                    m_pixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}
