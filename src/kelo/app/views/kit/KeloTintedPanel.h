#pragma once

#include <optional>

#include <QColor>
#include <QWidget>

// A container drawn as a tinted rounded rectangle (corner radius 0: a plain band), optionally with a hairline
// along its bottom edge. Its children draw on top; it passes no style sheet down to them.
class KeloTintedPanel : public QWidget {
public:
    KeloTintedPanel(const QColor& fill, double cornerRadius, std::optional<QColor> bottomHairline = std::nullopt,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    double m_cornerRadius;
    std::optional<QColor> m_bottomHairline;
};
