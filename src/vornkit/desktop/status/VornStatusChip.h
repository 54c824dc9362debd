#pragma once

#include <string>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

// A capsule or rounded rectangle holding an optional dot, an optional symbol and a text. Used for chips,
// badges, step pills and buttons; clickable ones take focus and carry the text as their accessible name.
class VornStatusChip : public QAbstractButton {
public:
    struct Look {
        QFont font;
        double symbolSize = 0; // 0: no symbol
        std::string symbol;
        QColor content; // symbol and text
        QColor textColor; // when valid, the text's own colour
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent; // 1-point stroke inside the edge
        double horizontalPadding = 8;
        double verticalPadding = 4;
        double spacing = 5;
        double cornerRadius = -1; // below 0: a capsule
        double dotDiameter = 0; // 0: no dot
    };

    // `text` is shown as written: the button's own text holds it in mnemonic form, so it registers no shortcut.
    VornStatusChip(QString text, Look look, bool clickable, QWidget* parent = nullptr);

    [[nodiscard]] const Look& look() const { return m_look; }
    // The text as shown.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};
