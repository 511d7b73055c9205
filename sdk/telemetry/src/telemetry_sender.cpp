#include "sdk/telemetry_sender.h"

#include "ostra/log.h"

namespace SDK {

TelemetrySender::TelemetrySender(const std::string& blockName)
    : m_memory(blockName, Ostra::CreateOrOpen)
{
}

bool TelemetrySender::send(const TelemetryRecord& record)
{
    if (m_memory.write(record, kTelemetryWriteTimeoutMs))
        return true;
    Ostra::logErrorCode(kTelemetryWriteFailedCode);
    return false;
}

} // namespace SDK
