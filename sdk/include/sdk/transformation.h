#pragma once
// An in-place operation on the sample array of one track.
#include <vector>

namespace SDK {

class ITransformation
{
public:
    virtual ~ITransformation() = default;
    virtual void transformMovement(std::vector<int>& samples) const = 0;
    virtual void transformTriggers(std::vector<unsigned char>& samples) const = 0;
};

} // namespace SDK
