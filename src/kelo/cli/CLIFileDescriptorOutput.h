#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <streambuf>
#include <system_error>

// The tool's standard output: a buffer in front of write(2) on one descriptor that keeps the first write error
// (a full disk, a reader that went away while SIGPIPE is ignored), so the tool can report it instead of ending
// as if its result had arrived. After an error everything further is dropped and the stream goes bad. `get`
// passes secrets through the buffer, so it is wiped after every write and on destruction.
class CLIFileDescriptorOutput final : public std::streambuf {
public:
    static constexpr std::size_t bufferBytes = 4096;

    explicit CLIFileDescriptorOutput(int fd);
    ~CLIFileDescriptorOutput() override;

    CLIFileDescriptorOutput(const CLIFileDescriptorOutput&) = delete;
    CLIFileDescriptorOutput& operator=(const CLIFileDescriptorOutput&) = delete;

    // The error of the first write that failed, if any did.
    [[nodiscard]] std::optional<std::error_code> failure() const noexcept { return m_failure; }

protected:
    int_type overflow(int_type character) override;
    int sync() override;

private:
    // Writes out what the buffer holds and empties it; false once any write has failed.
    bool drain() noexcept;
    bool writeAll(const char* data, std::size_t size) noexcept;

    int m_fd;
    std::array<char, bufferBytes> m_buffer{};
    std::optional<std::error_code> m_failure;
};
