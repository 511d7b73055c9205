#pragma once
// File devices of the native motion path format. Paths are UTF-8.
#include "sdk/io_device.h"

#include <cstdio>
#include <string>

namespace SDK {

class NativeIDevice : public IIDevice
{
public:
    explicit NativeIDevice(const std::string& path);
    ~NativeIDevice() override;
    NativeIDevice(const NativeIDevice&) = delete;
    NativeIDevice& operator=(const NativeIDevice&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    bool readUInt32(std::uint32_t& value) override;
    bool readBytes(void* buffer, std::int64_t byteCount) override;
    std::int64_t bytesRemaining() const override;

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_remaining = 0;
};

class NativeODevice : public IODevice
{
public:
    explicit NativeODevice(const std::string& path); // creates or truncates
    ~NativeODevice() override;
    NativeODevice(const NativeODevice&) = delete;
    NativeODevice& operator=(const NativeODevice&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    bool writeUInt32(std::uint32_t value) override;
    bool writeBytes(const void* buffer, std::int64_t byteCount) override;
    // Pushes everything written so far to the disk; false if any write failed.
    bool flushToDisk();
    // Closes the file; false if any write, or the close itself, failed.
    bool close();

private:
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

} // namespace SDK
