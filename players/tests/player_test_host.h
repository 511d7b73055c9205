#pragma once
// What the player tests share: a Qt application, module files opened the way a host opens them,
// an event recorder and a way to let the event loop run until something happens.
#include "players/imedia_player2.h"
#include "players/player_module.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace player_test {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "player_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::string moduleFile(const std::string& moduleName)
{
    return std::string(PLAYER_MODULE_DIR) + "/" + PlayerModule::fileName(moduleName);
}

// Creates a player through the module file's factory, like a host does.
inline std::unique_ptr<IMediaPlayer2> createPlayer(const std::string& moduleName,
                                                   const std::string& exportName = "Create")
{
    application();
    // No sound server in test runs: ALSA's null device still has a real volume control (VLC's
    // dummy output has none). And no machine-wide VLC folder unless a test sets one.
    setenv("ARVENKO_VLC_OPTIONS", "--aout=alsa --alsa-audio-device=null", 0);
    setenv("ARVENKO_REGISTRY_DIR", TEST_OUTPUT_DIR "/no_registry", 0);
    std::string error;
    PlayerFactoryFunction factory =
        PlayerModule::resolveFactory(moduleFile(moduleName), exportName, error);
    return std::unique_ptr<IMediaPlayer2>(factory ? factory() : nullptr);
}

// The module's optional frame-rate query, found the way a host finds it (null without one).
inline PlayerFrameRateFunction frameRateQuery(const std::string& moduleName,
                                              const std::string& exportName = "Create")
{
    std::string error;
    return PlayerModule::resolve(moduleFile(moduleName), exportName, error).frameRate;
}

// Runs the event loop until `condition` holds; false when timeoutMs passes first.
template <typename Condition> bool runUntil(Condition condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void runFor(int durationMs)
{
    runUntil([] { return false; }, durationMs);
}

// Every event a player delivers, in order.
struct EventLog
{
    std::vector<IMediaPlayer2::Event> events;

    void attachTo(IMediaPlayer2& player)
    {
        player.addEventHandler([this](IMediaPlayer2::Event event) { events.push_back(event); });
    }
    // The events without the TimeChanged and LengthChanged noise of a running clock.
    std::vector<IMediaPlayer2::Event> stateEvents() const
    {
        std::vector<IMediaPlayer2::Event> result;
        for (IMediaPlayer2::Event event : events) {
            if (event != IMediaPlayer2::TimeChanged && event != IMediaPlayer2::LengthChanged)
                result.push_back(event);
        }
        return result;
    }
    bool contains(IMediaPlayer2::Event wanted) const
    {
        for (IMediaPlayer2::Event event : events) {
            if (event == wanted)
                return true;
        }
        return false;
    }
};

} // namespace player_test
