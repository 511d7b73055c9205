#include "sdk/platform_driver.h"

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

bool PlatformDriver::send() { return m_sender && m_sender->send(m_record); }

bool PlatformDriver::setFlag(std::uint8_t flag)
{
    m_record.flag = flag;
    return send();
}

std::unique_ptr<IPlatformDriver> createPlatformDriver(ITelemetryUpdater& updater)
{
    return std::make_unique<PlatformDriver>(updater, std::make_unique<TelemetrySender>());
}

} // namespace SDK
