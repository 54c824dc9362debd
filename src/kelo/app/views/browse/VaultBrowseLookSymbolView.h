/*
 * Declares a small widget that keeps a symbol's name, size and colour from construction on and
 * paints the symbol from them.
 */
#pragma once

#include <string_view>

#include <QColor>
#include <QString>
#include <QWidget>

namespace VaultBrowseLook {

// One symbol drawn in a colour, square.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view symbol, double size, const QColor& colour, QWidget* parent = nullptr);
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    // May be fractional; sizeHint() turns it into whole pixels.
    double m_size;
    QColor m_colour;
};

} // namespace VaultBrowseLook
