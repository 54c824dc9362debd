#pragma once

#include <QColor>
#include <QString>

#include "vornkit/desktop/settingscard/VornAIGlassBox.h"

// A glass box that acts as one button: click, Space or Return emit `clicked`.
class VornAIClickableBox : public VornAIGlassBox {
    Q_OBJECT

public:
    VornAIClickableBox(double radius, QColor fill, QColor stroke, const QString& accessibleName,
                       QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressed = false;
};
