#pragma once
// The GPU converter's arithmetic, shared by its kernels and by the host (tests compare it with
// libswscale): one colour matrix, and YUV to opaque RGBA for one pixel and for a 2 x 2 block
// sharing one chroma pair.
#include <cstdint>

#if defined(__CUDACC__)
#define PLEXA_HOST_DEVICE __host__ __device__
#else
#define PLEXA_HOST_DEVICE
#endif

struct ColourMatrix
{
    float rows[3][3]; // R, G, B from (Y - black) x lumaScale, (U - mid) x chromaScale, (V - mid) x
                      // chromaScale
    float black;
    float chromaMid;
    float lumaScale;
    float chromaScale;
};

// Standards by FFmpeg's colour-space numbers.
enum class ColourStandard
{
    Bt709,
    Bt601,
    Bt2020
};

// Limited range stretches luma from 16..235 (219 steps) and chroma from 16..240 (224 steps) to
// the full 255; full range ("JPEG") uses the values as they are.
ColourMatrix makeColourMatrix(ColourStandard standard, bool fullRange);

PLEXA_HOST_DEVICE inline std::uint8_t clampToByte(float value)
{
    value += 0.5f;
    return static_cast<std::uint8_t>(value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value));
}

PLEXA_HOST_DEVICE inline std::uint32_t yuvToRgba(const ColourMatrix& matrix, int y, int u, int v)
{
    const float luma = (static_cast<float>(y) - matrix.black) * matrix.lumaScale;
    const float cb = (static_cast<float>(u) - matrix.chromaMid) * matrix.chromaScale;
    const float cr = (static_cast<float>(v) - matrix.chromaMid) * matrix.chromaScale;
    const std::uint32_t red =
        clampToByte(matrix.rows[0][0] * luma + matrix.rows[0][1] * cb + matrix.rows[0][2] * cr);
    const std::uint32_t green =
        clampToByte(matrix.rows[1][0] * luma + matrix.rows[1][1] * cb + matrix.rows[1][2] * cr);
    const std::uint32_t blue =
        clampToByte(matrix.rows[2][0] * luma + matrix.rows[2][1] * cb + matrix.rows[2][2] * cr);
    return red | (green << 8) | (blue << 16) | (0xFFu << 24); // RGBA bytes in memory, opaque
}

// Converts the 2 x 2 block at (x, y), x and y even, of a 4:2:0 picture whose chroma pair for
// the block is (u, v); the destination holds RGBA pixels, `destinationPitch` bytes per row.
PLEXA_HOST_DEVICE inline void convertBlock2x2(const ColourMatrix& matrix, const std::uint8_t* luma,
                                              int lumaPitch, int u, int v,
                                              std::uint8_t* destination, int destinationPitch,
                                              int x, int y)
{
    for (int row = 0; row < 2; ++row) {
        const std::uint8_t* lumaRow = luma + (y + row) * lumaPitch + x;
        auto* out =
            reinterpret_cast<std::uint32_t*>(destination + (y + row) * destinationPitch) + x;
        out[0] = yuvToRgba(matrix, lumaRow[0], u, v);
        out[1] = yuvToRgba(matrix, lumaRow[1], u, v);
    }
}
