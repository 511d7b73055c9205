/*
 * Converts decoded pictures to RGBA in device memory and later copies them into each frame's
 * OpenGL texture. The builder picks a path for each picture with gpuPathFor. NV12 surfaces are
 * read in place by a kernel. Planar 4:2:0 host pictures are first copied into a staging buffer on
 * the builder's stream. Any other format is converted by libswscale on the host and copied to the
 * device. Each CudaVideoFrame owns a device RGBA buffer and holds the builder by reference: fill
 * converts into that buffer and marks it new, and upload maps the texture through CUDA-GL interop
 * and copies the pixels in.
 */
#include "cuda_video_frame.h"

#include "gpu_path.h"
#include "yuv_kernels.h"

#include <ostra/log.h>

#include <cuda_gl_interop.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// The matrix the picture says it uses; untagged pictures get swscale's default (BT.601).
ColourMatrix matrixFor(const AVFrame& picture)
{
    // BT.601 covers unspecified and any colour space not matched below.
    ColourStandard standard = ColourStandard::Bt601;
    if (picture.colorspace == AVCOL_SPC_BT709)
        standard = ColourStandard::Bt709;
    else if (picture.colorspace == AVCOL_SPC_BT2020_NCL ||
             picture.colorspace == AVCOL_SPC_BT2020_CL)
        standard = ColourStandard::Bt2020;
    // Only AVCOL_RANGE_JPEG counts as full range; unspecified range is treated as limited.
    return makeColourMatrix(standard, picture.color_range == AVCOL_RANGE_JPEG);
}

} // namespace

// Returns false after logging, so callers can chain it in conditions and decide whether to stop.
bool cudaSucceeded(cudaError_t result, const char* file, int line)
{
    if (result == cudaSuccess)
        return true;
    Ostra::logError("Cuda error (%d, %s), file: %s, line: %d", static_cast<int>(result),
                    cudaGetErrorName(result), file, line);
    return false;
}

bool CudaVideoFrameBuilder::deviceAvailable()
{
    // A failing query, for example with no driver, counts as no device, just like a count of zero.
    int count = 0;
    return cudaGetDeviceCount(&count) == cudaSuccess && count > 0;
}

CudaVideoFrameBuilder::~CudaVideoFrameBuilder()
{
    // Either handle may still be null if no GPU path ever ran.
    if (m_staging)
        PLEXA_CUDA_CHECK(cudaFree(m_staging));
    if (m_stream)
        PLEXA_CUDA_CHECK(cudaStreamDestroy(m_stream));
}

bool CudaVideoFrameBuilder::ensureStaging(std::size_t sizeBytes)
{
    // The stream is created lazily on the first GPU conversion; a failure makes the caller skip
    // the picture.
    if (!m_stream && !PLEXA_CUDA_CHECK(cudaStreamCreate(&m_stream)))
        return false;
    // Reuse needs an exact size match, so any size change, larger or smaller, reallocates. A
    // 1920x1080 planar picture with pitches 1920/960 needs 2073600 + 2 x 518400 = 3110400 bytes.
    if (m_staging && m_stagingBytes == sizeBytes)
        return true;
    if (m_staging)
        PLEXA_CUDA_CHECK(cudaFree(m_staging));
    // Cleared first so that a failed cudaMalloc leaves no stale pointer or size behind.
    m_staging = nullptr;
    m_stagingBytes = 0;
    if (!PLEXA_CUDA_CHECK(cudaMalloc(&m_staging, sizeBytes)))
        return false;
    m_stagingBytes = sizeBytes;
    return true;
}

void CudaVideoFrameBuilder::convert(std::uint8_t* destination, int, int lineSize, int width,
                                    int height, const AVFrame& picture)
{
    const GpuPath path = gpuPathFor(picture);
    if (path == GpuPath::Software) {
        convertInSoftware(destination, lineSize, width, height, picture);
        return;
    }
    // The kernels do not scale: a picture of another size leaves the frame as it was.
    if (picture.width != width || picture.height != height) {
        // Logged once per builder. Later mismatches return silently, and the frame keeps its
        // previous picture.
        if (!m_reportedSize)
            Ostra::logError("CudaVideoFrameBuilder: picture %dx%d does not fit the %dx%d frames",
                            picture.width, picture.height, width, height);
        m_reportedSize = true;
        return;
    }
    const ColourMatrix matrix = matrixFor(picture);
    const RgbaPicture target{destination, lineSize, width, height};
    // For 1920x1080: blocksX = (960 + 31) / 32 = 30, blocksY = (540 + 1) / 2 = 270.
    const LaunchGrid grid = launchGridFor(width, height);
    if (path == GpuPath::Nv12Surface) {
        // The kernel reads the surface in place; asking for 1 byte only makes sure the stream
        // exists. A staging buffer of another size is replaced by a 1-byte one.
        if (!ensureStaging(1))
            return;
        launchNv12ToRgba(
            matrix, {picture.data[0], picture.linesize[0], picture.data[1], picture.linesize[1]},
            target, grid, m_stream);
    } else {
        // An odd height has one more chroma row than height / 2.
        const std::size_t lumaBytes = static_cast<std::size_t>(picture.linesize[0]) * height;
        // For height 1081, (1081 + 1) / 2 = 541 chroma rows.
        const std::size_t chromaBytes =
            static_cast<std::size_t>(picture.linesize[1]) * ((height + 1) / 2);
        // PlanarPlanes carries one chroma pitch, so pictures whose U and V pitches differ are
        // dropped.
        if (picture.linesize[1] != picture.linesize[2] ||
            !ensureStaging(lumaBytes + 2 * chromaBytes))
            return;
        // Staging holds Y, then U, then V back to back.
        std::uint8_t* u = m_staging + lumaBytes;
        std::uint8_t* v = u + chromaBytes;
        PLEXA_CUDA_CHECK(cudaMemcpyAsync(m_staging, picture.data[0], lumaBytes,
                                         cudaMemcpyHostToDevice, m_stream));
        PLEXA_CUDA_CHECK(
            cudaMemcpyAsync(u, picture.data[1], chromaBytes, cudaMemcpyHostToDevice, m_stream));
        PLEXA_CUDA_CHECK(
            cudaMemcpyAsync(v, picture.data[2], chromaBytes, cudaMemcpyHostToDevice, m_stream));
        launchYuv420pToRgba(matrix, {m_staging, picture.linesize[0], u, v, picture.linesize[1]},
                            target, grid, m_stream);
    }
    // Picks up launch errors that the asynchronous launch itself does not return.
    PLEXA_CUDA_CHECK(cudaGetLastError());
    // The decoder reuses the picture's memory once this returns.
    PLEXA_CUDA_CHECK(cudaStreamSynchronize(m_stream));
}

