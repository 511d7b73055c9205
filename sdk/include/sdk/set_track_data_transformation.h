#pragma once
// Replaces a whole sample array; the legacy file reader loads tracks with it.
#include "sdk/transformation.h"

namespace SDK {

class SetTrackDataTransformation : public ITransformation
{
public:
    SetTrackDataTransformation(std::vector<int> movement, std::vector<unsigned char> triggers)
        : m_movement(std::move(movement)), m_triggers(std::move(triggers))
    {
    }
    void transformMovement(std::vector<int>& samples) const override { samples = m_movement; }
    void transformTriggers(std::vector<unsigned char>& samples) const override
    {
        samples = m_triggers;
    }

private:
    std::vector<int> m_movement;
    std::vector<unsigned char> m_triggers;
};

} // namespace SDK
