#pragma once

#include <QColor>
#include <QWidget>

namespace KeloToolsLook {

// A rounded rectangle filled with one colour, with an optional 1-point border inside its edge; rows and badges
// lie on it. Its layout is the caller's.
class FilledBox : public QWidget {
public:
    FilledBox(QColor fill, double cornerRadius, QWidget* parent = nullptr);
    void setFill(QColor fill);
    void setBorder(QColor border);
    // Corner radius half the height.
    void setCapsule(bool capsule);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border = Qt::transparent;
    double m_cornerRadius;
    bool m_capsule = false;
};

} // namespace KeloToolsLook
