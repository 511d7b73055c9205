#pragma once
// Small helpers shared by the sdk tests: in-memory devices, a recording listener, temp folders.
#include "sdk/io_device.h"
#include "sdk/track_storage.h"
#include "sdk/transformation.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace SdkTest {

using Bytes = std::vector<unsigned char>;

class MemoryODevice : public SDK::IODevice
{
public:
    // Little-endian: 0x01020304 is appended as 04 03 02 01.
    bool writeUInt32(std::uint32_t value) override
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        return true;
    }
    bool writeBytes(const void* buffer, std::int64_t count) override
    {
        const auto* p = static_cast<const unsigned char*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    Bytes bytes;
};

// Reads from a byte vector; can pretend not to know its size, like a pipe.
class MemoryIDevice : public SDK::IIDevice
{
public:
    // With sizeKnown false, bytesRemaining reports -1, so code reading from it cannot check a
    // length claim against what is left, as with a pipe.
    explicit MemoryIDevice(Bytes data, bool sizeKnown = true)
        : m_data(std::move(data)), m_sizeKnown(sizeKnown)
    {
    }
    bool readUInt32(std::uint32_t& value) override
    {
        unsigned char b[4];
        if (!readBytes(b, 4))
            return false;
        // The top byte is widened to 32 bits before the shift by 24, since shifting a promoted int
        // with a byte of 128 or more into the sign bit would overflow.
        value = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
        return true;
    }
    bool readBytes(void* buffer, std::int64_t count) override
    {
        // Comparing count with the bytes left, rather than adding it to the position, cannot
        // overflow. A negative count or one past the end reads nothing and leaves the position as
        // it was.
        if (count < 0 || static_cast<std::size_t>(count) > m_data.size() - m_pos)
            return false;
        std::memcpy(buffer, m_data.data() + m_pos, static_cast<std::size_t>(count));
        m_pos += static_cast<std::size_t>(count);
        return true;
    }
    std::int64_t bytesRemaining() const override
    {
        return m_sizeKnown ? static_cast<std::int64_t>(m_data.size() - m_pos) : -1;
    }

private:
    Bytes m_data;
    std::size_t m_pos = 0;
    bool m_sizeKnown;
};

// Little-endian 32-bit words, for writing expected file bytes compactly.
inline Bytes words(std::initializer_list<std::uint32_t> values)
{
    MemoryODevice out;
    for (auto v : values)
        out.writeUInt32(v);
    return out.bytes;
}

// Concatenates byte strings, so an expected body can be written as words(...) + Bytes{...}.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each notification becomes one string such as "added 3", "removed 3", "count 20" or "dropped 1",
// kept in arrival order.
class RecordingListener : public SDK::ITrackStorage::IStorageChangeListener
{
public:
    void trackAdded(int id) override { events.push_back("added " + std::to_string(id)); }
    void trackRemoved(int id) override { events.push_back("removed " + std::to_string(id)); }
    void sampleCountChanged(std::uint32_t count) override
    {
        events.push_back("count " + std::to_string(count));
    }
    void snapshotDropped(int id) override { events.push_back("dropped " + std::to_string(id)); }
    std::vector<std::string> events;
};

// Reads or writes a whole movement/trigger array through the storage.
class SamplesOf : public SDK::ITransformation
{
public:
    // Either pointer may be null; that array is then left alone.
    explicit SamplesOf(std::vector<int>* movement, std::vector<unsigned char>* triggers = nullptr)
        : m_movement(movement), m_triggers(triggers)
    {
    }
    void transformMovement(std::vector<int>& s) const override
    {
        if (m_movement)
            *m_movement = s;
    }
    void transformTriggers(std::vector<unsigned char>& s) const override
    {
        if (m_triggers)
            *m_triggers = s;
    }

private:
    std::vector<int>* m_movement;
    std::vector<unsigned char>* m_triggers;
};

inline std::vector<int> movementSamples(SDK::ITrackStorage& storage, int id)
{
    std::vector<int> out;
    // A copy-out pass through applyTransformation sets the modified flag, so the flag is cleared
    // again if it was clear before.
    const bool modified = storage.isModified();
    storage.applyTransformation(SamplesOf(&out), id);
    if (!modified)
        storage.clearModified();
    return out;
}

inline std::vector<unsigned char> triggerSamples(SDK::ITrackStorage& storage)
{
    std::vector<unsigned char> out;
    const bool modified = storage.isModified();
    // Track 6 is the trigger track.
    storage.applyTransformation(SamplesOf(nullptr, &out), 6);
    if (!modified)
        storage.clearModified();
    return out;
}

class SetSamples : public SDK::ITransformation
{
public:
    SetSamples(std::vector<int> movement) : m_movement(std::move(movement)) {}
    void transformMovement(std::vector<int>& s) const override
    {
        // Overwrites only the first m_movement.size() samples and leaves the rest unchanged; the
        // caller must not pass more values than the track holds.
        std::copy(m_movement.begin(), m_movement.end(), s.begin());
    }
    void transformTriggers(std::vector<unsigned char>&) const override {}

private:
    std::vector<int> m_movement;
};

class SetSamplesTriggers : public SDK::ITransformation
{
public:
    SetSamplesTriggers(std::vector<unsigned char> triggers) : m_triggers(std::move(triggers)) {}
    void transformMovement(std::vector<int>&) const override {}
    void transformTriggers(std::vector<unsigned char>& s) const override
    {
        std::copy(m_triggers.begin(), m_triggers.end(), s.begin());
    }

private:
    std::vector<unsigned char> m_triggers;
};

// An empty result means either a file that could not be opened or an empty file.
inline Bytes readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}

// True only when the file opened and every byte was written.
inline bool writeFile(const QString& path, const Bytes& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(bytes.data()),
                                                   qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace SdkTest
