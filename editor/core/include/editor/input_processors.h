#pragma once
// Post-processing of recorded movement values: the moving-average smoother and the provider that
// hands one to each movement track.
#include "sdk/routines.h"

#include <QVariant>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class IConfigurableInputProcessor : public SDK::IMovementTrackInputProcessor
{
public:
    virtual QVariant configuration() const = 0;
    virtual void setConfiguration(const QVariant& configuration) = 0;
    virtual void resetConfiguration() = 0;
};

// Average of the input and the 2n - 1 stored samples before it (positions above 0 only),
// divided by 2n. n < 1 passes the input through.
class MovementTrackInputLinealizer : public IConfigurableInputProcessor
{
public:
    static constexpr int DefaultHalfWidth = 5;

    int process(int value, int sampleIndex, const std::vector<int>& samples) override;
    QVariant configuration() const override { return m_halfWidth.load(); }
    // An invalid value or one that is not a number sets the default.
    void setConfiguration(const QVariant& configuration) override;
    void resetConfiguration() override { m_halfWidth = DefaultHalfWidth; }
    int halfWidth() const { return m_halfWidth; }

private:
    std::atomic<int> m_halfWidth{DefaultHalfWidth}; // read by the recording thread
};

class MovementTrackInputProcessorProvider : public SDK::IMovementTrackInputProcessorProvider
{
public:
    void addListener(IChangeListener* listener, int trackType) override;
    void removeListener(int trackType) override;
    // The track's processor, a smoother made on first request.
    SDK::IMovementTrackInputProcessor* processorFor(int trackType) override;
    QVariant configuration(int trackType) const; // invalid when the track has none yet
    void setConfiguration(int trackType, const QVariant& configuration);
    // Every processor back to its default (new or loaded motion path).
    void reset();

private:
    IConfigurableInputProcessor* processor(int trackType);

    mutable std::mutex m_mutex;
    std::map<int, std::unique_ptr<IConfigurableInputProcessor>> m_processors;
    std::map<int, IChangeListener*> m_listeners;
};
