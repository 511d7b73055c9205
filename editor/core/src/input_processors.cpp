/*
 * Smooths incoming movement values with a trailing average, one processor per track type. The
 * provider creates processors lazily and keeps them and one change listener per track type. A
 * mutex guards both maps for every public call.
 */
#include "editor/input_processors.h"

int MovementTrackInputLinealizer::process(int value, int sampleIndex,
                                          const std::vector<int>& samples)
{
    const int n = m_halfWidth;
    // A half-width below 1 passes values through unchanged.
    if (n < 1)
        return value;
    std::int64_t sum = value;
    const std::int64_t size = static_cast<std::int64_t>(samples.size());
    // The sum takes up to 2n-1 earlier samples, but the divisor is always 2n. For example, n = 2
    // at index 10 averages value with samples 9, 8 and 7 over 4.
    for (std::int64_t k = 1; k <= 2 * std::int64_t(n) - 1; ++k) {
        const std::int64_t position = std::int64_t(sampleIndex) - k;
        if (position <= 0)
            break;
        // Positions past the end are skipped but still count in the divisor.
        if (position < size)
            sum += samples[static_cast<std::size_t>(position)];
    }
    return static_cast<int>(sum / (2 * std::int64_t(n)));
}

void MovementTrackInputLinealizer::setConfiguration(const QVariant& configuration)
{
    bool ok = false;
    // An invalid or non-integer configuration gives DefaultHalfWidth. Any integer, even 0 or
    // negative, is kept as given.
    const int value = configuration.isValid() ? configuration.toInt(&ok) : 0;
    m_halfWidth = ok ? value : DefaultHalfWidth;
}

void MovementTrackInputProcessorProvider::addListener(IChangeListener* listener, int trackType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only one listener per track type is kept, and a later one replaces the earlier.
    m_listeners[trackType] = listener;
}

void MovementTrackInputProcessorProvider::removeListener(int trackType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(trackType);
}

IConfigurableInputProcessor* MovementTrackInputProcessorProvider::processor(int trackType)
{
    // processor does not lock, so callers must already hold m_mutex.
    auto& slot = m_processors[trackType];
    if (!slot)
        slot = std::make_unique<MovementTrackInputLinealizer>();
    return slot.get();
}

SDK::IMovementTrackInputProcessor* MovementTrackInputProcessorProvider::processorFor(int trackType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return processor(trackType);
}

QVariant MovementTrackInputProcessorProvider::configuration(int trackType) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_processors.find(trackType);
    // A track type with no processor yet gives an invalid QVariant and none is created.
    return it == m_processors.end() ? QVariant() : it->second->configuration();
}

void MovementTrackInputProcessorProvider::setConfiguration(int trackType,
                                                           const QVariant& configuration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    processor(trackType)->setConfiguration(configuration);
}

void MovementTrackInputProcessorProvider::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only processors created so far are reset.
    for (auto& entry : m_processors)
        entry.second->resetConfiguration();
}
