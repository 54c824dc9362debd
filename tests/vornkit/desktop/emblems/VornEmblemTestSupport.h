#pragma once

#include <cmath>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

namespace VornEmblemTestSupport {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_emblems";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// An empty transparent image of `pixels` with the emblem canvas set up by the renderer's own mapping.
template <typename Draw>
QImage drawOnCanvas(int pixels, Draw&& draw)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    VornEmblemRenderer::setUpCanvas(painter, pixels);
    draw(painter);
    painter.end();
    return image;
}

// The pixel that holds canvas point (x, y) in an image made with the renderer's mapping.
inline QRgb pixelAt(const QImage& image, double x, double y)
{
    const double side = image.width();
    const double scale = side * 0.88 / 60;
    const int column = static_cast<int>(std::floor(side / 2 + (x - 50) * scale));
    const int row = static_cast<int>(std::floor(side / 2 + (y - 50) * scale));
    return image.pixel(column, row);
}

inline int alphaAt(const QImage& image, double x, double y)
{
    return qAlpha(pixelAt(image, x, y));
}

} // namespace VornEmblemTestSupport
