#include "sdk/track.h"

#include "ostra/file_ops.h"
#include "sdk/track_storage.h"

#include <algorithm>

namespace SDK {

namespace {
constexpr std::int64_t LargeBufferBytes = std::int64_t{4} << 20;
}

template <typename T> bool Track<T>::serialize(IODevice& device) const
{
    const auto count = static_cast<std::uint32_t>(m_samples.size());
    if (!device.writeUInt32(count))
        return false;
    if (count == 0)
        return true;
    return device.writeBytes(m_samples.data(), static_cast<std::int64_t>(count) * sizeof(T));
}

template <typename T> bool Track<T>::deserialize(IIDevice& device, std::uint32_t /*version*/)
{
    std::uint32_t count = 0;
    const bool countRead = device.readUInt32(count);
    const std::int64_t bytes = static_cast<std::int64_t>(count) * sizeof(T);
    const std::int64_t remaining = device.bytesRemaining();
    if (countRead && (count > MaxSampleCount || (remaining >= 0 && bytes > remaining))) {
        // The input cannot hold what the count claims, or no motion path is that long: fail
        // before allocating for it.
        m_samples.clear();
        return false;
    }
    if (remaining >= 0 || bytes <= (std::int64_t{1} << 20)) {
        if (bytes >= LargeBufferBytes) {
            // Fresh memory for a long track: let the system back it with large pages before the
            // first write touches it.
            std::vector<T>().swap(m_samples);
            m_samples.reserve(count);
            Ostra::adviseLargeBuffer(m_samples.data(), static_cast<std::size_t>(bytes));
        }
        m_samples.assign(count, T{});
        if (count == 0 || !countRead)
            return countRead;
        return device.readBytes(m_samples.data(), bytes);
    }
    // The device cannot tell its size: grow as the data actually arrives.
    constexpr std::size_t Chunk = (std::size_t{1} << 20) / sizeof(T);
    m_samples.clear();
    while (m_samples.size() < count) {
        const std::size_t done = m_samples.size();
        const std::size_t step = std::min<std::size_t>(Chunk, count - done);
        m_samples.resize(done + step);
        if (!device.readBytes(m_samples.data() + done, static_cast<std::int64_t>(step * sizeof(T))))
            return false;
    }
    return countRead;
}

template class Track<int>;
template class Track<unsigned char>;

} // namespace SDK
