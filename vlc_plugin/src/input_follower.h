#pragma once
// What the plug-in publishes while it follows one VLC 3 input: the state rules of input_state.h,
// the buffering VLC does before its clock runs, and the time of the sound being heard. Plain
// values, no VLC headers, so the rules are testable without a running VLC. VLC calls in from its
// input and playlist threads; one lock keeps the follower's view whole.
#include "input_state.h"
#include "media_publisher.h"

#include <cstdint>
#include <mutex>
#include <optional>

class VlcInputFollower
{
public:
    explicit VlcInputFollower(MediaPublisher& publisher);

    // A new input is followed. One that is opening fills its buffers before it plays; one that
    // already runs (VLC played before the interface opened) has filled them.
    void onInput(bool running);
    // A read of the input's "state" variable (see publishedState) at the local monotonic moment
    // nowUs.
    void onState(bool readOk, std::int64_t vlcState, const InputEnd& end, std::uint64_t nowUs);
    // The input's "cache" level (0..1) while it buffers, after opening, after a seek or when
    // the data came too slowly. VLC 3 reports the input as playing meanwhile, but its clock and
    // sound stand still until the level reaches 1.
    void onCache(double level, std::uint64_t nowUs);
    // The input's "time": where its clock stands (the demuxer's position less what is buffered),
    // at the local monotonic moment nowUs.
    void onTime(std::int64_t timeUs, std::uint64_t nowUs);
    // The input's "audio-delay": VLC plays the sound this much after its clock, so the rider
    // hears the clock's position less the delay. Taken with the next time; a record with the
    // last time and a new stamp would put the seat back.
    void onAudioDelay(std::int64_t delayUs);
    // Whether the input plays a sound track ("audio-es" is not -1); without one the delay does
    // not apply.
    void onSound(bool hasSound);
    // How much later than VLC's clock its sound output plays (sound_lag.h), at the local
    // monotonic moment nowUs; none: not known yet (after a seek, until the output has played a
    // little), the last one holds. With a sound track the rider hears the clock's position less
    // the delay and less this lag. A lag that moves by kRepublishLagUs or more while the clock
    // runs goes out at once, with the clock run on to nowUs (after a seek the new lag is known
    // only once the sound plays, well before VLC's next time); smaller moves wait for the next
    // time.
    void onSoundLag(std::optional<std::int64_t> lagUs, std::uint64_t nowUs);

    static constexpr std::int64_t kRepublishLagUs = 3000;

    // After a seek VLC's clock, and its sound, start some 15 to 35 ms after its buffers are full,
    // at the date the sound output was told to play the first block after the flush
    // (firstBlockDueUs, local monotonic, "audio-delay" included; none: no block yet). With a
    // sound track the seat stays where the seek left it (paused) until then, and the playing
    // record goes out at that date: started earlier the seat would lead the sound until VLC's
    // next time, and set back later it would jump. A block due far from the buffers' end (a
    // stall, no flush) or none for kMaxClockStartUs starts the clock as the buffers filled.
    // Returns when to be asked again at the latest (none: nothing is awaited).
    std::optional<std::uint64_t> onSoundStart(std::optional<std::int64_t> firstBlockDueUs,
                                              std::uint64_t nowUs);

    static constexpr std::int64_t kMaxClockStartUs = 60000;
    // How far into the first block the target is taken to lie: VLC's next time moves the seat on
    // by the rest (up to the block's length), or back by at most this much.
    static constexpr std::int64_t kTargetIntoFirstBlockUs = 2000;
    static constexpr std::uint64_t kSoundStartPollUs = 2000;

private:
    // The time a record carries for the input's clock at timeUs.
    std::int64_t heardTimeLocked(std::int64_t timeUs) const;
    void publishStateLocked();
    // Published playing with its buffers full: VLC's clock runs.
    bool clockRunsLocked() const;
    // The clock stops now (a pause, buffering): the time it reached goes out.
    void stopClockLocked(std::uint64_t nowUs);
    // The clock starts now if it did not run before (ran) and runs after a change.
    void startClockLocked(bool ran, std::uint64_t nowUs);
    // The awaited start after a seek: the clock runs from startedAtUs, the record goes out now.
    void endSoundStartLocked(std::uint64_t startedAtUs, std::uint64_t nowUs);

    MediaPublisher& m_publisher;
    mutable std::mutex m_mutex;
    std::optional<PlayerState> m_vlcState; // as the "state" variable last read, before buffering
    bool m_buffering = false;
    bool m_levelReported = false; // the input has reported a "cache" level
    bool m_played = false;        // the input has played since it opened
    bool m_hasSound = false;
    bool m_awaitingSound = false;   // buffers full after a seek, the sound not started yet
    std::uint64_t m_filledAtUs = 0; // when they became full
    std::int64_t m_audioDelayUs = 0;
    std::int64_t m_soundLagUs = 0; // 0 until one is known
    std::int64_t m_timeUs = 0;     // the input's last "time"
    std::uint64_t m_timeAtUs = 0;  // when it came, or the clock started from it (local monotonic)
};
