#pragma once

#include <QColor>
#include <QPushButton>
#include <QRectF>

class QPainter;

// What the glass and the primary button share: a one-line label between fixed paddings that the button is sized
// to, and a focus ring that shows only when the keyboard brought focus here, not after a click or on opening.
// The text is set in mnemonic form (`VornWidgetText::escapedMnemonic`) and drawn as Qt's own buttons show it.
// Each button draws its own ground; a button with another label (a symbol before the text, say) overrides
// `labelWidth` and `paintLabel`.
class VornDesignButton : public QPushButton {
public:
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    VornDesignButton(const QString& text, double horizontalPadding, double verticalPadding, QWidget* parent);

    [[nodiscard]] bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    // The text as drawn: `text()` is in mnemonic form ("&&" for "&"), so that data registers no shortcut.
    [[nodiscard]] QString shownText() const;
    // The room of the label inside `bounds`.
    [[nodiscard]] QRectF labelRect(const QRectF& bounds) const;
    [[nodiscard]] virtual double labelWidth() const;
    virtual void paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const;

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double m_horizontalPadding;
    double m_verticalPadding;
    bool m_keyboardFocus = false;
};
