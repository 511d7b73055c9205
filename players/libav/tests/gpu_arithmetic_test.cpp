// The GPU converter's arithmetic, run on the host (no device needed): which pictures go to the
// kernels, the colours against libswscale, and launches that cover odd picture sizes to the last
// row and column.
#include "cuda/gpu_path.h"
#include "cuda/yuv_to_rgb.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::string formatName(AVPixelFormat format)
{
    const char* name = av_get_pix_fmt_name(format);
    return name ? name : "none";
}

// Every thread of the launch the converter makes for a width x height picture, run in turn.
template <typename Block> void runLaunch(int width, int height, Block block)
{
    const LaunchGrid grid = launchGridFor(width, height);
    for (unsigned by = 0; by < grid.blocksY; ++by)
        for (unsigned bx = 0; bx < grid.blocksX; ++bx)
            for (unsigned ty = 0; ty < grid.threadsY; ++ty)
                for (unsigned tx = 0; tx < grid.threadsX; ++tx)
                    block(static_cast<int>(bx * grid.threadsX + tx),
                          static_cast<int>(by * grid.threadsY + ty));
}

// Chroma is constant over 8 x 8 areas, so swscale's chroma interpolation and the kernels' shared
// chroma pair agree away from the areas' edges; those pixels are compared with the colour matrix
// and range the picture is tagged with.
struct MatrixCase
{
    const char* name;
    AVColorSpace space;
    AVColorRange range;
    ColourStandard standard;
};

class GpuArithmetic : public ::testing::TestWithParam<MatrixCase>
{
};

TEST_P(GpuArithmetic, MatchesSwscaleWithinOnePerChannel)
{
    constexpr int Width = 64, Height = 48;
    AVFrame* picture = av_frame_alloc();
    picture->width = Width;
    picture->height = Height;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->colorspace = GetParam().space;
    picture->color_range = GetParam().range;
    ASSERT_GE(av_frame_get_buffer(picture, 0), 0);
    std::mt19937 random(7);
    // Limited range pictures keep to the legal values (swscale wraps some beyond them).
    const bool full = GetParam().range == AVCOL_RANGE_JPEG;
    std::uniform_int_distribution<int> value(full ? 0 : 16, full ? 255 : 235);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            picture->data[0][y * picture->linesize[0] + x] =
                static_cast<std::uint8_t>(value(random));
    for (int y = 0; y < Height / 2; ++y) {
        for (int x = 0; x < Width / 2; ++x) {
            // One chroma pair per 8 x 8 picture area (4 x 4 chroma samples).
            std::mt19937 area(static_cast<unsigned>((y / 4) * 100 + x / 4));
            picture->data[1][y * picture->linesize[1] + x] = static_cast<std::uint8_t>(value(area));
            picture->data[2][y * picture->linesize[2] + x] = static_cast<std::uint8_t>(value(area));
        }
    }

    // swscale at its most exact, so its own fast rounding is not what is measured.
    SwsContext* scaler = sws_getContext(
        Width, Height, AV_PIX_FMT_YUV420P, Width, Height, AV_PIX_FMT_RGBA,
        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    ASSERT_NE(scaler, nullptr);
    const int* coefficients = sws_getCoefficients(GetParam().space);
    sws_setColorspaceDetails(scaler, coefficients, GetParam().range == AVCOL_RANGE_JPEG,
                             coefficients, 1, 0, 1 << 16, 1 << 16);
    std::vector<std::uint8_t> expected(Width * Height * 4);
    std::uint8_t* planes[4] = {expected.data(), nullptr, nullptr, nullptr};
    const int lineSizes[4] = {Width * 4, 0, 0, 0};
    sws_scale(scaler, picture->data, picture->linesize, 0, Height, planes, lineSizes);
    sws_freeContext(scaler);

    const ColourMatrix matrix =
        makeColourMatrix(GetParam().standard, GetParam().range == AVCOL_RANGE_JPEG);
    std::vector<std::uint8_t> converted(Width * Height * 4);
    const PlanarPlanes source{picture->data[0], picture->linesize[0], picture->data[1],
                              picture->data[2], picture->linesize[1]};
    const RgbaPicture target{converted.data(), Width * 4, Width, Height};
    runLaunch(Width, Height,
              [&](int x, int y) { convertPlanarBlock(matrix, source, target, x, y); });
    int worst = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5)
                continue; // near an area's edge swscale blends two chroma pairs
            for (int channel = 0; channel < 4; ++channel) {
                const int index = (y * Width + x) * 4 + channel;
                worst = std::max(worst, std::abs(converted[index] - expected[index]));
            }
        }
    }
    EXPECT_LE(worst, 1);
    av_frame_free(&picture);
}

