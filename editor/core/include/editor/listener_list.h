#pragma once
// Listeners called synchronously in registration order; each registered once. A listener may
// add or remove listeners while being called: the call goes through a copy of the list.
#include <algorithm>
#include <vector>

template <typename Listener> class ListenerList
{
public:
    void add(Listener* listener)
    {
        if (listener &&
            std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }
    void remove(Listener* listener)
    {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                          m_listeners.end());
    }
    template <typename Call> void notify(Call call) const
    {
        const std::vector<Listener*> listeners = m_listeners;
        for (Listener* listener : listeners)
            call(*listener);
    }

private:
    std::vector<Listener*> m_listeners;
};
