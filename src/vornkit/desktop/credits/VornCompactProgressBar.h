#pragma once

#include <QColor>
#include <QWidget>

// A thin ratio bar: a capsule track across the full width and a capsule fill in `tint`. Any ratio is accepted;
// drawing clamps it, so a missing, negative, huge or not-a-number ratio never produces a bad width.
class VornCompactProgressBar : public QWidget {
    Q_OBJECT

public:
    VornCompactProgressBar(double ratio, QColor tint, QWidget* parent = nullptr);

    [[nodiscard]] double ratio() const noexcept { return m_ratio; }
    [[nodiscard]] const QColor& tint() const noexcept { return m_tint; }
    // Width of the fill at the current width.
    [[nodiscard]] double fillWidth() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_ratio;
    QColor m_tint;
};
