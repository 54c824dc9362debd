#pragma once

#include <QColor>
#include <QFrame>

// A rounded panel drawn with a fill and a 1-point inner outline.
class VornAIGlassBox : public QFrame {
    Q_OBJECT

public:
    explicit VornAIGlassBox(double radius, QColor fill, QColor stroke, QWidget* parent = nullptr);
    void setColors(QColor fill, QColor stroke);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    QColor m_fill;
    QColor m_stroke;
};
