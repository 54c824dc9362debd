#pragma once

#include <QWidget>

#include "vornkit/desktop/emblems/VornAppIdentity.h"

class QPainter;

// Shows an app's emblem in a square of `size` points. The image is always asked for at scale 2, so one cached
// image per size serves every screen; a template emblem is tinted with the widget's text colour.
class VornAppEmblemView : public QWidget {
public:
    VornAppEmblemView(VornAppIdentity app, double size, bool asTemplate, QWidget* parent = nullptr);

    [[nodiscard]] VornAppIdentity app() const noexcept { return m_app; }
    [[nodiscard]] double emblemSize() const noexcept { return m_size; }
    [[nodiscard]] bool isTemplate() const noexcept { return m_asTemplate; }

    [[nodiscard]] QSize sizeHint() const override;

    // Draws the emblem scaled to fit `target` (aspect kept, centred), tinted with `tint` when a template.
    static void paintEmblem(QPainter& painter, const QRectF& target, VornAppIdentity app, double size,
                            bool asTemplate, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VornAppIdentity m_app;
    double m_size;
    bool m_asTemplate;
};
