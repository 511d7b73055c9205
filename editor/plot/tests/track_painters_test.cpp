// The painters on an image: the movement scale (fixed up to 32767, the whole row rescaled by a
// larger value), the envelope per pixel column, the trigger channels' heights and marks, and
// what a painter tells about a sample.
#include "gui_test_support.h"
#include "painter_device.h"
#include "plot_colours.h"
#include "plot_geometry.h"
#include "plot_test_storage.h"
#include "sample_blocks.h"
#include "track_rows_controller.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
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

// Calls check(first, end) for 2000 spans of 0..count picked at random (the same every run),
// short and long, anywhere.
template <typename Check> void forRandomSpans(int count, const Check& check)
{
    unsigned pick = 3;
    for (int round = 0; round < 2000; ++round) {
        pick = pick * 1103515245u + 12345u;
        const int first = static_cast<int>(pick >> 4) % count;
        pick = pick * 1103515245u + 12345u;
        check(first, first + 1 + static_cast<int>(pick >> 4) % (count - first));
    }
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

// Columns 0..Width-1 whose pixels in that colour span at least rows top..bottom.
static std::vector<int> columnsSpanning(const QImage& image, QColor colour, int top, int bottom)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        bool all = true;
        for (int y = top; y <= bottom && all; ++y)
            all = image.pixelColor(x, y) == colour;
        if (all)
            columns.push_back(x);
    }
    return columns;
}

TEST(MovementTrackPainter, EachColumnSpansTheLowestToTheHighestSampleItStandsFor)
{
    // A 70 ms wave over half an hour: hundreds of periods per column at full zoom-out, where a
    // sample per column draws slow waves that are not there; zoomed into a few periods, a line.
    constexpr int Count = 180000;
    PlotTestStorage test(Count, {0});
    std::vector<int> fast(Count);
    for (int i = 0; i < Count; ++i)
        fast[static_cast<std::size_t>(i)] = static_cast<int>(30000 * std::sin(i * 2 * M_PI / 7));
    test.setMovement(0, fast);
    // The range is 39320 (32767 * 1.2): +-29800 (the wave's peaks) lie 34 px either side of 45.
    const int top = 45 - 33;
    const int bottom = 45 + 33;
    const struct
    {
        const char* what;
        int first;
        int last;
        int bandColumns; // columns drawn from peak to trough
    } cases[] = {
        // The last column stands for the view's last sample alone (it sits at the right edge).
        {"the whole path", 0, Count - 1, Width - 1},
        {"a column of about 8 samples", 1000, 1000 + 8 * (Width - 1), Width - 1},
        {"a sample every 20 columns", 1000, 1000 + (Width - 1) / 20, 0},
    };
    for (const auto& c : cases) {
        const QImage image = paintTrack(*test.storage, 0, c.first, c.last);
        const auto band = columnsSpanning(image, PlotColours::movement(), top, bottom);
        EXPECT_EQ(static_cast<int>(band.size()), c.bandColumns) << c.what;
        EXPECT_FALSE(rowsWithColour(image, PlotColours::movement()).empty()) << c.what;
    }

    // A slow wave stays a thin line at every zoom: no column spans more than its slope.
    std::vector<int> slow(Count);
    for (int i = 0; i < Count; ++i)
        slow[static_cast<std::size_t>(i)] =
            static_cast<int>(30000 * std::sin(i * 2 * M_PI / Count));
    test.setMovement(0, slow);
    EXPECT_TRUE(columnsSpanning(paintTrack(*test.storage, 0, 0, Count - 1), PlotColours::movement(),
                                45 - 10, 45 + 10)
                    .empty());
}

TEST(SampleBlocks, SpansMatchTheSamplesAndFollowARefreshedWrite)
{
    std::vector<int> samples(5000);
    unsigned state = 7;
    for (int& value : samples) {
        state = state * 1103515245u + 12345u;
        value = static_cast<int>(state >> 8) % 60001 - 30000;
    }
    SampleBlocks blocks;
    blocks.build(samples);
    const auto check = [&](const char* what) {
        forRandomSpans(5000, [&](int first, int end) {
            const auto [low, high] =
                std::minmax_element(samples.begin() + first, samples.begin() + end);
            const ValueSpan span = blocks.span(samples, first, end);
            EXPECT_EQ(span.low, *low) << what << " " << first << ".." << end;
            EXPECT_EQ(span.high, *high) << what << " " << first << ".." << end;
        });
    };
    check("built");
    // Recording writes unannounced; the blocks over what it wrote are read again.
    for (int i = 2000; i < 2300; ++i)
        samples[static_cast<std::size_t>(i)] = i % 2 ? 32767 : -32767;
    blocks.refresh(samples, 2000, 2299);
    check("after a refreshed write");

    // The trigger track's blocks: the channels fired anywhere in a span, single rare firings
    // included.
    std::vector<unsigned char> triggers(5000, 0);
    for (int i = 0; i < 5000; i += 37 + i % 11)
        triggers[static_cast<std::size_t>(i)] = static_cast<unsigned char>(0x80 >> (i % 8));
    TriggerBlocks fired;
    fired.build(triggers);
    const auto checkFired = [&](const char* what) {
        forRandomSpans(5000, [&](int first, int end) {
            unsigned char want = 0;
            for (int i = first; i < end; ++i)
                want = static_cast<unsigned char>(want | triggers[static_cast<std::size_t>(i)]);
            EXPECT_EQ(fired.span(triggers, first, end).fired, want)
                << what << " " << first << ".." << end;
        });
    };
    checkFired("built");
    for (int i = 3000; i < 3400; ++i)
        triggers[static_cast<std::size_t>(i)] = i == 3210 ? 0x01 : 0;
    fired.refresh(triggers, 3000, 3399);
    checkFired("after a refreshed write");
}

