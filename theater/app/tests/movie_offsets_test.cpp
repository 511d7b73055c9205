#include "movie_offsets.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What the settings file may hold for a movie: only a number within ±500 ms is its offset;
// anything else leaves the movie with the global offset.
TEST(MovieOffsets, OnlyANumberWithinTheLimitsIsAMoviesOffset)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings store(folder.filePath(QStringLiteral("offsets.ini")), QSettings::IniFormat);
    const QString movie = QStringLiteral("file:///home/user/My Movies/Clip one.mp4");
    const struct
    {
        const char* stored;
        bool own;
        double offsetMs;
    } cases[] = {
        {"120", true, 120.0}, {"-500", true, -500.0}, {"12.5", true, 12.5}, {"500.1", false, 0.0},
        {"nan", false, 0.0},  {"inf", false, 0.0},    {"abc", false, 0.0},  {"", false, 0.0},
    };
    for (const auto& c : cases) {
        store.setValue(MovieOffsets::key(movie), QString::fromLatin1(c.stored));
        const std::optional<double> offset = MovieOffsets::load(store, movie);
        EXPECT_EQ(offset.has_value(), c.own) << c.stored;
        if (c.own && offset) {
            EXPECT_EQ(*offset, c.offsetMs) << c.stored;
        }
    }
    MovieOffsets::remove(store, movie);
    EXPECT_FALSE(MovieOffsets::load(store, movie).has_value());
    EXPECT_FALSE(MovieOffsets::load(store, QString()).has_value()) << "no movie yet";
}

// Each movie keeps its own offset, under one key of the group whatever its uri holds; a value
// beyond the limits is kept at the limit.
TEST(MovieOffsets, EachMovieKeepsItsOwnUnderOneKey)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("offsets.ini"));
    const QString first = QStringLiteral("file:///movies/a/Clip.mp4");
    const QString second = QStringLiteral("file:///movies/b/Clip.mp4?x=1#2 %20");
    {
        QSettings store(file, QSettings::IniFormat);
        MovieOffsets::save(store, first, -40.0);
        MovieOffsets::save(store, second, 900.0);
    }
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup(QStringLiteral("MovieTimeOffsets"));
    EXPECT_EQ(store.childKeys().size(), 2);
    EXPECT_TRUE(store.childGroups().isEmpty()) << "a '/' of the uri made a group";
    store.endGroup();
    EXPECT_EQ(MovieOffsets::load(store, first), std::optional<double>(-40.0));
    EXPECT_EQ(MovieOffsets::load(store, second), std::optional<double>(500.0));
}

} // namespace
