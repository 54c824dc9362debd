#include "kelo/app/views/kit/KeloPreparedView.h"

#include <QImage>
#include <QWidget>

namespace KeloPrepared {

void drawOffscreen(QWidget& widget)
{
    const double ratio = widget.devicePixelRatioF();
    const QSize size = (QSizeF(widget.size()) * ratio).toSize();
    if (size.isEmpty()) {
        return;
    }
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(ratio);
    widget.render(&scratch);
}

void prepareViewsIn(QWidget& root)
{
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (auto* prepared = dynamic_cast<KeloPreparedView*>(child)) {
            prepared->prepareAhead();
        }
    }
}

} // namespace KeloPrepared
