#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One figure of the card: label, value in the tint, and an optional detail line cut in the middle.
class VornVirtualMemoryStatPill : public QWidget {
public:
    VornVirtualMemoryStatPill(QString label, QString value, QString detail, QColor tint, QWidget* parent = nullptr);
    [[nodiscard]] const QString& label() const { return m_label; }
    [[nodiscard]] const QString& value() const { return m_value; }
    [[nodiscard]] const QString& detail() const { return m_detail; }
    [[nodiscard]] const QColor& tint() const { return m_tint; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
    QString m_detail;
    QColor m_tint;
};
