/*
 * Carries the reason a file was refused together with the numbers needed to word it. The
 * constructor is private, so new errors come from the two factories, which keep each case paired
 * with fitting sizes.
 */
#pragma once

#include <cstdint>
#include <string>

#include "vornkit/core/VornError.h"

// Why a file could not become an attachment.
class VaultAttachmentError final : public VornError {
public:
    enum class Case { fileTooLarge, emptyFile };

    [[nodiscard]] static VaultAttachmentError fileTooLarge(std::int64_t sizeBytes, std::int64_t max)
    {
        return {Case::fileTooLarge, sizeBytes, max};
    }
    [[nodiscard]] static VaultAttachmentError emptyFile() { return {Case::emptyFile, 0, 0}; }

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    // The offending size and the limit; both 0 for emptyFile.
    [[nodiscard]] std::int64_t sizeBytes() const noexcept { return m_sizeBytes; }
    [[nodiscard]] std::int64_t max() const noexcept { return m_max; }
    [[nodiscard]] std::string description() const override;

    // Compares the case and both sizes, not the wording, so the current language has no effect on
    // equality.
    bool operator==(const VaultAttachmentError& other) const noexcept
    {
        return m_case == other.m_case && m_sizeBytes == other.m_sizeBytes && m_max == other.m_max;
    }

private:
    VaultAttachmentError(Case errorCase, std::int64_t sizeBytes, std::int64_t max);

    Case m_case;
    std::int64_t m_sizeBytes;
    std::int64_t m_max;
};
