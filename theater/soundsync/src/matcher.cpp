#include "soundsync/matcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace SoundSync {

namespace {

// A position whose first frames already differ in this share of bits is not looked at further.
constexpr double GiveUpRate = 0.46;
constexpr std::size_t FirstLook = 32;
// Positions closer than a window to the best one share its sound: they are not "elsewhere".
constexpr std::int64_t SameSoundFrames = WindowSamples / HopSamples;
// Below this the fine alignment is not trusted.
constexpr double MinChangeCorrelation = 0.2;

struct Compared
{
    std::vector<std::uint32_t> bits;
    std::vector<std::uint32_t> at; // heard frame index of each
};

// The heard frames worth comparing: the loud ones, and never frame 0 (its bits compare with a
// frame before the heard sound, which the heard sound does not have).
Compared loudFrames(const Features& heard)
{
    Compared c;
    for (std::size_t i = 1; i < heard.frameCount(); ++i) {
        if (heard.loud(i)) {
            c.bits.push_back(heard.bits[i]);
            c.at.push_back(std::uint32_t(i));
        }
    }
    return c;
}

double errorRate(const std::uint32_t* movie, const Compared& heard, std::size_t from,
                 std::size_t upTo)
{
    long errors = 0;
    for (std::size_t i = from; i < upTo; ++i)
        errors += __builtin_popcount(movie[heard.at[i]] ^ heard.bits[i]);
    return double(errors) / (32.0 * double(upTo - from));
}

// How the level changes from one millisecond to the next: the onsets and the grain of the sound,
// without the slow swell of a note whose peak says little about where it is.
std::vector<float> changes(const std::vector<std::uint8_t>& envelope, std::size_t from,
                           std::size_t count)
{
    std::vector<float> out;
    const std::size_t end = std::min(envelope.size(), from + count + 1);
    for (std::size_t i = from; i + 1 < end; ++i)
        out.push_back(float(envelope[i + 1]) - float(envelope[i]));
    return out;
}

// The normalised cross-correlation of the heard level changes with the soundtrack's at `startMs`.
double correlation(const std::vector<float>& movie, std::int64_t movieFromMs,
                   const std::vector<float>& heard, std::int64_t startMs)
{
    const std::size_t n = heard.size();
    const std::int64_t at = startMs - movieFromMs;
    if (at < 0 || std::size_t(at) + n > movie.size() || n < 2)
        return -1;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = heard[i], b = movie[std::size_t(at) + i];
        ab += a * b;
        aa += a * a;
        bb += b * b;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1;
}

void alignFinely(const Features& soundtrack, const Features& heard, const MatchSettings& settings,
                 Match& match)
{
    const std::int64_t coarseMs = match.frame * FrameMs;
    match.positionMs = double(coarseMs);
    double best = -2;
    std::int64_t bestMs = coarseMs;
    const std::vector<float> heardChanges = changes(heard.envelope, 0, heard.envelope.size());
    const std::int64_t movieFromMs = std::max<std::int64_t>(0, coarseMs - settings.fineRadiusMs);
    const std::vector<float> movieChanges =
        changes(soundtrack.envelope, std::size_t(movieFromMs),
                heardChanges.size() + std::size_t(2 * settings.fineRadiusMs) + 1);
    std::vector<double> scores;
    for (std::int64_t lag = -settings.fineRadiusMs; lag <= settings.fineRadiusMs; ++lag) {
        const double score = correlation(movieChanges, movieFromMs, heardChanges, coarseMs + lag);
        scores.push_back(score);
        if (score > best) {
            best = score;
            bestMs = coarseMs + lag;
        }
    }
    match.envelopeCorrelation = best;
    // Level changes that hardly match (a steady tone, or other sound over most of it), or a best
    // lag at the edge of the range (the true one may lie beyond): the coarse position, within
    // half a frame, is the better guess.
    const bool atEdge = std::abs(bestMs - coarseMs) == settings.fineRadiusMs;
    if (best < MinChangeCorrelation || atEdge)
        return;
    // A parabola through the peak and its neighbours puts it between the milliseconds.
    const auto i = std::size_t(bestMs - coarseMs + settings.fineRadiusMs);
    double offset = 0;
    if (i > 0 && i + 1 < scores.size() && scores[i - 1] > -1 && scores[i + 1] > -1) {
        const double l = scores[i - 1], c = scores[i], r = scores[i + 1];
        const double bend = l - 2 * c + r;
        if (bend < 0)
            offset = std::clamp(0.5 * (l - r) / bend, -0.5, 0.5);
    }
    match.positionMs = double(bestMs) + offset;
}

} // namespace

Match locate(const Features& soundtrack, const Features& heard, const MatchSettings& settings,
             std::int64_t nearFrame, std::int64_t radiusFrames)
{
    Match match;
    const Compared compared = loudFrames(heard);
    if (compared.bits.size() < std::size_t(std::max(settings.minLoudFrames, 1))) {
        match.verdict = Match::Verdict::TooQuiet;
        return match;
    }
    const auto heardFrames = std::int64_t(heard.frameCount());
    const std::int64_t last = std::int64_t(soundtrack.frameCount()) - heardFrames;
    if (last < 0)
        return match;
    std::int64_t from = 0, to = last;
    if (nearFrame >= 0) {
        from = std::max<std::int64_t>(0, nearFrame - radiusFrames);
        to = std::min(last, nearFrame + radiusFrames);
    }
    if (from > to)
        return match;

    const std::size_t firstLook = std::min(FirstLook, compared.bits.size());
    std::vector<float> rates(std::size_t(to - from + 1), 0.5f);
    std::int64_t bestAt = -1;
    double best = 1;
    for (std::int64_t p = from; p <= to; ++p) {
        const std::uint32_t* movie = soundtrack.bits.data() + p;
        if (errorRate(movie, compared, 0, firstLook) > GiveUpRate)
            continue;
        const double rate = errorRate(movie, compared, 0, compared.bits.size());
        rates[std::size_t(p - from)] = float(rate);
        if (rate < best) {
            best = rate;
            bestAt = p;
        }
    }
    if (bestAt < 0)
        return match;
    double runnerUp = 0.5;
    for (std::int64_t p = from; p <= to; ++p) {
        if (std::abs(p - bestAt) > SameSoundFrames)
            runnerUp = std::min(runnerUp, double(rates[std::size_t(p - from)]));
    }
    match.frame = bestAt;
    match.bitErrorRate = best;
    match.runnerUpRate = runnerUp;
    if (best > settings.maxBitErrorRate)
        return match;
    // The loud frames among the last tailFrames heard.
    const auto tailFrom = std::size_t(std::lower_bound(compared.at.begin(), compared.at.end(),
                                                       std::uint32_t(std::max<std::int64_t>(
                                                           0, heardFrames - settings.tailFrames))) -
                                      compared.at.begin());
    if (compared.bits.size() - tailFrom >= std::size_t(std::max(settings.minTailLoudFrames, 1))) {
        match.tailBitErrorRate =
            errorRate(soundtrack.bits.data() + bestAt, compared, tailFrom, compared.bits.size());
        if (match.tailBitErrorRate > settings.tailMaxBitErrorRate)
            return match;
    }
    if (nearFrame < 0 && runnerUp - best < settings.minMargin) {
        match.verdict = Match::Verdict::Ambiguous;
        return match;
    }
    match.verdict = Match::Verdict::Locked;
    alignFinely(soundtrack, heard, settings, match);
    return match;
}

} // namespace SoundSync
