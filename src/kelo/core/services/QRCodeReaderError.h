#pragma once

#include <string>
#include <string_view>

#include "vornkit/core/VornError.h"

// The error of a QR scan whose reader program did not give an answer: the image analysis itself failed. The
// decoders of outside images run in that program, so a decoder that aborts or hangs ends here, not the caller.
class QRCodeReaderError final : public VornError {
public:
    enum class Case {
        // The reader stopped without an answer (a decoder aborted or crashed, ran out of memory or CPU time) or
        // answered with something malformed.
        readerFailed,
        // The reader was still at work when its time ran out and was stopped.
        timedOut,
        // The reader program could not be started.
        readerUnavailable,
    };

    explicit QRCodeReaderError(Case errorCase);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] std::string description() const override;

    bool operator==(const QRCodeReaderError& other) const noexcept { return m_case == other.m_case; }

private:
    Case m_case;
};

[[nodiscard]] std::string_view rawValue(QRCodeReaderError::Case errorCase) noexcept;
