/*
 * Keeps a set of input listeners under a mutex and offers each mouse press, release, move or wheel
 * to every one of them, in pointer order.
 */
#include "render_view.h"

void AbstractInputHandler::addInputListener(IInputListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.insert(listener);
}

void AbstractInputHandler::removeInputListener(IInputListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(listener);
}

void AbstractInputHandler::offerPress(float x, float y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mutex is held through the callbacks, so a listener must not add or remove listeners from
    // inside one; a removal waits until any offer in progress ends.
    for (IInputListener* listener : m_listeners)
        listener->onMousePress(x, y);
}

void AbstractInputHandler::offerRelease(float x, float y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IInputListener* listener : m_listeners)
        listener->onMouseRelease(x, y);
}

void AbstractInputHandler::offerMove(float x, float y, float dx, float dy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IInputListener* listener : m_listeners)
        listener->onMouseMove(x, y, dx, dy);
}

void AbstractInputHandler::offerWheel(float horizontal, float vertical)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IInputListener* listener : m_listeners)
        listener->onWheel(horizontal, vertical);
}
