#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One line of plain text cut with an ellipsis where it does not fit (at the end or in the middle). Its natural
// width is the whole text; it may shrink to a few characters. Item titles, vault and file names go here.
class KeloElidedLabel : public QWidget {
public:
    KeloElidedLabel(const QString& text, const QFont& font, const QColor& colour, Qt::TextElideMode mode,
                    QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const noexcept { return m_text; }
    void setText(const QString& text);
    void setColour(const QColor& colour);
    void setAlignment(Qt::Alignment alignment);
    // The text as it is drawn at the current width.
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
    Qt::TextElideMode m_mode;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
