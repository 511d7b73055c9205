#pragma once
// Hands position records to the platform manager through the shared memory block
// "Rivelle_ShMem" (26 bytes, with guard and signal).
#include "sdk/telemetry_record.h"

#include "ostra/repeated_failure_log.h"
#include "ostra/shared_memory.h"

#include <string>

namespace SDK {

constexpr const char* kTelemetryBlockName = "Rivelle_ShMem";
constexpr std::uint32_t kTelemetryWriteTimeoutMs = 50;
constexpr int kTelemetryWriteFailedCode = 1005; // "GEC:1005"

class ITelemetrySender
{
public:
    virtual ~ITelemetrySender() = default;
    virtual bool send(const TelemetryRecord& record) = 0;
};

class TelemetrySender : public ITelemetrySender
{
public:
    // Creates the block (zero-filled) if the platform manager has not.
    explicit TelemetrySender(const std::string& blockName = kTelemetryBlockName);
    // Writes the record and raises the signal. A record that cannot be written within 50 ms is
    // dropped and logged as error code 1005 (repeats as a count, see RepeatedFailureLog); there
    // is no retry.
    bool send(const TelemetryRecord& record) override;

private:
    Ostra::SharedMemory<TelemetryRecord> m_memory;
    Ostra::RepeatedFailureLog m_failures;
};

} // namespace SDK
