/*
 * Characters collect in a fixed buffer until it is full or the stream is flushed; both paths go
 * through drain, which hands the bytes to writeAll and resets the buffer. The first error is
 * stored and makes later drains fail without writing.
 */
#include "kelo/cli/CLIFileDescriptorOutput.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "vornkit/core/VornSecureBuffer.h"

CLIFileDescriptorOutput::CLIFileDescriptorOutput(int fd) : m_fd(fd)
{
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

CLIFileDescriptorOutput::~CLIFileDescriptorOutput()
{
    drain();
    vornSecureWipe(m_buffer.data(), m_buffer.size());
}

CLIFileDescriptorOutput::int_type CLIFileDescriptorOutput::overflow(int_type character)
{
    if (!drain()) {
        return traits_type::eof();
    }
    // An eof argument means flush only; not_eof returns another value, because eof itself would
    // report failure.
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
}

int CLIFileDescriptorOutput::sync()
{
    return drain() ? 0 : -1;
}

bool CLIFileDescriptorOutput::drain() noexcept
{
    const std::size_t filled = static_cast<std::size_t>(pptr() - pbase());
    // The stored failure is tested first, so nothing is written after an error, yet the bytes are
    // still wiped and the buffer emptied below.
    const bool written = !m_failure.has_value() && writeAll(pbase(), filled);
    vornSecureWipe(m_buffer.data(), filled);
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return written;
}

bool CLIFileDescriptorOutput::writeAll(const char* data, std::size_t size) noexcept
{
    while (size > 0) {
        const ssize_t count = ::write(m_fd, data, size);
        // A write may be partial: if 1000 of 4096 bytes are accepted, the loop goes on with the
        // other 3096.
        if (count > 0) {
            data += count;
            size -= static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever started us: wait until the reader makes room.
            struct pollfd ready {
                .fd = m_fd, .events = POLLOUT, .revents = 0
            };
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        // A count of 0 sets no errno, so a generic I/O error stands in for it.
        m_failure = count < 0 ? std::error_code(errno, std::generic_category())
                              : std::make_error_code(std::errc::io_error);
        return false;
    }
    return true;
}
