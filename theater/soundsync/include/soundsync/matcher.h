#pragma once
// Finds where a few seconds of heard sound lie in a soundtrack: a coarse search compares the
// fingerprints frame by frame at every position (or near a position already known) and locks
// only when one position matches clearly; a fine alignment then cross-correlates the
// millisecond loudness envelopes around it.
#include "soundsync/features.h"

#include <cstdint>

namespace SoundSync {

struct MatchSettings
{
    // A lock needs at least this much of the heard sound to be above silence.
    int minLoudFrames = 60; // about a second
    // A position matches when at most this share of the compared bits differ (unrelated sound
    // differs in about half of them).
    double maxBitErrorRate = 0.35;
    // ... and the best position elsewhere differs in at least this much more: a soundtrack that
    // repeats itself (a chorus, a loop) gives no lock until the sound around it tells them apart.
    double minMargin = 0.07;
    // The end of the heard sound (its last tailFrames, when at least minTailLoudFrames of them
    // are above silence) must match at the position too, with at most tailMaxBitErrorRate: the
    // player moved (a seek, a pause) when only the sound before the end matches there.
    int tailFrames = 48; // 0.77 s
    int minTailLoudFrames = 24;
    double tailMaxBitErrorRate = 0.40;
    // The fine alignment looks this far either side of the coarse position.
    int fineRadiusMs = 12;
};

struct Match
{
    enum class Verdict
    {
        Locked,
        TooQuiet,  // too little of the heard sound is above silence
        NoMatch,   // nothing in the soundtrack sounds like it
        Ambiguous, // it sounds like more than one place
    };
    Verdict verdict = Verdict::NoMatch;
    std::int64_t frame = 0;         // coarse: the soundtrack's frame at the heard sound's start
    double positionMs = 0;          // fine: where the heard sound's first sample lies
    double bitErrorRate = 0.5;      // at the best position
    double runnerUpRate = 0.5;      // the best position away from it
    double tailBitErrorRate = 0;    // of the heard sound's end at the best position
    double envelopeCorrelation = 0; // of the fine alignment, -1..1
};

// Where `heard` (the features of sound that starts at its sample 0) lies in `soundtrack`.
// With `nearFrame` >= 0 only positions within `radiusFrames` of it are tried, and the margin to
// other places is not asked for: a lock that follows on from the last one.
Match locate(const Features& soundtrack, const Features& heard, const MatchSettings& settings,
             std::int64_t nearFrame = -1, std::int64_t radiusFrames = 0);

} // namespace SoundSync
