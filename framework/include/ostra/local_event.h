#pragma once
// An unnamed auto-reset event, initially not signalled: set from one thread to interrupt a
// wait in another (a blocking waitAndRead, a stopwatch sleep). One waiter consumes each set.
#include "ostra/waitable.h"

namespace Ostra {

class LocalEvent : public IWaitable
{
public:
    LocalEvent();
    ~LocalEvent() override;
    LocalEvent(const LocalEvent&) = delete;
    LocalEvent& operator=(const LocalEvent&) = delete;

    void set();
    void reset();
    WaitHandle handle() override;

private:
    WaitHandle m_handle;
};

} // namespace Ostra
