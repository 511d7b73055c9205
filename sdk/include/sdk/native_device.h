#pragma once
// File devices of the native motion path format. Paths are UTF-8.
#include "sdk/cancel_flag.h"
#include "sdk/io_device.h"

#include <cstdio>
#include <string>

namespace SDK {

class NativeIDevice : public IIDevice
{
public:
    // A FIFO or other file that is not regular is refused (isOpen false), never waited for.
    explicit NativeIDevice(const std::string& path);
    explicit NativeIDevice(std::FILE* file); // takes ownership
    ~NativeIDevice() override;
    NativeIDevice(const NativeIDevice&) = delete;
    NativeIDevice& operator=(const NativeIDevice&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Once cancel is set, reads fail (a large read stops within a few megabytes).
    void setCancelFlag(const CancelFlag* cancel) { m_cancel = cancel; }
    // Why the open failed (the system's reason), empty otherwise.
    const std::string& openError() const { return m_openError; }
    bool readUInt32(std::uint32_t& value) override;
    bool readBytes(void* buffer, std::int64_t byteCount) override;
    std::int64_t bytesRemaining() const override;

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_remaining = 0;
    std::string m_openError;
    const CancelFlag* m_cancel = nullptr;
};

class NativeODevice : public IODevice
{
public:
    explicit NativeODevice(const std::string& path); // creates or truncates
    explicit NativeODevice(std::FILE* file);         // borrowed: close() only flushes it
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
    bool m_owned = true;
    bool m_failed = false;
};

} // namespace SDK
