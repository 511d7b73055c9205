#pragma once
// A pthread mutex lock with an absolute CLOCK_MONOTONIC deadline, visible to ThreadSanitizer.
#include <cerrno>
#include <pthread.h>
#include <time.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace __Ostra_Private {

// ThreadSanitizer's runtime in this toolchain does not intercept pthread_mutex_clocklock, so in
// that build the lock is announced to it by hand. Returns pthread_mutex_clocklock's result.
inline int clockLock(pthread_mutex_t* mutex, const timespec& deadline)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    const int result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
    const bool locked = result == 0 || result == EOWNERDEAD;
    __tsan_mutex_post_lock(mutex,
                           __tsan_mutex_try_lock | (locked ? 0 : __tsan_mutex_try_lock_failed), 0);
    return result;
#else
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

} // namespace __Ostra_Private
