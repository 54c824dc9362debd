/*
 * Declares a glass button that overrides just the label hooks of its base; the symbol is set at
 * construction and the text stays with the base.
 */
#pragma once

#include <QColor>
#include <QString>

#include "vornkit/desktop/design/VornGlassButton.h"

class QPainter;

// The glass button with a symbol before its title.
class KeloSymbolGlassButton : public VornGlassButton {
public:
    KeloSymbolGlassButton(const QString& symbol, const QString& text, bool active, QWidget* parent = nullptr);

protected:
    [[nodiscard]] double labelWidth() const override;
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const override;

private:
    QString m_symbol;
};
