/*
 * Builds the YUV-to-RGB matrix from a standard's red and blue luma weights, plus the offset and
 * scale of limited or full range.
 */
#include "yuv_to_rgb.h"

ColourMatrix makeColourMatrix(ColourStandard standard, bool fullRange)
{
    // BT.709 is the default weighting.
    float wr = 0.2126f;
    float wb = 0.0722f;
    if (standard == ColourStandard::Bt601) {
        wr = 0.299f;
        wb = 0.114f;
    } else if (standard == ColourStandard::Bt2020) {
        wr = 0.2627f;
        wb = 0.0593f;
    }
    const float wg = 1.0f - wb - wr;
    // For BT.709: R gains (1 - 0.2126) / 0.5 = 1.5748 per unit of V, and B gains 1.8556 per unit
    // of U.
    ColourMatrix matrix = {{{1.0f, 0.0f, (1.0f - wr) / 0.5f},
                            {1.0f, -wb * (1.0f - wb) / 0.5f / wg, -wr * (1.0f - wr) / 0.5f / wg},
                            {1.0f, (1.0f - wb) / 0.5f, 0.0f}},
                           fullRange ? 0.0f : 16.0f,
                           128.0f,
                           fullRange ? 1.0f : 255.0f / 219.0f,
                           fullRange ? 1.0f : 255.0f / 224.0f};
    return matrix;
}
