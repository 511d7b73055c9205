// The module inside the real VLC 3: VLC runs as an ordinary user with the module from the build
// tree, is driven through its remote-control socket, and the records it publishes are read
// back from the real shared memory block.
#include "media/media_data.h"
#include "ostra/local_event.h"
#include "ostra/shared_memory.h"

#include "peer_process.h"
#include "ride_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

void makeClip(const fs::path& path, int seconds)
{
    ASSERT_TRUE(Ride::makeClip(path, seconds));
}

// Every record written into the playback block while the test runs.
class RecordLog
{
public:
    RecordLog() : m_thread([this] { run(); }) {}
    ~RecordLog()
    {
        m_stop.set();
        m_thread.join();
    }

    // The first record of processId, from the index-th record on, that satisfies the predicate.
    std::optional<MediaData> waitFor(std::uint32_t processId, std::size_t& index,
                                     const std::function<bool(const MediaData&)>& predicate,
                                     std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            for (; index < m_records.size(); ++index)
                if (m_records[index].processId == processId && predicate(m_records[index]))
                    return m_records[index++];
        } while (m_changed.wait_until(lock, deadline) != std::cv_status::timeout ||
                 index < m_records.size());
        return std::nullopt;
    }
    std::vector<MediaData> recordsOf(std::uint32_t processId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<MediaData> found;
        for (const MediaData& record : m_records)
            if (record.processId == processId)
                found.push_back(record);
        return found;
    }

private:
    void run()
    {
        Ostra::SharedMemory<MediaData> block(kMediaDataBlockName, Ostra::OpenRead);
        for (;;) {
            MediaData record;
            const Ostra::WaitResult result = block.waitAndRead(record, &m_stop, 100);
            if (result == Ostra::WaitResult::Stopped)
                return;
            if (result == Ostra::WaitResult::NotOpen)
                std::this_thread::sleep_for(10ms);
            if (result != Ostra::WaitResult::DataRead)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back(record);
            m_changed.notify_all();
        }
    }

    Ostra::LocalEvent m_stop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<MediaData> m_records;
    std::thread m_thread;
};

class VlcSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef ARVENKO_SANITIZED_BUILD
        // VLC itself is not instrumented, and with a sanitizer runtime preloaded it hangs at
        // start; the module's logic runs sanitized in vlc_plugin_core_tests.
        GTEST_SKIP() << "a sanitized module cannot be loaded into the uninstrumented VLC";
#endif
        char pattern[] = "/tmp/vlc_session_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        // VLC runs as another user: it reads the clips and writes its home and the socket here.
        for (const fs::path& folder :
             {m_root, m_root / "home", m_root / "install", m_root / "registry"}) {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::all);
        }
        std::ofstream(m_root / "registry" / "registry.ini")
            << "[SOFTWARE\\Arvenko\\Rivelle]\nInstallationPath=" << (m_root / "install").string()
            << "\n";
        const fs::path rivelle = m_root / "install" / "Rivelle";
        std::ofstream(rivelle) << "#!/bin/sh\npwd > started.tmp && mv started.tmp started.txt\n";
        fs::permissions(rivelle, fs::perms::all);

        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("ARVENKO_REGISTRY_DIR", (m_root / "registry").c_str(), 1);
        setenv("VLC_PLUGIN_PATH", Ride::shareFolderCopy(VLC_PLUGIN_DIR, m_root, "plugins").c_str(),
               1);
    }
    void TearDown() override
    {
        m_vlc.reset();
        if (HasFailure()) {
            // What VLC published and what the module logged, to tell a VLC change from a fault.
            for (const MediaData& record : m_records.recordsOf(m_pid))
                std::printf("record: %s\n", mediaDataText(record).c_str());
            std::ifstream log(m_root / "home/.local/share/Arvenko/Logs/Rivelle_VLC_Plugin.log");
            for (std::string line; std::getline(log, line);)
                std::printf("log: %s\n", line.c_str());
        }
        unsetenv("LD_PRELOAD");
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    void startVlc()
    {
        m_vlc = std::make_unique<TestSupport::PeerProcess>(
            VLC_RUNNER, Ride::headlessVlcArguments(m_root / "rc.sock"));
        ASSERT_TRUE(m_vlc->started());
        m_pid = static_cast<std::uint32_t>(m_vlc->pid());
        m_control = std::make_unique<Ride::RemoteControl>(m_root / "rc.sock");
        ASSERT_TRUE(m_control->connected()) << "VLC's remote control did not come up";
    }

    std::optional<MediaData> waitFor(const std::function<bool(const MediaData&)>& predicate,
                                     std::chrono::milliseconds timeout = 10s)
    {
        return m_records.waitFor(m_pid, m_index, predicate, timeout);
    }

    fs::path m_root;
    RecordLog m_records;
    std::unique_ptr<TestSupport::PeerProcess> m_vlc;
    std::unique_ptr<Ride::RemoteControl> m_control;
    std::uint32_t m_pid = 0;
    std::size_t m_index = 0;
};

auto inState(std::uint8_t state)
{
    return [state](const MediaData& r) { return r.state == state; };
}

