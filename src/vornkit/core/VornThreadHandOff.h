#pragma once

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VORN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_THREAD_SANITIZER 1
#endif
#endif

#if defined(VORN_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

// Work handed to another thread through a library that ThreadSanitizer does not see into: Qt's thread pool and
// event queue order their hand-offs inside Qt, which is not built with it. Wrapped by vornHandedOff, the work is
// seen to run after everything the handing thread did before it let go, as it really does. Qt moves the work into
// storage of its own before queueing it, so each copy announces its own address as it is made, and the copy that
// runs (or is dropped unrun) takes the order up from its address. Without ThreadSanitizer the wrapper is the bare
// callable. The work returns nothing.
#if defined(VORN_THREAD_SANITIZER)

template <typename Work>
class VornHandedOff {
public:
    explicit VornHandedOff(Work work) : m_work(std::move(work)) { __tsan_release(this); }
    VornHandedOff(const VornHandedOff& other) : m_work(other.m_work) { __tsan_release(this); }
    VornHandedOff(VornHandedOff&& other) noexcept(std::is_nothrow_move_constructible_v<Work>)
        : m_work(std::move(other.m_work))
    {
        __tsan_release(this);
    }
    VornHandedOff& operator=(const VornHandedOff&) = delete;
    VornHandedOff& operator=(VornHandedOff&&) = delete;
    // Work dropped unrun is destroyed by the receiving side too.
    ~VornHandedOff() { __tsan_acquire(this); }

    void operator()()
    {
        __tsan_acquire(this);
        m_work();
        // Qt counts references to queued work: the handing thread may drop the last one, after the run.
        __tsan_release(this);
    }

private:
    Work m_work;
};

template <typename Work>
[[nodiscard]] VornHandedOff<Work> vornHandedOff(Work work)
{
    return VornHandedOff<Work>(std::move(work));
}

#else

template <typename Work>
[[nodiscard]] Work vornHandedOff(Work work)
{
    return work;
}

#endif
