#pragma once

#include <string>

#include <QImage>
#include <QWidget>

#include "vornkit/language/VornLanguage.h"

// A 270 × 310 card that shows a text as a QR code to scan with a phone: the title, an optional subtitle cut in
// the middle, the code drawn with sharp modules in a rounded 210-point square, and a hint. A payload that gives
// no code (an empty one among them) shows "Could not render QR code." in the warning colour instead.
class QRCodePopoverView : public QWidget {
public:
    static constexpr int popoverWidth = 270;
    static constexpr int popoverHeight = 310;
    static constexpr int imageSide = 210;
    static constexpr double renderSize = 220;

    QRCodePopoverView(const std::string& title, const std::string& subtitle, const std::string& payload,
                      VornLanguage language, QWidget* parent = nullptr);

    [[nodiscard]] bool hasImage() const noexcept { return !m_image.isNull(); }
    [[nodiscard]] const QImage& image() const noexcept { return m_image; }

private:
    QImage m_image;
};
