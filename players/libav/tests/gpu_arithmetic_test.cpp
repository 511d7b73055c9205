// The GPU converter's arithmetic, run on the host, against libswscale on the same 4:2:0 picture
// with the colour matrix and range the picture is tagged with.
// Chroma is constant over 8 x 8 areas, so swscale's chroma interpolation and the kernels' shared
// chroma pair agree away from the areas' edges; those pixels are compared.
#include "cuda/yuv_to_rgb.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <random>
#include <vector>

namespace {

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
    for (int y = 0; y < Height; y += 2) {
        for (int x = 0; x < Width; x += 2) {
            const int u = picture->data[1][(y / 2) * picture->linesize[1] + x / 2];
            const int v = picture->data[2][(y / 2) * picture->linesize[2] + x / 2];
            convertBlock2x2(matrix, picture->data[0], picture->linesize[0], u, v, converted.data(),
                            Width * 4, x, y);
        }
    }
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

} // namespace
