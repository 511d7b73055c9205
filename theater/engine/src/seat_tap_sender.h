#pragma once
// Hands each position record that reached the block to the seat ring too (for the live view).
#include "ostra/clock.h"
#include "rivelle/seat_ring.h"
#include "sdk/telemetry_sender.h"

#include <memory>

class SeatTapSender : public SDK::ITelemetrySender
{
public:
    SeatTapSender(std::unique_ptr<SDK::ITelemetrySender> inner, SeatRing& ring)
        : m_inner(std::move(inner)), m_ring(ring)
    {
    }
    bool send(const SDK::TelemetryRecord& record) override
    {
        const bool sent = m_inner->send(record);
        if (sent && m_ring.isWatched())
            m_ring.push(Ostra::now(true), record);
        return sent;
    }

private:
    std::unique_ptr<SDK::ITelemetrySender> m_inner;
    SeatRing& m_ring;
};
