#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// Why a file could not be read whole: it is not a regular file, it is larger than the reader accepts, or the
// system refused (with its errno). Names the path, never the contents.
class VornFileReadError final : public VornError {
public:
    enum class Case {
        notRegularFile,
        tooLarge,
        systemFailure,
    };

    [[nodiscard]] static VornFileReadError notRegularFile(const std::filesystem::path& path)
    {
        return {Case::notRegularFile, path, 0, 0};
    }
    // `size` is what the file holds, `limit` what the reader accepts.
    [[nodiscard]] static VornFileReadError tooLarge(const std::filesystem::path& path, std::uint64_t size,
                                                    std::uint64_t limit)
    {
        return {Case::tooLarge, path, size, limit};
    }
    [[nodiscard]] static VornFileReadError systemFailure(const std::filesystem::path& path, int errnoValue)
    {
        return {Case::systemFailure, path, static_cast<std::uint64_t>(errnoValue), 0};
    }

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }
    [[nodiscard]] std::uint64_t size() const noexcept { return m_case == Case::tooLarge ? m_value : 0; }
    [[nodiscard]] std::uint64_t limit() const noexcept { return m_limit; }
    [[nodiscard]] int errnoValue() const noexcept { return m_case == Case::systemFailure ? static_cast<int>(m_value) : 0; }
    [[nodiscard]] std::string description() const override;
    [[nodiscard]] std::string description(VornLanguage language) const;

private:
    VornFileReadError(Case errorCase, std::filesystem::path path, std::uint64_t value, std::uint64_t limit);

    Case m_case;
    std::filesystem::path m_path;
    std::uint64_t m_value;
    std::uint64_t m_limit;
};
