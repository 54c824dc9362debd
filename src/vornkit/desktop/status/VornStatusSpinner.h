#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// The small indeterminate spinner shown while a run is in progress.
class VornStatusSpinner : public QWidget {
public:
    VornStatusSpinner(QColor color, int diameter, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
    int m_angle = 0;
    QTimer* m_timer;
};
