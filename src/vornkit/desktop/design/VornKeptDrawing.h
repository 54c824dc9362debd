#pragma once

#include <utility>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>

// Drawings made once and kept for reuse: symbols, badges, emblems. An image that was painted on keeps its paint
// engine (several kilobytes of rasterizer state) for as long as the image lives, so a cache of a few hundred
// drawings would hold a megabyte or two of engines. A kept drawing is painted on a scratch image, and only its
// pixels are kept.
namespace VornKeptDrawing {

// The pixels of `painted` (size, format, ratio and texts) in storage of their own, without the painter state
// that painting on it left behind.
[[nodiscard]] inline QImage detached(const QImage& painted)
{
    return painted.copy();
}

// A transparent image of `pixelSize` device pixels at `ratio`, painted by `draw(QPainter&)`.
template <typename Draw>
[[nodiscard]] QImage image(QSize pixelSize, double ratio, Draw&& draw)
{
    QImage canvas(pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        std::forward<Draw>(draw)(painter);
    }
    return detached(canvas);
}

template <typename Draw>
[[nodiscard]] QPixmap pixmap(QSize pixelSize, double ratio, Draw&& draw)
{
    return QPixmap::fromImage(image(pixelSize, ratio, std::forward<Draw>(draw)));
}

} // namespace VornKeptDrawing
