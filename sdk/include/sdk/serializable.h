/*
 * Objects that write themselves to an output device and read themselves back for a given format
 * version.
 */
#pragma once
#include "sdk/io_device.h"

namespace SDK {

class ISerializable
{
public:
    virtual ~ISerializable() = default;
    virtual bool serialize(IODevice& device) const = 0;
    virtual bool deserialize(IIDevice& device, std::uint32_t version) = 0;
};

} // namespace SDK
