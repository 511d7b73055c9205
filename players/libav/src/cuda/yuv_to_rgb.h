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

// Converts the block at (x, y), x and y even, that shares the chroma pair (u, v) of a 4:2:0
// picture of width x height: 2 x 2 pixels, one column or row fewer at the right and bottom edges
// of an odd-sized picture. The destination holds RGBA pixels, `destinationPitch` bytes per row.
PLEXA_HOST_DEVICE inline void convertBlock(const ColourMatrix& matrix, const std::uint8_t* luma,
                                           int lumaPitch, int u, int v, std::uint8_t* destination,
                                           int destinationPitch, int x, int y, int width,
                                           int height)
{
    const int columns = width - x < 2 ? width - x : 2;
    const int rows = height - y < 2 ? height - y : 2;
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* lumaRow = luma + (y + row) * lumaPitch + x;
        auto* out =
            reinterpret_cast<std::uint32_t*>(destination + (y + row) * destinationPitch) + x;
        for (int column = 0; column < columns; ++column)
            out[column] = yuvToRgba(matrix, lumaRow[column], u, v);
    }
}

// Semi-planar 4:2:0 (NV12): a luma plane, then one plane of interleaved U V pairs.
struct Nv12Planes
{
    const std::uint8_t* luma;
    int lumaPitch;
    const std::uint8_t* chroma;
    int chromaPitch;
};

// Planar 4:2:0: separate U and V planes of one pitch.
struct PlanarPlanes
{
    const std::uint8_t* luma;
    int lumaPitch;
    const std::uint8_t* u;
    const std::uint8_t* v;
    int chromaPitch;
};

struct RgbaPicture
{
    std::uint8_t* pixels;
    int pitch; // bytes per row
    int width;
    int height;
};

// One kernel thread's work: the block in column `blockX`, row `blockY` of 2 x 2 blocks. Threads
// beyond the picture (the launch grid rounds up) do nothing. An odd width's last block column
// reads the last chroma sample of its row, an odd height's last block row the last chroma row.
PLEXA_HOST_DEVICE inline void convertNv12Block(const ColourMatrix& matrix, const Nv12Planes& source,
                                               const RgbaPicture& target, int blockX, int blockY)
{
    const int x = blockX * 2;
    const int y = blockY * 2;
    if (x >= target.width || y >= target.height)
        return;
    const std::uint8_t* pair = source.chroma + blockY * source.chromaPitch + blockX * 2;
    convertBlock(matrix, source.luma, source.lumaPitch, pair[0], pair[1], target.pixels,
                 target.pitch, x, y, target.width, target.height);
}

PLEXA_HOST_DEVICE inline void convertPlanarBlock(const ColourMatrix& matrix,
                                                 const PlanarPlanes& source,
                                                 const RgbaPicture& target, int blockX, int blockY)
{
    const int x = blockX * 2;
    const int y = blockY * 2;
    if (x >= target.width || y >= target.height)
        return;
    const int chromaIndex = blockY * source.chromaPitch + blockX;
    convertBlock(matrix, source.luma, source.lumaPitch, source.u[chromaIndex],
                 source.v[chromaIndex], target.pixels, target.pitch, x, y, target.width,
                 target.height);
}
