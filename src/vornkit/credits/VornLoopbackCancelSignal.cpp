/*
 * Passes a cancel to another thread through a flag and a pipe whose read end that thread can poll;
 * one mutex guards the flag and both descriptors.
 */
#include "vornkit/credits/VornLoopbackCancelSignal.h"

#include <fcntl.h>
#include <unistd.h>

VornLoopbackCancelSignal::VornLoopbackCancelSignal()
{
    int fds[2] = {-1, -1};
    // On failure both descriptors stay -1, and cancel() then sets just the flag.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_readFD = fds[0];
        m_writeFD = fds[1];
    }
}

VornLoopbackCancelSignal::~VornLoopbackCancelSignal() { close(); }

void VornLoopbackCancelSignal::cancel()
{
    std::lock_guard lock(m_lock);
    m_cancelled = true;
    if (m_writeFD >= 0) {
        const char byte = 1;
        // The result can be ignored: a full pipe refuses the byte but is already readable, and
        // O_NONBLOCK keeps the write from stalling under the lock.
        [[maybe_unused]] const ssize_t written = ::write(m_writeFD, &byte, 1);
    }
}

void VornLoopbackCancelSignal::close()
{
    std::lock_guard lock(m_lock);
    if (m_readFD >= 0) {
        ::close(m_readFD);
        // Makes a second close() harmless, as when the destructor follows an explicit one.
        m_readFD = -1;
    }
    if (m_writeFD >= 0) {
        ::close(m_writeFD);
        // Keeps a later cancel() from writing to a descriptor number that has been reused.
        m_writeFD = -1;
    }
}

bool VornLoopbackCancelSignal::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}

int VornLoopbackCancelSignal::readFD() const
{
    std::lock_guard lock(m_lock);
    return m_readFD;
}
