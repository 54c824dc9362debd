#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One gauge of the card: title and value on a line, and a 6-point bar below.
class VornVirtualMemoryGauge : public QWidget {
public:
    VornVirtualMemoryGauge(QString title, QString value, double fraction, QColor tint, QWidget* parent = nullptr);
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& value() const { return m_value; }
    [[nodiscard]] double fillWidth() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_value;
    double m_fraction;
    QColor m_tint;
};
