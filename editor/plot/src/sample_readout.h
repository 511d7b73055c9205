#pragma once
// What a track painter tells about one sample, for the readout under the mouse.
#include <QString>

class SampleReadout
{
public:
    virtual ~SampleReadout() = default;
    // The sample's value in words; empty outside the track.
    virtual QString readoutAt(int index) const = 0;
};
