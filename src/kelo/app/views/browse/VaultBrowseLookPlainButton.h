/*
 * Declares a button that keeps its text in m_label and not in QPushButton's own text, so label()
 * and setLabel() are the pair to use; text() stays empty.
 */
#pragma once

#include <string_view>

#include <QColor>
#include <QPushButton>
#include <QString>

namespace VaultBrowseLook {

// A borderless button: a symbol and/or a text in one colour, no fill.
class PlainButton : public QPushButton {
public:
    PlainButton(std::string_view symbol, const QString& text, double points, const QColor& colour,
                QWidget* parent = nullptr);
    [[nodiscard]] const QString& label() const noexcept { return m_label; }
    void setLabel(const QString& text);
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;
    // Equal to the size hint, so a layout does not squeeze the button below its content.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_label;
    QColor m_colour;
};

} // namespace VaultBrowseLook
