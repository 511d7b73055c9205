#pragma once
// The 26-byte position record that the platform manager reads.
#include <cstddef>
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
// The platform manager reads these offsets (docs/shared-memory.md), whatever the compiler.
static_assert(offsetof(TelemetryRecord, flag) == 0 &&
                  offsetof(TelemetryRecord, leftRightHorizontalRotation) == 1 &&
                  offsetof(TelemetryRecord, rearFrontRotation) == 5 &&
                  offsetof(TelemetryRecord, leftRightRotation) == 9 &&
                  offsetof(TelemetryRecord, leftRightMovement) == 13 &&
                  offsetof(TelemetryRecord, downUpMovement) == 17 &&
                  offsetof(TelemetryRecord, rearFrontMovement) == 21 &&
                  offsetof(TelemetryRecord, triggers) == 25,
              "the position record's documented layout");
static_assert(sizeof(float) == 4, "the position record holds 32-bit floats");

class ITelemetryUpdater
{
public:
    virtual ~ITelemetryUpdater() = default;
    // Writes the values at sampleIndex into the record's fields.
    virtual void updateTelemetry(TelemetryRecord& record, int sampleIndex) = 0;
};

} // namespace SDK
