#pragma once

#include <QColor>
#include <QWidget>

// The busy sign of the glass screens: three quarters of a circle in one colour that turns a step every 80 ms
// while it is shown.
class VornArcSpinner : public QWidget {
public:
    static constexpr int stepMs = 80;
    static constexpr int stepDegrees = 30;

    // A `side` square; the arc runs `inset` inside its edge, `penWidth` wide with round ends.
    VornArcSpinner(int side, const QColor& colour, double penWidth, double inset, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }
    [[nodiscard]] int angle() const noexcept { return m_angle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    QColor m_colour;
    double m_penWidth;
    double m_inset;
    int m_angle = 0;
    int m_timer = 0;
};
