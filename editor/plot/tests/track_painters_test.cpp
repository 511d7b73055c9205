// The painters on an image: the movement scale (fixed up to 32767, the whole row rescaled by a
// larger value) and the trigger channels' heights.
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_test_storage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>
#include <thread>

namespace {

constexpr int Width = 400;
constexpr int Height = 90;

QImage paintTrack(SDK::ITrackStorage& storage, int trackId, int first, int last)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    {
        PainterDevice device(painter);
        storage.trackPainter(trackId)->paint(device, {first, last}, image.rect());
    }
    return image;
}

// Rows holding any pixel of that colour.
std::set<int> rowsWithColour(const QImage& image, QColor colour)
{
    std::set<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                rows.insert(y);
    return rows;
}

} // namespace

TEST(MovementTrackPainter, ValuesWithinFullScaleKeepTheScaleALargerValueRescalesTheRow)
{
    const struct
    {
        const char* what;
        int outlier;
        int expectedY; // of the constant value 32767
    } cases[] = {
        {"within full scale", 32767, 7},      // 45 - 90 * 32767 * 0.5 / 39320 = 7.5
        {"one sample at 65534", 65534, 26},   // range 78640: 45 - 18.75
        {"one sample at -65534", -65534, 26}, // the largest absolute value counts
    };
    for (const auto& c : cases) {
        PlotTestStorage test(2000, {0});
        std::vector<int> samples(2000, 32767);
        samples[1999] = c.outlier; // beyond the drawn range: only the scale sees it
        test.setMovement(0, samples);
        const std::set<int> rows =
            rowsWithColour(paintTrack(*test.storage, 0, 0, 1000), PlotColours::movement());
        EXPECT_EQ(rows, std::set<int>{c.expectedY}) << c.what;
    }
}

TEST(MovementTrackPainter, ScaleFollowsAChangeOnceTheChangeIsAnnounced)
{
    PlotTestStorage test(2000, {0});
    test.setMovement(0, std::vector<int>(2000, 32767));
    EXPECT_EQ(rowsWithColour(paintTrack(*test.storage, 0, 0, 1000), PlotColours::movement()),
              std::set<int>{7});
    std::vector<int> louder(2000, 32767);
    louder[1500] = 65534;
    test.setMovement(0, louder); // an effect: the window announces it
    EXPECT_EQ(rowsWithColour(paintTrack(*test.storage, 0, 0, 1000), PlotColours::movement()),
              std::set<int>{26});
}

TEST(MovementTrackPainter, TheThreadThatChangedTheSamplesScansForTheNextPaint)
{
    PlotTestStorage test(2000, {0, 1});
    std::vector<int> louder(2000, 32767);
    louder[1500] = 65534;
    test.storage->applyTransformation(SDK::SetTrackDataTransformation(louder, {}), 0);
    std::thread([&test] { test.changes->bumpAndRescan(); }).join(); // as an effect's worker does
    // Changed again unannounced: a paint that scanned itself would see it, this one does not.
    test.storage->applyTransformation(
        SDK::SetTrackDataTransformation(std::vector<int>(2000, 32767), {}), 0);
    EXPECT_EQ(rowsWithColour(paintTrack(*test.storage, 0, 0, 1000), PlotColours::movement()),
              std::set<int>{26});
    test.storage->removeTrack(1); // its painter leaves the counter with it
    test.changes->bumpAndRescan();
    EXPECT_EQ(rowsWithColour(paintTrack(*test.storage, 0, 0, 1000), PlotColours::movement()),
              std::set<int>{7});
}

TEST(TriggerTrackPainter, EachChannelDrawsAtItsOwnHeight)
{
    const struct
    {
        unsigned char sample;
        std::set<int> channels;
    } cases[] = {
        {0x80, {0}}, {0x01, {7}}, {0x81, {0, 7}}, {0x00, {}}, {0xff, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        PlotTestStorage test(3000, {6});
        test.setTriggers(std::vector<unsigned char>(3000, c.sample));
        const QImage image = paintTrack(*test.storage, 6, 0, 2999);
        for (int channel = 0; channel < TriggerTrackPainter::ChannelCount; ++channel) {
            const std::set<int> rows = rowsWithColour(image, PlotColours::triggerChannel(channel));
            if (c.channels.count(channel)) {
                EXPECT_EQ(rows, std::set<int>{Height * (channel + 1) / 9})
                    << int(c.sample) << " channel " << channel;
            } else {
                EXPECT_TRUE(rows.empty()) << int(c.sample) << " channel " << channel;
            }
        }
    }
}

TEST(TriggerTrackPainter, APulseDrawsOnlyWhereTheChannelStaysSet)
{
    PlotTestStorage test(400, {6});
    std::vector<unsigned char> samples(400, 0);
    for (int i = 100; i < 200; ++i)
        samples[static_cast<std::size_t>(i)] = 0x80;
    test.setTriggers(samples);
    const QImage image = paintTrack(*test.storage, 6, 0, 399);
    const int y = Height / 9;
    EXPECT_EQ(image.pixelColor(150, y), PlotColours::triggerChannel(0));
    EXPECT_EQ(image.pixelColor(50, y), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(300, y), QColor(Qt::black));
}
