#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace DesignTestSupport {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_design";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// The widget as it looks over an opaque background, so translucent fills become measurable grey levels.
inline QImage renderOver(QWidget& widget, const QColor& background = Qt::black)
{
    widget.ensurePolished();
    if (widget.size().isEmpty())
        widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

// White at opacity a over black comes out as grey 255·a.
inline int greyOf(double opacity)
{
    return static_cast<int>(opacity * 255 + 0.5);
}

} // namespace DesignTestSupport
