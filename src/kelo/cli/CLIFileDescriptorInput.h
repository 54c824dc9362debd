#pragma once

#include "kelo/cli/CLIStandardInput.h"

// The real source: a file descriptor (standard input in the tool).
class CLIFileDescriptorInput final : public CLIStandardInput {
public:
    explicit CLIFileDescriptorInput(int fd) noexcept : m_fd(fd) {}

    [[nodiscard]] bool isTerminal() const override;
    [[nodiscard]] ReadResult readToEnd(std::size_t limit) override;
    [[nodiscard]] ReadResult readHiddenLine(std::size_t limit) override;

private:
    int m_fd;
};
