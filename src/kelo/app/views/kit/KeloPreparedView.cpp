/*
 * Renders widgets into throwaway images, so their drawing work is done once before they are seen.
 * The painter overload wraps its callback in a temporary child widget and passes that to the
 * widget overload. prepareViewsIn walks a widget tree and leaves what to draw to the views it
 * finds.
 */
#include "kelo/app/views/kit/KeloPreparedView.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace KeloPrepared {

namespace {

class Sketch final : public QWidget {
public:
    Sketch(const std::function<void(QPainter&)>& draw, QWidget* parent) : QWidget(parent), m_draw(draw) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_draw(painter);
    }

private:
    // A reference, not a copy: the sketch must not outlive the caller's function, and
    // drawOffscreen deletes it before returning.
    const std::function<void(QPainter&)>& m_draw;
};

} // namespace

void drawOffscreen(QWidget& widget)
{
    // A 100 by 40 widget at ratio 1.5 gets a 150 by 60 image, so it is drawn at the screen's pixel
    // density.
    const double ratio = widget.devicePixelRatioF();
    const QSize size = (QSizeF(widget.size()) * ratio).toSize();
    if (size.isEmpty()) {
        return;
    }
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(ratio);
    widget.render(&scratch);
}

void drawOffscreen(QWidget& parent, const QSize& size, const std::function<void(QPainter&)>& draw)
{
    auto* sketch = new Sketch(draw, &parent);
    sketch->hide();
    sketch->resize(size);
    drawOffscreen(*sketch);
    delete sketch;
}

void prepareViewsIn(QWidget& root)
{
    // The search goes through all levels below `root` but does not include `root` itself.
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (auto* prepared = dynamic_cast<KeloPreparedView*>(child)) {
            prepared->prepareAhead();
        }
    }
}

} // namespace KeloPrepared
