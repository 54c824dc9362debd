#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// The most heap a piece of work held at once, above what was live when it began: a count of bytes, for tests
// that guard how memory grows with a hostile input. It reads the address sanitizer's allocator hooks, so it
// gives nothing in a build without that sanitizer (the test build always has it).
#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace VornHeapPeak {

// Bytes above the starting point: the most held at once, and what was still held at the end (the result kept).
struct Usage {
    std::size_t peak = 0;
    std::int64_t end = 0;
};

namespace detail {
inline std::atomic<bool> watching {false};
inline std::atomic<std::int64_t> live {0};
inline std::atomic<std::int64_t> peak {0};

#if defined(__SANITIZE_ADDRESS__)
inline void allocated(const volatile void*, std::size_t size)
{
    if (watching.load(std::memory_order_relaxed)) {
        const std::int64_t now = live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
        std::int64_t high = peak.load();
        while (now > high && !peak.compare_exchange_weak(high, now)) {
        }
    }
}

inline void freed(const volatile void* block)
{
    if (watching.load(std::memory_order_relaxed) && block != nullptr) {
        live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)));
    }
}
#endif
} // namespace detail

// Nothing without the sanitizer. Not for concurrent use.
inline std::optional<Usage> during(const std::function<void()>& body)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps a handful of hook pairs for the life of the process; one is installed, once.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(detail::allocated, detail::freed) != 0;
    if (!installed) {
        body();
        return std::nullopt;
    }
    detail::live = 0;
    detail::peak = 0;
    detail::watching = true;
    try {
        body();
    } catch (...) {
        detail::watching = false;
        throw;
    }
    detail::watching = false;
    return Usage {static_cast<std::size_t>(detail::peak.load()), detail::live.load()};
#else
    body();
    return std::nullopt;
#endif
}

} // namespace VornHeapPeak
