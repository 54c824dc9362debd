#pragma once

#include <cstddef>
#include <string>

#include "vornkit/core/VornError.h"

// A stream that cannot be decompressed. `offset` is the input position where the fault was found.
class VornLZFSEError : public VornError {
public:
    enum class Case {
        truncated,       // the input ends inside a block or before the end-of-stream block
        unknownBlock,    // a block starts with no known magic
        corruptBlock,    // a header field, table or coded value is out of range
        outputTooLarge,  // the output would exceed the caller's limit
        trailingBytes,   // bytes follow the end-of-stream block
    };

    VornLZFSEError(Case errorCase, std::size_t offset, std::string detail);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] std::size_t offset() const noexcept { return m_offset; }
    [[nodiscard]] std::string description() const override;

private:
    Case m_case;
    std::size_t m_offset;
};
