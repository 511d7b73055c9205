// The soundtrack cache: what is stored is read back exactly; a damaged, foreign or inconsistent
// file is analysed again and replaced; a movie touched or resized since misses; a folder that
// cannot be written leaves the analysis as it is.
#include "soundsync/analysis_cache.h"

#include "ostra/cache_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace SoundSync;
namespace fs = std::filesystem;

namespace {

// Each test works on its own copy of the fixture movie, inside a folder named after the process
// id, so concurrent runs share no files and tests may touch or grow the movie.
class AnalysisCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::path(SOUNDSYNC_TEST_OUTPUT) / ("analysis_cache_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::copy_file(SOUNDSYNC_FIXTURES "/movie.mp4", moviePath());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string moviePath() const { return (m_dir / "movie.mp4").string(); }
    std::string cacheFolder() const { return (m_dir / "cache").string(); }
    CachedAnalysis analyze() const
    {
        std::atomic<bool> cancel{false};
        return analyzeSoundtrackCached(moviePath(), cacheFolder(), nullptr, cancel);
    }
    // The key is read from the movie file as it is now; once the movie changes, the key and
    // cacheFile() change with it.
    Ostra::CacheKey key() const
    {
        Ostra::CacheKey k;
        EXPECT_TRUE(Ostra::cacheKeyOf(moviePath(), k));
        return k;
    }
    std::string cacheFile() const
    {
        // The path the cache folder gives for the current key, which is where analyze() reads and
        // writes.
        return Ostra::CacheFolder(cacheFolder(), AnalysisCacheFormat, 0).filePath(key());
    }

    fs::path m_dir;
};

// Compares all three feature tracks, so a read-back passes only if each matches element for
// element.
void expectSameFeatures(const Features& a, const Features& b)
{
    EXPECT_EQ(a.bits, b.bits);
    EXPECT_EQ(a.loudness, b.loudness);
    EXPECT_EQ(a.envelope, b.envelope);
}

std::vector<std::uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Truncating, so a shorter damaged copy fully replaces what was there.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file whose container is intact (its checksum fits) but whose items say `frames` and
// `envelope` over `items` bytes.
std::vector<std::uint8_t> withCounts(const Ostra::CacheKey& key, std::uint32_t kind,
                                     std::uint64_t frames, std::uint64_t envelope,
                                     std::size_t itemBytes)
{
    // Two 8-byte little-endian counts, then zero bytes up to itemBytes; an itemBytes below 16
    // leaves just the counts.
    std::vector<std::uint8_t> items;
    Ostra::putLittleEndian(items, frames, 8);
    Ostra::putLittleEndian(items, envelope, 8);
    items.resize(std::max(items.size(), itemBytes));
    return Ostra::encodeCacheFile(AnalysisCacheFormat, key, kind, items.size(), items);
}

} // namespace

TEST_F(AnalysisCacheTest, TheSecondAnalysisComesFromTheCacheAsItWasStored)
{
    const CachedAnalysis first = analyze();
    ASSERT_EQ(first.analysis.status, Analysis::Status::Sound) << first.analysis.error;
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(first.problems.empty());
    // The first analysis decodes the movie and leaves a file at the key's path.
    EXPECT_TRUE(fs::exists(cacheFile()));

    const CachedAnalysis second = analyze();
    EXPECT_TRUE(second.fromCache);
    EXPECT_TRUE(second.problems.empty());
    ASSERT_EQ(second.analysis.status, Analysis::Status::Sound);
    expectSameFeatures(second.analysis.features, first.analysis.features);

    // A movie without sound is stored as such.
    Analysis silent;
    // A silent analysis is checked through the encoder and decoder directly, so no movie without
    // sound is needed.
    silent.status = Analysis::Status::NoSound;
    const std::vector<std::uint8_t> bytes = encodeAnalysisCache(key(), silent);
    Analysis read;
    std::string why;
    ASSERT_TRUE(decodeAnalysisCache(bytes.data(), bytes.size(), key(), read, why)) << why;
    EXPECT_EQ(read.status, Analysis::Status::NoSound);
    EXPECT_EQ(read.features.frameCount(), 0u);
}

