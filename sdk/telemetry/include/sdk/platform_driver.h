#pragma once
// Turns a sample index of the track storage into a position record and sends it.
// One driver is used from one thread at a time.
#include "sdk/telemetry_record.h"
#include "sdk/telemetry_sender.h"

#include <memory>
#include <vector>

namespace SDK {

class IPlatformDriver
{
public:
    virtual ~IPlatformDriver() = default;
    virtual bool update(int sampleIndex) = 0; // fill from the storage, then send
    virtual bool send() = 0;                  // the record as it stands
    virtual bool setFlag(std::uint8_t flag) = 0;
    // Puts the fields of trackIds to rest (0) without sending; true when a field changed.
    virtual bool rest(const std::vector<int>& trackIds) = 0;
};

class PlatformDriver : public IPlatformDriver
{
public:
    PlatformDriver(ITelemetryUpdater& updater, std::unique_ptr<ITelemetrySender> sender);
    bool update(int sampleIndex) override;
    bool send() override;
    bool setFlag(std::uint8_t flag) override;
    bool rest(const std::vector<int>& trackIds) override;

private:
    TelemetryRecord m_record{}; // kept for the driver's life: unfilled fields keep their value
    ITelemetryUpdater& m_updater;
    std::unique_ptr<ITelemetrySender> m_sender;
};

// A driver over updater (normally the caller's track storage, which must outlive it) with a new
// sender on "Rivelle_ShMem".
std::unique_ptr<IPlatformDriver> createPlatformDriver(ITelemetryUpdater& updater);

} // namespace SDK