TEST_F(VlcSessionTest, PublishesPlaybackFromStartToQuit)
{
    // The first file sits in a folder whose name makes its URI longer than the field.
    std::string folderName = "x";
    for (int i = 0; i < 120; ++i)
        folderName += "\xC3\xA9"; // é
    const fs::path longFolder = m_root / folderName;
    fs::create_directories(longFolder);
    fs::permissions(longFolder, fs::perms::all);
    const fs::path first = longFolder / "first.mp4";
    const fs::path second = m_root / "second.mp4";
    makeClip(first, 10);
    makeClip(second, 3);

    startVlc();
    const auto announced = waitFor(inState(PlayerPluginLoading));
    ASSERT_TRUE(announced) << "no state 8 from VLC";
    EXPECT_EQ(mediaText(announced->playerName), "VLC");
    // Rivelle is started from its installation folder.
    const fs::path report = m_root / "install" / "started.txt";
    for (int i = 0; i < 500 && !fs::exists(report); ++i)
        std::this_thread::sleep_for(10ms);
    std::string rivelleFolder;
    std::getline(std::ifstream(report), rivelleFolder);
    EXPECT_EQ(rivelleFolder, (m_root / "install").string());
    // No media yet: nothing more until a first input exists.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_records.recordsOf(m_pid).size(), 1u);

    // Play: the first input is picked up at once and its time runs.
    ASSERT_TRUE(m_control->send("add file://" + first.string()));
    auto playing =
        waitFor([](const MediaData& r) { return r.state == PlayerPlaying && r.time > 200000; });
    ASSERT_TRUE(playing) << "no playing record";
    const std::string uri = mediaText(playing->uri);
    // Too long even unescaped: cut where the cut mark leaves room, and marked.
    EXPECT_EQ(uri.size(), 254u) << uri; // 255 would end inside an é
    EXPECT_TRUE(mediaTextWasCut(playing->uri));
    EXPECT_TRUE(isValidUtf8(uri)) << uri;
    EXPECT_EQ(("file://" + first.string()).compare(0, uri.size(), uri), 0) << uri;
    EXPECT_EQ(mediaText(playing->name), "first.mp4");
    EXPECT_NEAR(static_cast<double>(playing->duration), 10000, 100);
    EXPECT_EQ(+playing->rate, 1.0f); // unary plus: a copy, gtest cannot bind packed fields

    // A queued file that VLC looks at meanwhile does not replace the playing one.
    ASSERT_TRUE(m_control->send("enqueue " + second.string()));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(waitFor([](const MediaData&) { return true; }));
    EXPECT_EQ(mediaText(m_records.recordsOf(m_pid).back().uri), uri);

    // Pause holds the time, resuming runs it again.
    ASSERT_TRUE(m_control->send("pause"));
    const auto paused = waitFor(inState(PlayerPaused));
    ASSERT_TRUE(paused);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(m_records.recordsOf(m_pid).back().state, PlayerPaused);
    EXPECT_LE(m_records.recordsOf(m_pid).back().time - paused->time, 100000);
    ASSERT_TRUE(m_control->send("pause"));
    ASSERT_TRUE(waitFor([&](const MediaData& r) {
        return r.state == PlayerPlaying && r.time > paused->time + 100000;
    })) << "did not resume";

    // Speed changes travel with the record.
    ASSERT_TRUE(m_control->send("faster"));
    ASSERT_TRUE(waitFor([](const MediaData& r) { return r.rate > 1.1f; })) << "no faster rate";
    ASSERT_TRUE(m_control->send("normal"));
    ASSERT_TRUE(waitFor([](const MediaData& r) { return r.rate == 1.0f; })) << "no normal rate";

    // Seek, then a stop by the user in the middle of the movie.
    ASSERT_TRUE(m_control->send("seek 5"));
    ASSERT_TRUE(waitFor([](const MediaData& r) { return r.time >= 5000000; })) << "seek not seen";
    ASSERT_TRUE(m_control->send("stop"));
    ASSERT_TRUE(waitFor(inState(PlayerStopped))) << "stop not published as stopped";

    // Play again to the end; VLC moves on to the queued file and plays it to its end.
    // The playlist lets go of the stopped input just after it published its end; a play
    // command before that would resume the dying input.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(m_control->send("play"));
    ASSERT_TRUE(waitFor(inState(PlayerPlaying)));
    ASSERT_TRUE(m_control->send("seek 9"));
    const auto second_ = waitFor([](const MediaData& r) {
        return r.state == PlayerPlaying && mediaText(r.name) == "second.mp4";
    });
    ASSERT_TRUE(second_) << "second file not followed";
    EXPECT_NEAR(static_cast<double>(second_->duration), 3000, 100);
    const auto ended = waitFor(inState(PlayerEnd));
    ASSERT_TRUE(ended) << "end of media not published";
    EXPECT_EQ(mediaText(ended->name), "second.mp4");
    EXPECT_GE(+ended->time, 2000000);

    // Quitting says goodbye last.
    ASSERT_TRUE(m_control->send("quit"));
    ASSERT_TRUE(waitFor(inState(PlayerPluginClosing)));
    EXPECT_EQ(m_vlc->wait(), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_records.recordsOf(m_pid).back().state, PlayerPluginClosing);
}

} // namespace
