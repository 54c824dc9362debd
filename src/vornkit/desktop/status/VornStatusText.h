#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

// One line (or a few) of plain text, cut with an ellipsis where it does not fit.
class VornStatusText : public QWidget {
public:
    VornStatusText(QString text, QFont font, QColor color, QWidget* parent = nullptr);

    void setMaximumLines(int lines);
    void setElideMode(Qt::TextElideMode mode) { m_elide = mode; update(); }
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const QColor& color() const { return m_color; }
    // The lines as drawn at the current width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_maxLines > 1; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(double width) const;

    QString m_text;
    QColor m_color;
    int m_maxLines = 1;
    Qt::TextElideMode m_elide = Qt::ElideRight;
};
