/*
 * Owns one process-local event from the kernel-object layer for its whole life; set and reset
 * forward to it, and handle() exposes it for waits.
 */
#include "ostra/local_event.h"

#include "kernel_objects.h"

namespace Ostra {

LocalEvent::LocalEvent() : m_handle(__Ostra_Private::createLocalEvent()) {}

LocalEvent::~LocalEvent()
{
    __Ostra_Private::destroyLocalEvent(m_handle);
}

void LocalEvent::set()
{
    __Ostra_Private::setEvent(m_handle);
}

void LocalEvent::reset()
{
    __Ostra_Private::resetEvent(m_handle);
}

WaitHandle LocalEvent::handle()
{
    return m_handle;
}

} // namespace Ostra
