#pragma once
// The 26-byte position record that the platform manager reads.
#include <cstdint>

namespace SDK {

#pragma pack(push, 1)
struct TelemetryRecord
{
    std::uint8_t flag;                 // 0 unless set explicitly
    float leftRightHorizontalRotation; // track 3
    float rearFrontRotation;           // track 1
    float leftRightRotation;           // track 2
    float leftRightMovement;           // track 4
    float downUpMovement;              // track 0
    float rearFrontMovement;           // track 5
    std::uint8_t triggers;             // track 6, bit k = trigger channel k
};
#pragma pack(pop)

static_assert(sizeof(TelemetryRecord) == 26, "the position record is 26 packed bytes");

class ITelemetryUpdater
{
public:
    virtual ~ITelemetryUpdater() = default;
    // Writes the values at sampleIndex into the record's fields.
    virtual void updateTelemetry(TelemetryRecord& record, int sampleIndex) = 0;
};

} // namespace SDK
