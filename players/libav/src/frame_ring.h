#pragma once
// A fixed-capacity ring of pointers with its own lock. The ready rings also carry an interrupt
// flag: set while a seek, pause, stop or load rearranges the pipeline, so producers and consumers
// keep their hands off until it is cleared.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

template <typename T> class FrameRing
{
public:
    explicit FrameRing(std::size_t capacity) : m_items(capacity, nullptr) {}

    std::size_t capacity() const { return m_items.size(); }

    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    bool empty() const { return count() == 0; }
    bool full() const { return count() == capacity(); }

    // False (and nothing stored) when the ring is full.
    bool push(T* item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == m_items.size())
            return false;
        m_items[(m_head + m_count) % m_items.size()] = item;
        ++m_count;
        return true;
    }

    T* pop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0)
            return nullptr;
        T* item = m_items[m_head];
        m_items[m_head] = nullptr;
        m_head = (m_head + 1) % m_items.size();
        --m_count;
        return item;
    }

    // The oldest item, left in the ring.
    T* front() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count == 0 ? nullptr : m_items[m_head];
    }

    // The newest item, left in the ring.
    T* back() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count == 0 ? nullptr : m_items[(m_head + m_count - 1) % m_items.size()];
    }

    // Moves every item into `target`. An item that finds the target full is handed to
    // `overflow` (which must dispose of it) rather than lost.
    template <typename Overflow> void drainInto(FrameRing& target, Overflow overflow)
    {
        while (T* item = pop()) {
            if (!target.push(item))
                overflow(item);
        }
    }
    void drainInto(FrameRing& target)
    {
        drainInto(target, [](T* item) { delete item; });
    }

    void setInterrupted(bool interrupted) { m_interrupted = interrupted; }
    bool isInterrupted() const { return m_interrupted; }

private:
    mutable std::mutex m_mutex;
    std::vector<T*> m_items;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    std::atomic<bool> m_interrupted{false};
};
