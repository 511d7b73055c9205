#pragma once
// The contract between a host program and a player module (a shared library loaded at run time).
//
// Rules both sides rely on:
// - Binary layout: the object crosses a library boundary, so the order of the virtual operations
//   below is fixed (destructor first, then the twenty operations as declared). Never reorder,
//   insert or remove one; both sides are built with the same compiler, Qt 5 and standard library.
// - Threading: every operation is called on the thread that created the player, which runs a Qt
//   event loop (the GUI thread). Event handlers are invoked on that same thread, either
//   synchronously inside an operation or from the player's own Qt timers and queued signals.
//   A handler may call any operation of the player but must not destroy it.
// - Ownership: a factory returns a new player that the host owns and deletes (virtual destructor).
//   The widget returned by videoWidget() belongs to the player; the host may put it into a layout
//   but takes it out again before deleting the player and never deletes it itself.
// - Units: times and lengths in milliseconds; volume as a fraction 0.0..1.0 (modules keep an
//   integer percent 0..100); file names are full local paths.
// - Results of loadVideo are reported only by events (Loaded/Error), never by return values.
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Frames handled in the last complete second, per stage; 0 when a module cannot measure it.
struct FrameStatistics
{
    std::int64_t audioDecoderRate = 0; // "AD"
    std::int64_t videoDecoderRate = 0; // "VD"
    std::int64_t renderRate = 0;       // "GL"
};

class IMediaPlayer2
{
public:
    enum Event : std::int32_t
    {
        Playing = 0,
        Paused = 1,
        Stopped = 2,
        EndReached = 3,
        // 4 is unused; hosts ignore it.
        Loaded = 5,
        Error = 6,
        TimeChanged = 7,
        LengthChanged = 8,
    };

    enum RenderMode : std::int32_t
    {
        Normal = 0,
        Video360 = 1,
        // 2 is reserved.
        VR = 3,
    };

    // Handlers are kept as copies, called in the order they were added, and never removed.
    using EventHandler = std::function<void(IMediaPlayer2::Event)>;

    virtual ~IMediaPlayer2() = default;                                       // 0
    virtual void play() = 0;                                                  // 1
    virtual void pause() = 0;                                                 // 2
    virtual void stop() = 0;                                                  // 3
    virtual void setCurrentTime(std::uint64_t timeMs) = 0;                    // 4
    virtual void setVolume(float fraction) = 0;                               // 5
    virtual void loadVideo(const QString& source, std::int64_t lengthMs) = 0; // 6
    virtual std::int64_t currentTime() = 0;                                   // 7
    virtual std::int64_t length() = 0;                                        // 8
    virtual float volume() = 0;                                               // 9
    virtual QString videoFile() = 0;                                          // 10
    virtual bool isPlaying() = 0;                                             // 11
    virtual bool isStopped() = 0;                                             // 12
    virtual bool isPaused() = 0;                                              // 13
    virtual int videoWidth() = 0;                                             // 14
    virtual int videoHeight() = 0;                                            // 15
    virtual QWidget* videoWidget() = 0;                                       // 16
    virtual void setRenderMode(RenderMode mode) = 0;                          // 17
    virtual RenderMode renderMode() = 0;                                      // 18
    virtual void addEventHandler(const EventHandler& handler) = 0;            // 19
    virtual FrameStatistics frameStatistics() = 0;                            // 20
};

using EventHandler = IMediaPlayer2::EventHandler;

// The layout above, as a number: bumped whenever a slot, an argument or a record changes. Modules
// export it as "PlayerContractVersion" so that a host refuses a module built for another layout.
constexpr std::uint32_t kPlayerContractVersion = 1;
constexpr const char* kPlayerContractVersionExport = "PlayerContractVersion";

// An optional export, "PlayerFrameRate", answers what the slots above do not: the frames per
// second of the movie loaded in `player` (made by this same module), 0 when unknown or nothing is
// loaded. It changes no layout: a module without it (built before it, or with nothing to tell)
// is as good as ever, and hosts take its frame rate as unknown.
constexpr const char* kPlayerFrameRateExport = "PlayerFrameRate";

// Every factory export has this signature ("Create", "CreateSw", ...): no arguments, a new player
// or null when the module cannot work on this machine (the reason is in the log).
extern "C" {
typedef IMediaPlayer2* (*PlayerFactoryFunction)();
typedef std::uint32_t (*PlayerContractVersionFunction)();
typedef double (*PlayerFrameRateFunction)(IMediaPlayer2* player);
}

// A module's answer as a host takes it: frames per second, or 0 (unknown) without the export, a
// player or a movie, and for an answer no movie has (not a number, 1000 or more).
inline double reportedFrameRate(PlayerFrameRateFunction query, IMediaPlayer2* player)
{
    if (!query || !player)
        return 0;
    const double rate = query(player);
    return rate > 0 && rate < 1000 ? rate : 0; // (false for NaN too)
}

Q_DECLARE_METATYPE(IMediaPlayer2::RenderMode)

// Lets RenderMode travel in queued signals under the name "IMediaPlayer2::RenderMode".
inline int registerPlayerContractMetaTypes()
{
    return qRegisterMetaType<IMediaPlayer2::RenderMode>("IMediaPlayer2::RenderMode");
}