INSTANTIATE_TEST_SUITE_P(Matrices, GpuArithmetic,
                         ::testing::Values(MatrixCase{"Bt709Limited", AVCOL_SPC_BT709,
                                                      AVCOL_RANGE_MPEG, ColourStandard::Bt709},
                                           MatrixCase{"Bt601Limited", AVCOL_SPC_SMPTE170M,
                                                      AVCOL_RANGE_MPEG, ColourStandard::Bt601},
                                           MatrixCase{"Bt709Full", AVCOL_SPC_BT709,
                                                      AVCOL_RANGE_JPEG, ColourStandard::Bt709}),
                         [](const ::testing::TestParamInfo<MatrixCase>& param) {
                             return std::string(param.param.name);
                         });

// A 4:2:0 picture with rows padded past their width, as decoders lay them out: odd sizes have
// ceil(width / 2) x ceil(height / 2) chroma samples.
struct Yuv420Fixture
{
    Yuv420Fixture(int pictureWidth, int pictureHeight)
        : width(pictureWidth), height(pictureHeight), lumaPitch(width + 5),
          chromaWidth((width + 1) / 2), chromaHeight((height + 1) / 2),
          chromaPitch(chromaWidth + 3), luma(lumaPitch * height), u(chromaPitch * chromaHeight),
          v(u.size()), nv12(2 * chromaPitch * chromaHeight)
    {
        std::mt19937 random(static_cast<unsigned>(width * 1000 + height));
        std::uniform_int_distribution<int> value(16, 235);
        for (auto* plane : {&luma, &u, &v})
            for (auto& sample : *plane)
                sample = static_cast<std::uint8_t>(value(random));
        for (int y = 0; y < chromaHeight; ++y) {
            for (int x = 0; x < chromaWidth; ++x) {
                nv12[y * 2 * chromaPitch + 2 * x] = u[y * chromaPitch + x];
                nv12[y * 2 * chromaPitch + 2 * x + 1] = v[y * chromaPitch + x];
            }
        }
    }
    // Pixel (x, y) takes the chroma sample of its 2 x 2 area.
    std::uint32_t expected(const ColourMatrix& matrix, int x, int y) const
    {
        const int chroma = (y / 2) * chromaPitch + x / 2;
        return yuvToRgba(matrix, luma[y * lumaPitch + x], u[chroma], v[chroma]);
    }

    int width, height, lumaPitch, chromaWidth, chromaHeight, chromaPitch;
    std::vector<std::uint8_t> luma, u, v, nv12;
};

struct PictureSize
{
    int width;
    int height;
};

class GpuLaunch : public ::testing::TestWithParam<PictureSize>
{
};

// Every pixel of the picture is converted with its own chroma, the last odd row and column
// included, and nothing past the picture's width (the row padding) is written.
TEST_P(GpuLaunch, CoversEveryPixelOfOddSizesAndNothingBeyond)
{
    const auto [width, height] = GetParam();
    const Yuv420Fixture picture(width, height);
    const ColourMatrix matrix = makeColourMatrix(ColourStandard::Bt709, false);
    constexpr std::uint32_t Untouched = 0x12345678;
    const int pitchPixels = width + 3;
    const struct
    {
        const char* layout;
        std::function<void(const RgbaPicture&, int, int)> block;
    } layouts[] = {
        {"NV12",
         [&](const RgbaPicture& target, int x, int y) {
             convertNv12Block(matrix,
                              {picture.luma.data(), picture.lumaPitch, picture.nv12.data(),
                               2 * picture.chromaPitch},
                              target, x, y);
         }},
        {"planar",
         [&](const RgbaPicture& target, int x, int y) {
             convertPlanarBlock(matrix,
                                {picture.luma.data(), picture.lumaPitch, picture.u.data(),
                                 picture.v.data(), picture.chromaPitch},
                                target, x, y);
         }},
    };
    for (const auto& layout : layouts) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pitchPixels) * height,
                                          Untouched);
        const RgbaPicture target{reinterpret_cast<std::uint8_t*>(pixels.data()), pitchPixels * 4,
                                 width, height};
        runLaunch(width, height, [&](int x, int y) { layout.block(target, x, y); });
        int wrong = 0;
        int padding = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < pitchPixels; ++x) {
                const std::uint32_t pixel = pixels[y * pitchPixels + x];
                if (x >= width)
                    padding += pixel != Untouched;
                else if (pixel != picture.expected(matrix, x, y))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << layout.layout << " " << width << " x " << height;
        EXPECT_EQ(padding, 0) << layout.layout << " " << width << " x " << height;
    }
}

