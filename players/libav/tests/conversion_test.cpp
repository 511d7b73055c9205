// Software conversion against the ffmpeg program's own RGBA output of the same picture.
#include "clip_reader.h"
#include "sws_video_frame.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The ffmpeg program writes one RGBA picture, rows packed without padding, to standard output,
// using the same bilinear scaling flag. If the run fails or times out, the output is short or
// empty, and the size assertion below stops the test.
QByteArray ffmpegRgba(const QString& clip)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral(FFMPEG_PROGRAM),
                 {"-loglevel", "error", "-i", clip, "-frames:v", "1", "-sws_flags", "bilinear",
                  "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    ffmpeg.waitForFinished(30000);
    return ffmpeg.readAllStandardOutput();
}

class SoftwareConversion : public ::testing::TestWithParam<const char*>
{
};

TEST_P(SoftwareConversion, MatchesFfmpegWithinOnePerChannel)
{
    const std::string clip = std::string(TEST_CLIP_DIR "/") + GetParam();
    FramePointer picture = firstPicture(clip);
    ASSERT_TRUE(picture) << clip;
    const QByteArray expected = ffmpegRgba(QString::fromStdString(clip));
    // Packed output holds exactly 4 bytes per pixel. For example, a 2 x 2 clip gives 16 bytes.
    ASSERT_EQ(expected.size(), picture->width * picture->height * 4);

    SwsVideoFrameBuilder builder;
    std::unique_ptr<AbstractVideoFrame> frame(builder.createFrame(picture->width, picture->height));
    auto* swsFrame = static_cast<SwsVideoFrame*>(frame.get());
    frame->fill(*picture, 1234);
    EXPECT_EQ(frame->timeMs(), 1234);

    int worst = 0;
    int opaque = 0;
    const int rowBytes = picture->width * 4;
    for (int i = 0; i < expected.size(); ++i) {
        // The packed index is mapped to the frame's padded rows. With width 2 (rowBytes 8) and an
        // assumed lineSize of 32, i = 9 becomes row 1, byte 1, so offset 33.
        const std::uint8_t value =
            swsFrame->pixels()[i / rowBytes * swsFrame->lineSize() + i % rowBytes];
        const int difference = std::abs(static_cast<int>(value) -
                                        static_cast<int>(static_cast<std::uint8_t>(expected[i])));
        worst = std::max(worst, difference);
        // Every fourth byte is alpha, and each pixel's alpha must be fully opaque.
        if (i % 4 == 3 && value == 255)
            ++opaque;
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(opaque, picture->width * picture->height);
}

INSTANTIATE_TEST_SUITE_P(PixelFormats, SoftwareConversion,
                         ::testing::Values("yuv420p.mkv", "yuv422p.mkv", "yuv444p.mkv",
                                           "yuv420p10le.mkv", "tiny_h264_2x2.mp4",
                                           "tiny_mpeg4_8x8.mp4"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // Test names may not hold dots, so the extension is dropped and every
                             // 'x' becomes '_'. For example, "tiny_h264_2x2.mp4" becomes
                             // "tiny_h264_2_2".
                             std::string name = param.param;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), 'x', '_');
                             return name;
                         });

// The scaler writes whole vector blocks: converting a picture narrower than a block stays
// inside the layout the builder asks for (bytes after it are left alone).
TEST(SoftwareConversion, TinyPicturesStayInsideTheirLayout)
{
    constexpr std::uint8_t Guard = 0xa5;
    constexpr int GuardBytes = 256;
    for (const char* clip : {"tiny_h264_2x2.mp4", "tiny_h264_4x4.mp4", "tiny_h264_8x8.mp4",
                             "tiny_mpeg4_2x2.mp4", "tiny_mpeg4_4x4.mp4", "tiny_mpeg4_8x8.mp4"}) {
        FramePointer picture = firstPicture(std::string(TEST_CLIP_DIR "/") + clip);
        ASSERT_TRUE(picture) << clip;
        const auto layout = SwsVideoFrameBuilder::layout(picture->width, picture->height);
        ASSERT_GE(layout.lineSize, picture->width * 4) << clip;
        // The guard bytes sit right after the layout's sizeBytes. Any write past the layout
        // changes at least one of them.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(layout.sizeBytes + GuardBytes),
                                         Guard);
        SwsVideoFrameBuilder builder;
        builder.convert(buffer.data(), layout.sizeBytes, layout.lineSize, picture->width,
                        picture->height, *picture);
        // The first pixel's alpha being 255 shows the conversion actually ran, so untouched guards
        // are not just from doing nothing.
        EXPECT_EQ(buffer[3], 255) << clip << ": the picture was converted";
        EXPECT_EQ(std::count(buffer.end() - GuardBytes, buffer.end(), Guard), GuardBytes) << clip;
    }
}

// A picture of another size than the frames (a stream that changes size mid-file) is scaled to
// the frame, never read or written with the old geometry.
TEST(SoftwareConversion, PictureOfAnotherSizeIsScaledIntoTheFrame)
{
    FramePointer picture = firstPicture(TEST_CLIP_DIR "/yuv420p.mkv");
    ASSERT_TRUE(picture);
    SwsVideoFrameBuilder builder;
    // The frames are sized independently of the clip's picture, so at least one of them differs
    // from it and has to be scaled.
    std::unique_ptr<AbstractVideoFrame> large(builder.createFrame(640, 480));
    std::unique_ptr<AbstractVideoFrame> small(builder.createFrame(160, 120));
    large->fill(*picture, 0);
    small->fill(*picture, 0);
    // Both hold the same picture: their average colours agree.
    auto average = [](AbstractVideoFrame& frame, int channel) {
        const auto& swsFrame = static_cast<SwsVideoFrame&>(frame);
        double sum = 0;
        const int pixels = frame.width() * frame.height();
        for (int i = 0; i < pixels; ++i)
            sum += swsFrame.pixels()[i * 4 + channel];
        return sum / pixels;
    };
    for (int channel = 0; channel < 3; ++channel) {
        // An average above 20 rules out two black frames agreeing only because nothing was
        // written.
        EXPECT_GT(average(*large, channel), 20.0) << channel;
        EXPECT_NEAR(average(*large, channel), average(*small, channel), 3.0) << channel;
    }
}

} // namespace
