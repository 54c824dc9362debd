#include "kelo/cli/CLIFileDescriptorInput.h"

#include <cerrno>
#include <optional>

#include <unistd.h>

#include "kelo/cli/TerminalEchoGuard.h"

namespace {

// read(2), tried again when a signal interrupts it before any byte arrives.
ssize_t readRetryingInterrupts(int fd, void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

} // namespace

bool CLIFileDescriptorInput::isTerminal() const
{
    return ::isatty(m_fd) == 1;
}

CLIStandardInput::ReadResult CLIFileDescriptorInput::readToEnd(std::size_t limit)
{
    // A password typed on a terminal is not shown, whatever the flag that asked for it. A terminal whose
    // attributes cannot be read is read as it is.
    std::optional<TerminalEchoGuard> guard;
    if (isTerminal()) {
        try {
            guard.emplace(m_fd);
        } catch (const TerminalEchoGuard::Unavailable&) {
        }
    }
    // Read straight into the wiping buffer: one byte past the limit tells an over-long input apart.
    ReadResult result;
    result.bytes.resize(limit + 1);
    std::size_t filled = 0;
    while (filled <= limit) {
        const ssize_t count = readRetryingInterrupts(m_fd, result.bytes.data() + filled, limit + 1 - filled);
        if (count < 0) {
            result.bytes.wipe();
            result.status = Status::readFailed;
            return result;
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled > limit) {
        result.bytes.wipe();
        result.status = Status::tooLong;
        return result;
    }
    result.bytes.resize(filled);
    return result;
}

CLIStandardInput::ReadResult CLIFileDescriptorInput::readHiddenLine(std::size_t limit)
{
    ReadResult result;
    std::optional<TerminalEchoGuard> guard;
    try {
        guard.emplace(m_fd);
    } catch (const TerminalEchoGuard::Unavailable&) {
        result.status = Status::noTerminalState;
        return result;
    }

    // Byte by byte, so nothing after the line is taken from the terminal; the buffer is sized once.
    result.bytes.resize(limit + 1);
    std::size_t filled = 0;
    bool sawAnything = false;
    bool overflow = false;
    for (;;) {
        std::uint8_t byte = 0;
        const ssize_t count = readRetryingInterrupts(m_fd, &byte, 1);
        if (count < 0) {
            result.bytes.wipe();
            result.status = Status::readFailed;
            return result;
        }
        if (count == 0 || byte == '\n') {
            if (count == 0 && !sawAnything) {
                result.bytes.wipe();
                result.status = Status::endOfInput;
                return result;
            }
            break;
        }
        sawAnything = true;
        if (filled < limit) {
            result.bytes.data()[filled++] = byte;
        } else {
            overflow = true; // keep reading to the end of the line so it does not reach the next reader
        }
        byte = 0;
    }
    if (overflow) {
        result.bytes.wipe();
        result.status = Status::tooLong;
        return result;
    }
    if (filled > 0 && result.bytes.data()[filled - 1] == '\r') {
        --filled;
    }
    result.bytes.resize(filled);
    return result;
}