TEST_F(AnalysisCacheTest, ADamagedOrInconsistentFileIsAnalysedAgainAndReplaced)
{
    const CachedAnalysis stored = analyze();
    ASSERT_EQ(stored.analysis.status, Analysis::Status::Sound);
    const std::vector<std::uint8_t> good = readAll(cacheFile());
    const std::size_t frames = stored.analysis.features.frameCount();
    const std::size_t envelope = stored.analysis.features.envelope.size();
    // The items as this test counts them: 16 bytes of counts, 5 bytes per frame (a 32-bit
    // fingerprint and a loudness byte) and one byte per envelope value. 1000 frames and 60000
    // envelope values would give 16 + 5000 + 60000 = 65016.
    const std::size_t itemBytes = 16 + frames * 5 + envelope;
    const Ostra::CacheKey k = key();
    Ostra::CacheKey otherMovie = k;
    // Changing only the key's path makes the file belong to another movie.
    otherMovie.path += ".other";

    const auto damaged = [&good](const std::function<void(std::vector<std::uint8_t>&)>& change) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // In the last case, 100 more frames at 5 bytes each fill exactly the 500 envelope bytes taken
    // away, so the byte total still fits and only the counts disagree.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"only the header", damaged([](auto& b) { b.resize(Ostra::CacheHeaderBytes); })},
        {"one byte short", damaged([](auto& b) { b.pop_back(); })},
        {"one byte more", damaged([](auto& b) { b.push_back(0); })},
        {"a flipped bit in the items", damaged([](auto& b) { b[b.size() / 2] ^= 0x04; })},
        {"another magic", damaged([](auto& b) { b[0] = 'W'; })},
        {"another version", damaged([](auto& b) { b[8] += 1; })},
        {"an item count of 2^60", damaged([](auto& b) { b[47] = 0x10; })},
        {"another movie's file", encodeAnalysisCache(otherMovie, stored.analysis)},
        {"an unknown kind", withCounts(k, 7, frames, envelope, itemBytes)},
        {"no sound with items", withCounts(k, 2, frames, envelope, itemBytes)},
        {"half the counts",
         Ostra::encodeCacheFile(AnalysisCacheFormat, k, 1, 8, std::vector<std::uint8_t>(8))},
        {"a frame count of 2^40", withCounts(k, 1, 1ull << 40, envelope, itemBytes)},
        {"counts beyond the items", withCounts(k, 1, frames + 1, envelope, itemBytes)},
        // The same length, but more frames than the envelope's milliseconds make.
        {"frames the envelope lacks", withCounts(k, 1, frames + 100, envelope - 500, itemBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the file the previous iteration wrote again, so no case depends on
        // another's leftovers.
        writeAll(cacheFile(), c.bytes);
        const CachedAnalysis again = analyze();
        EXPECT_FALSE(again.fromCache);
        ASSERT_EQ(again.problems.size(), 1u);
        EXPECT_NE(again.problems[0].find("is not used"), std::string::npos) << again.problems[0];
        ASSERT_EQ(again.analysis.status, Analysis::Status::Sound);
        expectSameFeatures(again.analysis.features, stored.analysis.features);
        // Byte equality with the first file shows the rewrite is deterministic and replaces the
        // bad bytes in full.
        EXPECT_EQ(readAll(cacheFile()), good) << "the file is written again";
    }
}

TEST_F(AnalysisCacheTest, AMovieTouchedOrResizedSinceMisses)
{
    ASSERT_FALSE(analyze().fromCache);
    // The first change moves only the modification time, the second only grows the file by one
    // byte; each must give a new key.
    const std::vector<std::function<void()>> changes = {
        [this] {
            fs::last_write_time(moviePath(),
                                fs::last_write_time(moviePath()) + std::chrono::seconds(2));
        },
        [this] { std::ofstream(moviePath(), std::ios::binary | std::ios::app).put('\0'); },
    };
    for (const auto& change : changes) {
        change();
        const CachedAnalysis changed = analyze();
        EXPECT_FALSE(changed.fromCache);
        // A miss is no problem, since no file exists under the new key; problems[0] is streamed
        // only when the expectation fails, that is when problems is not empty.
        EXPECT_TRUE(changed.problems.empty()) << changed.problems[0];
        EXPECT_EQ(changed.analysis.status, Analysis::Status::Sound);
        // The analysis just made was stored, so the next call reads it back.
        EXPECT_TRUE(analyze().fromCache) << "stored under the new key";
    }
}

TEST_F(AnalysisCacheTest, AFolderThatCannotBeWrittenLeavesTheAnalysisAsItIs)
{
    // A file where the folder should be.
    writeAll(cacheFolder(), {1, 2, 3});
    // With a regular file at the folder's path, the cache cannot be created, yet the analysis
    // still arrives, with one problem.
    const CachedAnalysis analysis = analyze();
    EXPECT_FALSE(analysis.fromCache);
    ASSERT_EQ(analysis.analysis.status, Analysis::Status::Sound);
    // More than 1000 frames shows that real features came back, not an empty result.
    EXPECT_GT(analysis.analysis.features.frameCount(), 1000u);
    ASSERT_EQ(analysis.problems.size(), 1u);
    EXPECT_NE(analysis.problems[0].find("cannot write"), std::string::npos) << analysis.problems[0];
}
