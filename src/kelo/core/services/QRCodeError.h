#pragma once

#include <string>
#include <string_view>

#include "vornkit/core/VornError.h"

// The error of reading QR codes from images and of picking a one-time-password payload from them.
class QRCodeError final : public VornError {
public:
    // clipboardHasNoImage: nothing on the clipboard is offered as an image; clipboardImageUnreadable: something is,
    // but no offered image could be decoded (damaged, or beyond the decoder's limits).
    enum class Case { clipboardHasNoImage, clipboardImageUnreadable, invalidImage, noQRCodeFound, noValidOTPPayload };

    explicit QRCodeError(Case errorCase);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] std::string description() const override;

    bool operator==(const QRCodeError& other) const noexcept { return m_case == other.m_case; }

private:
    Case m_case;
};

[[nodiscard]] std::string_view rawValue(QRCodeError::Case errorCase) noexcept;
