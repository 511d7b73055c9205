#include "sdk/telemetry_sender.h"

#include <string>

namespace SDK {

TelemetrySender::TelemetrySender(const std::string& blockName)
    : m_memory(blockName, Ostra::CreateOrOpen)
{
}

bool TelemetrySender::send(const TelemetryRecord& record)
{
    if (m_memory.write(record, kTelemetryWriteTimeoutMs)) {
        m_failures.succeeded();
        return true;
    }
    // Once per failure would be a hundred lines a second for as long as the movie plays.
    m_failures.failed("GEC:" + std::to_string(kTelemetryWriteFailedCode));
    return false;
}

} // namespace SDK
