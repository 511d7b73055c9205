#pragma once
// How much of this process's playback sound the sound server holds that has not been heard
// yet, as the server itself reports it. The output's own figure (its buffer less its free
// space) only counts what the server has asked for, which trails the real queue by up to one
// request (tens of ms); the server knows it to the sample. Asked in the background a few times
// a second.
#include <cstdint>
#include <functional>
#include <memory>

class SoundServerLatency
{
public:
    struct Report
    {
        double queuedMs = 0; // held by the server, not yet heard
        double atMs = 0;     // when, on the steady clock (steadyNowMs)
        double handedMs = 0; // how much sound the output had handed over by then
    };
    virtual ~SoundServerLatency() = default;
    // False while there is no report: no server, or not exactly one playback stream of this
    // process (with two the figure could be the other's).
    virtual bool latest(Report& report) const = 0;

    // handedMs tells how much sound the output has handed over so far; it is called from the
    // background thread. Null where there is no sound server to ask.
    static std::unique_ptr<SoundServerLatency> start(std::function<double()> handedMs);
};

double steadyNowMs();