// Sizes around the launch's block edges (a block of threads covers 64 x 4 pixels).
INSTANTIATE_TEST_SUITE_P(Sizes, GpuLaunch,
                         ::testing::Values(PictureSize{1, 1}, PictureSize{2, 2}, PictureSize{5, 3},
                                           PictureSize{64, 4}, PictureSize{65, 5},
                                           PictureSize{129, 7}, PictureSize{3, 130}),
                         [](const ::testing::TestParamInfo<PictureSize>& param) {
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

TEST(GpuLaunchGrid, AnEmptyPictureLaunchesNothing)
{
    for (const PictureSize size : {PictureSize{0, 4}, PictureSize{4, 0}, PictureSize{-2, -2}}) {
        const LaunchGrid grid = launchGridFor(size.width, size.height);
        EXPECT_EQ(grid.blocksX * grid.blocksY, 0u) << size.width << " x " << size.height;
    }
}

// What the kernels take: 8-bit 4:2:0 only, NV12 on the GPU or planar in host memory. GPU surfaces
// of other layouts share the one AV_PIX_FMT_CUDA format and must be told apart by their layout.
TEST(GpuPathChoice, KernelsTakeOnlyThe420LayoutsTheyRead)
{
    const struct
    {
        AVPixelFormat format;
        AVPixelFormat surface;
        GpuPath path;
    } cases[] = {
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_NV12, GpuPath::Nv12Surface},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_P010LE, GpuPath::Software},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_P016LE, GpuPath::Software},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV444P, GpuPath::Software},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV444P16LE, GpuPath::Software},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_NONE, GpuPath::Software},
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE, GpuPath::PlanarHost},
        {AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_NONE, GpuPath::Software},
        {AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE, GpuPath::Software},
        {AV_PIX_FMT_YUV444P, AV_PIX_FMT_NONE, GpuPath::Software},
        {AV_PIX_FMT_NV12, AV_PIX_FMT_NONE, GpuPath::Software},
        {AV_PIX_FMT_NONE, AV_PIX_FMT_NONE, GpuPath::Software},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gpuPathFor(c.format, c.surface), c.path)
            << formatName(c.format) << " / " << formatName(c.surface);
    }
    // A picture in host memory is judged by its own format.
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    EXPECT_EQ(gpuPathFor(*picture), GpuPath::PlanarHost);
    picture->format = AV_PIX_FMT_YUV444P;
    EXPECT_EQ(gpuPathFor(*picture), GpuPath::Software);
    av_frame_free(&picture);
}

// Before the decoder has made its surface pool, the stream's own format tells the layout the GPU
// decoder will deliver; only 8-bit 4:2:0 is known to come as NV12.
TEST(GpuPathChoice, DecoderWithoutASurfacePoolIsJudgedByItsStream)
{
    const struct
    {
        AVPixelFormat decoderFormat;
        AVPixelFormat streamFormat;
        int surface;
    } cases[] = {
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_NV12},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_NONE},
        {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV444P, AV_PIX_FMT_NONE},
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE}, // decoded in software
    };
    for (const auto& c : cases) {
        AVCodecContext* decoder = avcodec_alloc_context3(nullptr);
        ASSERT_NE(decoder, nullptr);
        decoder->pix_fmt = c.decoderFormat;
        decoder->sw_pix_fmt = c.streamFormat;
        EXPECT_EQ(surfaceFormatOf(*decoder), c.surface) << formatName(c.streamFormat);
        avcodec_free_context(&decoder);
    }
}

} // namespace
