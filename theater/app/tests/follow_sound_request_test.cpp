#include "follow_sound_request.h"

#include <gtest/gtest.h>

namespace {

// The command line as a second start reads it: the movie taken from the folder it was started
// in (the running instance has another), the source passed on, a missing value an error.
TEST(FollowSoundRequest, CommandLine)
{
    const QString folder = QStringLiteral("/home/user/Films");
    const struct
    {
        QStringList arguments;
        bool request;
        QString movie, source;
        bool error;
    } cases[] = {
        {{"Rivelle"}, false, {}, {}, false},
        {{"Rivelle", "--seat-view"}, false, {}, {}, false},
        {{"Rivelle", "--follow-sound", "clip.mp4"}, true, "/home/user/Films/clip.mp4", {}, false},
        {{"Rivelle", "--follow-sound", "../b/x y.mkv"}, true, "/home/user/b/x y.mkv", {}, false},
        {{"Rivelle", "--follow-sound", "/m/a.mp4", "--sound-source", "out.monitor"},
         true,
         "/m/a.mp4",
         "out.monitor",
         false},
        {{"Rivelle", "--sound-source", "s", "--follow-sound", "/m/a.mp4"},
         true,
         "/m/a.mp4",
         "s",
         false},
        {{"Rivelle", "--follow-sound"}, false, {}, {}, true},
        {{"Rivelle", "--follow-sound", ""}, false, {}, {}, true},
        {{"Rivelle", "--follow-sound", "--seat-view"}, false, {}, {}, true},
        {{"Rivelle", "--follow-sound", "/m/a.mp4", "--sound-source"}, false, {}, {}, true},
    };
    for (const auto& c : cases) {
        QString error;
        const auto request = FollowSound::fromArguments(c.arguments, folder, error);
        const QString shown = c.arguments.join(QLatin1Char(' '));
        ASSERT_EQ(request.has_value(), c.request) << qPrintable(shown);
        EXPECT_EQ(!error.isEmpty(), c.error) << qPrintable(shown);
        if (request) {
            EXPECT_EQ(request->moviePath, c.movie) << qPrintable(shown);
            EXPECT_EQ(request->soundSource, c.source) << qPrintable(shown);
        }
    }
}

// The message carries any path whole (quotes, new lines, other scripts); other messages and
// damaged ones are no request.
TEST(FollowSoundRequest, MessageToTheRunningInstance)
{
    const FollowSoundRequest requests[] = {
        {QStringLiteral("/m/plain.mp4"), QString()},
        {QStringLiteral("/m/\"quoted\" \\ new\nline {}.mp4"), QStringLiteral("a.monitor")},
        {QStringLiteral("/m/Фильм 映画.mkv"), QString()},
    };
    for (const FollowSoundRequest& request : requests) {
        const auto back = FollowSound::fromMessage(FollowSound::toMessage(request));
        ASSERT_TRUE(back.has_value()) << qPrintable(request.moviePath);
        EXPECT_EQ(*back, request);
    }
    for (const char* other :
         {"BringToFront", "Kill", "FollowSound ", "FollowSound {", "FollowSound []",
          "FollowSound {\"movie\":\"\"}", "FollowSound {\"movie\":3}",
          "FollowSound {\"movie\":\"/a\",\"source\":1}"})
        EXPECT_FALSE(FollowSound::fromMessage(QString::fromUtf8(other))) << other;
}

} // namespace