TEST(PainterDevice, ColumnsDrawnTogetherColourTheSamePixelsAsOneByOne)
{
    // The device fills neighbouring columns' shared part in one go and the rest as slivers:
    // exactly the columns' pixels, none twice (a translucent colour would show it), for tall
    // smooth bands, spikes, flat runs, gaps between columns and lone columns.
    struct Column
    {
        int x;
        int top;
        int bottom;
    };
    std::vector<Column> smooth;
    std::vector<Column> spiky;
    for (int x = 0; x < 300; ++x) {
        const int half = static_cast<int>(35 * std::abs(std::sin(x / 7.0)));
        smooth.push_back({x, 45 - half, 45 + half});
        spiky.push_back({x, x % 5 == 0 ? 2 : 40, x % 7 == 0 ? 88 : 50});
    }
    std::vector<Column> gaps;
    for (int x = 0; x < 300; x += (x % 3) + 1)
        gaps.push_back({x, 10 + x % 20, 80 - x % 13});
    std::vector<Column> flat;
    for (int x = 0; x < 200; ++x)
        if (x < 100 || x >= 150)
            flat.push_back({x, 20, 70});
    const std::vector<Column> lone{{17, 5, 6}, {18, 40, 40}, {350, 0, 89}};
    const struct
    {
        const char* name;
        const std::vector<Column>& columns;
    } cases[] = {
        {"smooth", smooth}, {"spiky", spiky}, {"gaps", gaps}, {"flat", flat}, {"lone", lone}};
    // And written straight into an image's pixels (opaque colours; a translucent one falls back
    // to the painter), within the painter's clip rectangle.
    const QRect noClip;
    const QRect clip(10, 8, 120, 50);
    for (const QColor& colour : {QColor(80, 220, 120), QColor(200, 100, 50, 120)}) {
        for (const auto& test : cases) {
            for (const QRect& clipTo : {noClip, clip}) {
                QImage together(Width, Height, QImage::Format_RGB32);
                together.fill(Qt::black);
                QImage oneByOne = together;
                QImage direct = together;
                const auto drawColumns = [&](PainterDevice& device) {
                    device.setPenColor(colour);
                    for (const Column& column : test.columns)
                        device.drawColumn(column.x, column.top, column.bottom);
                };
                {
                    QPainter painter(&together);
                    painter.setClipRect(clipTo, clipTo.isNull() ? Qt::NoClip : Qt::ReplaceClip);
                    PainterDevice device(painter);
                    drawColumns(device);
                }
                {
                    QPainter painter(&direct);
                    painter.setClipRect(clipTo, clipTo.isNull() ? Qt::NoClip : Qt::ReplaceClip);
                    PainterDevice device(painter, direct);
                    drawColumns(device);
                }
                {
                    QPainter painter(&oneByOne);
                    painter.setClipRect(clipTo, clipTo.isNull() ? Qt::NoClip : Qt::ReplaceClip);
                    for (const Column& column : test.columns)
                        painter.fillRect(
                            QRect(column.x, column.top, 1, column.bottom - column.top + 1), colour);
                }
                EXPECT_TRUE(together == oneByOne)
                    << test.name << " alpha " << colour.alpha() << " clip " << !clipTo.isNull();
                EXPECT_TRUE(direct == oneByOne) << "direct " << test.name << " alpha "
                                                << colour.alpha() << " clip " << !clipTo.isNull();
            }
        }
    }
}

