/*
 * Turns clipboard contents into a screenshot record, trying the formats in turn until one gives
 * bytes. A format that is absent or cannot be decoded leaves the result empty and the next one
 * gets its chance; only when all have failed does the caller get nullopt.
 */
#include "vornkit/desktop/feedback/VornFeedbackPasteboard.h"

#include <chrono>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "vornkit/core/VornClock.h"

namespace VornFeedbackPasteboard {

namespace {

std::optional<std::string> pngOf(const QImage& image)
{
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding counts as no image, so the caller never receives a screenshot without
    // bytes.
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) {
        return std::nullopt;
    }
    return bytes.toStdString();
}

} // namespace

std::optional<VornFeedbackScreenshot> readScreenshot(const QMimeData* data, std::int64_t unixSeconds)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> png;
    if (const QByteArray direct = data->data(QStringLiteral("image/png")); !direct.isEmpty()) {
        // PNG bytes are passed on without being decoded, which avoids a second encoding.
        png = direct.toStdString();
    }
    if (!png) {
        if (const QByteArray tiff = data->data(QStringLiteral("image/tiff")); !tiff.isEmpty()) {
            png = pngOf(QImage::fromData(tiff, "TIFF"));
        }
    }
    if (!png && data->hasImage()) {
        // Covers images offered in other formats, and also a TIFF entry that failed to decode
        // above.
        png = pngOf(qvariant_cast<QImage>(data->imageData()));
    }
    if (!png) {
        return std::nullopt;
    }
    // Two pastes within the same second share a file name; the random id is what tells them apart.
    return VornFeedbackScreenshot {VornUUID::random(), "clipboard-" + std::to_string(unixSeconds) + ".png",
                                   "image/png", std::move(*png)};
}

std::optional<VornFeedbackScreenshot> readScreenshotFromPasteboard(const VornClock& clock)
{
    // Cuts the clock's time down to whole seconds.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch());
    return readScreenshot(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), now.count());
}

} // namespace VornFeedbackPasteboard
