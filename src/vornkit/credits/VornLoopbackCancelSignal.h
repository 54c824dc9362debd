#pragma once

#include <mutex>

// Wakes and ends a browser sign-in's accept loop from another thread: a flag for the loop's checks and a byte in
// a pipe for a poll in progress.
class VornLoopbackCancelSignal {
public:
    VornLoopbackCancelSignal();
    ~VornLoopbackCancelSignal();
    VornLoopbackCancelSignal(const VornLoopbackCancelSignal&) = delete;
    VornLoopbackCancelSignal& operator=(const VornLoopbackCancelSignal&) = delete;

    void cancel();
    void close();
    [[nodiscard]] bool isCancelled() const;
    [[nodiscard]] int readFD() const;

private:
    mutable std::mutex m_lock;
    int m_readFD = -1;
    int m_writeFD = -1;
    bool m_cancelled = false;
};