TEST(SampleBlocks, EveryColumnAtEveryZoomMatchesAScanAfterEdits)
{
    // A track of no whole number of any level's blocks, each pixel column's samples at zooms
    // from the whole track to a few samples a column, views at both ends and across level
    // edges; then edits that raise or lower a span (an old extreme must not linger).
    constexpr int Count = 50 * 4096 + 13;
    constexpr int Right = 399;
    std::vector<int> samples(Count);
    for (int i = 0; i < Count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<int>(20000 * std::sin(i / 90.0) + 9000 * std::sin(i * 1.7));
    SampleBlocks blocks;
    blocks.build(samples);
    const struct
    {
        int first;
        int last;
    } views[] = {{0, Count - 1},           {0, Count / 2},       {4000, 4600},
                 {Count - 900, Count - 1}, {32, 32 + 2 * Right}, {4095, 4095 + Right / 3}};
    const auto check = [&](const char* what) {
        for (const auto& view : views) {
            for (int column = 0; column <= Right; ++column) {
                const PlotGeometry::ColumnSamples covered =
                    PlotGeometry::columnSamples(column, Right, view.first, view.last);
                const int end = std::min(covered.end, Count);
                const auto [low, high] =
                    std::minmax_element(samples.begin() + covered.first, samples.begin() + end);
                const ValueSpan got = blocks.span(samples, covered.first, end);
                ASSERT_EQ(got.low, *low) << what << " view " << view.first << " col " << column;
                ASSERT_EQ(got.high, *high) << what << " view " << view.first << " col " << column;
            }
        }
    };
    check("built");
    const struct
    {
        int from;
        int to;
        int value;
    } edits[] = {{4090, 4100, 32000},
                 {4090, 4100, 0},
                 {0, 0, -32000},
                 {Count - 5, Count - 1, 31000},
                 {700, 12000, 5}};
    for (const auto& edit : edits) {
        std::fill(samples.begin() + edit.from, samples.begin() + edit.to + 1, edit.value);
        blocks.refresh(samples, edit.from, edit.to);
        check("edited");
    }
}

TEST(TriggerTrackPainter, EverySingleFiringMarksItsColumn)
{
    // Single samples set over half an hour, hundreds of samples per column; every one of them
    // marked, each channel at its own height, no mark anywhere else.
    constexpr int Count = 180000;
    PlotTestStorage test(Count, {6});
    std::vector<unsigned char> samples(Count, 0);
    const struct
    {
        int index;
        int channel;
    } firings[] = {{0, 0}, {1237, 7}, {90001, 3}, {90002, 4}, {Count - 1, 5}};
    for (const auto& firing : firings)
        samples[static_cast<std::size_t>(firing.index)] |=
            static_cast<unsigned char>(0x80 >> firing.channel);
    test.setTriggers(samples);
    const QImage image = paintTrack(*test.storage, 6, 0, Count - 1);
    for (const auto& firing : firings) {
        const int x = PlotGeometry::sampleX(Width - 1, firing.index, 0, Count - 1);
        const int y = Height * (firing.channel + 1) / 9;
        EXPECT_EQ(image.pixelColor(x, y), PlotColours::triggerChannel(firing.channel))
            << firing.index;
        // A tick above and below, so a lone firing is seen.
        EXPECT_EQ(image.pixelColor(x, y - 2), PlotColours::triggerChannel(firing.channel));
        EXPECT_EQ(image.pixelColor(x, y + 2), PlotColours::triggerChannel(firing.channel));
        const std::set<int> rows =
            rowsWithColour(image, PlotColours::triggerChannel(firing.channel));
        EXPECT_EQ(rows, (std::set<int>{y - 2, y - 1, y, y + 1, y + 2})) << firing.index;
    }
    int marked = 0;
    for (int x = 0; x < Width; ++x)
        marked += image.pixelColor(x, Height * 4 / 9) != QColor(Qt::black);
    EXPECT_EQ(marked, 1) << "channel 3 fires once";
}

TEST(SampleReadout, TellsTheValueOrTheChannelsUnderTheMouse)
{
    PlotTestStorage test(100, {0, 6});
    std::vector<int> values(100, 0);
    values[10] = -1234;
    test.setMovement(0, values);
    std::vector<unsigned char> triggers(100, 0);
    triggers[20] = 0x81;
    test.setTriggers(triggers);
    // Asked through the storage's paint hook, as the rows ask.
    const auto readout = [&](int trackId, int index) {
        ReadoutQuery query;
        test.storage->trackPainter(trackId)->paint(query, {index, index}, QRect());
        return query.text;
    };
    EXPECT_EQ(readout(0, 10), QStringLiteral("-1234"));
    EXPECT_EQ(readout(0, 100), QString());
    EXPECT_EQ(readout(6, 20), QStringLiteral("channels 1 8"));
    EXPECT_EQ(readout(6, 21), QStringLiteral("no trigger"));
}

TEST(MovementTrackPainter, SamplesRecordedUnannouncedShowOnceTheRowsHearOfThem)
{
    GuiTest::ApplicationFirst application;
    constexpr int Count = 180000;
    PlotTestStorage test(Count, {0});
    test.setMovement(0, std::vector<int>(Count, 0));
    TrackRowsForStorageController rows(*test.storage);
    rows.setSampleCount(Count);
    rows.rebuildForStorage();
    // Recording writes a peak into the middle; only the recorded range tells of it.
    std::vector<int> recorded(Count, 0);
    for (int i = 90000; i < 90100; ++i)
        recorded[static_cast<std::size_t>(i)] = 32767;
    test.storage->applyTransformation(SDK::SetTrackDataTransformation(recorded, {}), 0);
    rows.setRecordedRange(89000, 90050);
    rows.setRecordedRange(89000, 90120);
    const int x = PlotGeometry::sampleX(Width - 1, 90050, 0, Count - 1);
    EXPECT_EQ(paintTrack(*test.storage, 0, 0, Count - 1).pixelColor(x, 7), PlotColours::movement());
}
