#pragma once

#include <unistd.h>

#include <utility>

// Owns one open file descriptor and closes it when dropped; -1 means none.
class VornFileDescriptor {
public:
    VornFileDescriptor() noexcept = default;
    explicit VornFileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~VornFileDescriptor() { reset(); }
    VornFileDescriptor(VornFileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    VornFileDescriptor& operator=(VornFileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    VornFileDescriptor(const VornFileDescriptor&) = delete;
    VornFileDescriptor& operator=(const VornFileDescriptor&) = delete;

    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool isOpen() const noexcept { return m_fd >= 0; }

    // Closes the held descriptor (unless it is `fd` itself) and holds `fd` instead.
    void reset(int fd = -1) noexcept
    {
        if (m_fd >= 0 && m_fd != fd) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

    // Gives up ownership without closing, for a caller that must see close() fail.
    [[nodiscard]] int release() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};