void CudaVideoFrameBuilder::convertInSoftware(std::uint8_t* destination, int lineSize, int width,
                                              int height, const AVFrame& picture)
{
    // Warns once per builder, not per picture.
    if (!m_reportedSoftware)
        Ostra::logWarning("Picture format %d is converted in software", picture.format);
    m_reportedSoftware = true;
    const SwsVideoFrameBuilder::Layout layout = SwsVideoFrameBuilder::layout(width, height);
    // A zero layout leaves the frame unchanged.
    if (layout.sizeBytes == 0)
        return;
    // The host buffer is kept across pictures and reallocated only when the size changes.
    if (m_softwarePixels.size() != static_cast<std::size_t>(layout.sizeBytes))
        m_softwarePixels.assign(static_cast<std::size_t>(layout.sizeBytes), 0);
    m_software.convert(m_softwarePixels.data(), layout.sizeBytes, layout.lineSize, width, height,
                       picture);
    // Copies width x 4 bytes per row, from the host pitch to the device pitch.
    PLEXA_CUDA_CHECK(
        cudaMemcpy2D(destination, static_cast<std::size_t>(lineSize), m_softwarePixels.data(),
                     static_cast<std::size_t>(layout.lineSize), static_cast<std::size_t>(width) * 4,
                     static_cast<std::size_t>(height), cudaMemcpyHostToDevice));
}

AbstractVideoFrame* CudaVideoFrameBuilder::createFrame(int width, int height)
{
    // The frame keeps a reference to this builder, so the builder must outlive its frames.
    return new CudaVideoFrame(width, height, *this);
}

// For 1920x1080: 8294400 bytes, with rows of 7680 bytes and no padding. If cudaMalloc fails,
// m_pixels stays null, and fill and upload then skip the pixels.
CudaVideoFrame::CudaVideoFrame(int width, int height, CudaVideoFrameBuilder& builder)
    : AbstractVideoFrame(width, height), m_builder(builder), m_sizeBytes(width * height * 4),
      m_lineSize(width * 4)
{
    PLEXA_CUDA_CHECK(cudaMalloc(&m_pixels, static_cast<std::size_t>(m_sizeBytes)));
}

CudaVideoFrame::~CudaVideoFrame()
{
    // The interop registration is released before the device buffer.
    if (m_resource)
        PLEXA_CUDA_CHECK(cudaGraphicsUnregisterResource(m_resource));
    if (m_pixels)
        PLEXA_CUDA_CHECK(cudaFree(m_pixels));
}

void CudaVideoFrame::fill(const AVFrame& picture, std::int64_t timeMs)
{
    // The time is recorded even when there is no device buffer to convert into.
    m_timeMs = timeMs;
    if (!m_pixels)
        return;
    m_builder.convert(m_pixels, m_sizeBytes, m_lineSize, m_width, m_height, picture);
    // Tells upload there is content it has not copied yet.
    m_newPicture = true;
}

void CudaVideoFrame::upload()
{
    GL::Texture& target = texture();
    if (!m_newPicture || !m_pixels)
        return;
    // Cleared before mapping, so a failed map or copy is not retried for this picture.
    m_newPicture = false;
    // The texture is registered lazily on the first upload and then kept. Write-discard fits
    // because CUDA only writes the texture.
    if (!m_resource &&
        !PLEXA_CUDA_CHECK(cudaGraphicsGLRegisterImage(&m_resource, target.name(), GL_TEXTURE_2D,
                                                      cudaGraphicsRegisterFlagsWriteDiscard)))
        return;
    if (!PLEXA_CUDA_CHECK(cudaGraphicsMapResources(1, &m_resource)))
        return;
    cudaArray_t array = nullptr;
    // The source pitch equals the row width, so m_lineSize serves as both pitch and row bytes for
    // m_height rows.
    if (PLEXA_CUDA_CHECK(cudaGraphicsSubResourceGetMappedArray(&array, m_resource, 0, 0)))
        PLEXA_CUDA_CHECK(
            cudaMemcpy2DToArray(array, 0, 0, m_pixels, static_cast<std::size_t>(m_lineSize),
                                static_cast<std::size_t>(m_lineSize),
                                static_cast<std::size_t>(m_height), cudaMemcpyDeviceToDevice));
    // Runs after any successful map, even if the copy failed, so GL can use the texture again.
    PLEXA_CUDA_CHECK(cudaGraphicsUnmapResources(1, &m_resource));
}
