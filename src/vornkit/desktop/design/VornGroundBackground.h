#pragma once

#include <QPixmap>
#include <QWidget>

#include "vornkit/desktop/design/VornProductPalette.h"

class QPainter;

// The palette's ground behind a window: a diagonal three-stop gradient with a faint white glow from the top-left
// corner. As a child it fills its parent, follows its size, stays at the back and lets every click through. While
// shown it keeps a drawing of the glow's box only, never of the whole window; a repaint copies the exposed part of
// that box and draws the linear gradient elsewhere. A ground behind content that seldom repaints keeps no drawing
// and draws the glow where it is exposed.
class VornGroundBackground : public QWidget {
public:
    static constexpr double glowOpacity = 0.09;
    static constexpr double glowStartRadius = 20;
    static constexpr double glowEndRadius = 520;

    explicit VornGroundBackground(VornProductPalette palette, QWidget* parent = nullptr);

    [[nodiscard]] VornProductPalette palette() const noexcept { return m_palette; }
    void setPalette(VornProductPalette palette);

    // Whether the glow's drawing (about a megabyte) is kept between repaints; kept unless told otherwise.
    [[nodiscard]] bool keepsGlowDrawing() const noexcept { return m_keepsGlowDrawing; }
    void setKeepsGlowDrawing(bool keeps);

    // For widgets that draw the ground in their own paint event.
    static void paint(QPainter& painter, const QRectF& rect, VornProductPalette palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] QRect glowBox() const;

    void forgetGlowDrawing();

    VornProductPalette m_palette;
    bool m_keepsGlowDrawing = true;
    QPixmap m_glowDrawn;
    QSize m_glowDrawnFor;
};
