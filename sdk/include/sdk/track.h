#pragma once
// A track: one sample array on the storage's grid, with its recording and output hooks.
#include "sdk/painter.h"
#include "sdk/routines.h"
#include "sdk/serializable.h"
#include "sdk/telemetry_record.h"
#include "sdk/track_snapshot.h"
#include "sdk/transformation.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace SDK {

class ITrack : public ISerializable, public IPainter, public ITelemetryUpdater
{
public:
    virtual int id() const = 0;
    virtual std::uint32_t size() const = 0;
    // Shortens, or lengthens with zero samples; existing samples keep their indices.
    virtual void resize(std::uint32_t sampleCount) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Copy of samples from..to inclusive, or null (see TrackSnapshotFactory).
    virtual std::unique_ptr<ITrackSnapshot> createSnapshot(int from, int to) = 0;
    virtual void apply(const ITransformation& transformation) = 0;
    // Computes one sample from the joystick state and stores it at sampleIndex (never at 0).
    virtual void record(const JoystickData& joystick, int sampleIndex) = 0;
};

template <typename T> class Track : public ITrack
{
public:
    // Track body: sample count as 4 bytes, then the raw samples.
    bool serialize(IODevice& device) const override;
    // Reads a body written by serialize. A count that the input cannot hold fails before
    // anything is allocated for it.
    bool deserialize(IIDevice& device, std::uint32_t version) override;

    void paint(IPainterDevice& device, SampleRange range, const QRect& target) override
    {
        if (m_painter)
            m_painter->paint(device, range, target);
    }

    int id() const override { return m_id; }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_samples.size()); }
    void resize(std::uint32_t sampleCount) override { m_samples.resize(sampleCount); }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }

    const std::vector<T>& samples() const { return m_samples; }

protected:
    Track(int id, std::uint32_t sampleCount, ITrackPainterFactory<T>& painterFactory)
        : m_samples(sampleCount), m_id(id), m_painter(painterFactory.create(m_samples))
    {
    }

    bool indexInside(int sampleIndex) const
    {
        return sampleIndex >= 0 && static_cast<std::size_t>(sampleIndex) < m_samples.size();
    }

    std::vector<T> m_samples;
    bool m_enabled = true;
    int m_id;
    std::unique_ptr<IPainter> m_painter;
};

extern template class Track<int>;
extern template class Track<unsigned char>;

} // namespace SDK
