#include "sdk/platform_driver.h"

#include "sdk/movement_track.h"
#include "sdk/track_ids.h"

#include <cstring>

namespace SDK {

PlatformDriver::PlatformDriver(ITelemetryUpdater& updater, std::unique_ptr<ITelemetrySender> sender)
    : m_updater(updater), m_sender(std::move(sender))
{
}

bool PlatformDriver::update(int sampleIndex)
{
    m_updater.updateTelemetry(m_record, sampleIndex);
    return send();
}

bool PlatformDriver::send()
{
    return m_sender && m_sender->send(m_record);
}

bool PlatformDriver::setFlag(std::uint8_t flag)
{
    m_record.flag = flag;
    return send();
}

bool PlatformDriver::rest(const std::vector<int>& trackIds)
{
    const TelemetryRecord before = m_record;
    for (int id : trackIds) {
        if (const MovementFieldWriter writer = movementFieldWriter(id))
            writer(m_record, 0.0f);
        else if (id == Triggers)
            m_record.triggers = 0;
    }
    return std::memcmp(&before, &m_record, sizeof before) != 0;
}

std::unique_ptr<IPlatformDriver> createPlatformDriver(ITelemetryUpdater& updater)
{
    return std::make_unique<PlatformDriver>(updater, std::make_unique<TelemetrySender>());
}

} // namespace SDK
