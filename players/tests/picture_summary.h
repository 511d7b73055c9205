#pragma once
// A rough look at a screenshot, for tests that show the test clips' colour bars in a window.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSet>

namespace player_test {

// How much of a picture looks like the test clips' colour bars: the share of bright samples and
// the number of distinct coarse colours, over a 4-pixel grid.
struct PictureSummary
{
    double brightShare = 0;
    int colours = 0;
};

inline PictureSummary summarisePicture(const QImage& picture)
{
    int bright = 0;
    int samples = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4) {
            const QColor colour = picture.pixelColor(x, y);
            ++samples;
            if (colour.value() > 100)
                ++bright;
            colours.insert(qRgb(colour.red() & 0xC0, colour.green() & 0xC0, colour.blue() & 0xC0));
        }
    }
    PictureSummary summary;
    summary.brightShare = samples > 0 ? double(bright) / samples : 0.0;
    summary.colours = colours.size();
    return summary;
}

// The part of a screenshot that is not black (empty for an all-black one).
inline QRect pictureArea(const QImage& shot)
{
    QRect area;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) > 40)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

} // namespace player_test
