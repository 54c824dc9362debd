#pragma once

#include <string_view>

#include <QColor>
#include <QString>

#include "kelo/app/views/browse/VaultBrowseLookSymbolTextButton.h"
#include "vornkit/desktop/design/VornGlassButton.h"

namespace VaultBrowseLook {

// The glass secondary button with a symbol before its text.
class GlassButton : public SymbolTextButton<VornGlassButton> {
public:
    GlassButton(std::string_view symbol, const QString& text, bool isActive, QWidget* parent = nullptr,
                double points = VornGlassButton::fontPointSize);
    void setLabel(const QString& text);
    // Colour of a lone symbol; with a text, `setContentColour` paints both.
    void setSymbolColour(const QColor& colour);
    void setContentColour(const QColor& colour);

protected:
    [[nodiscard]] QColor labelColour(const QColor& ink) const override;

private:
    QColor m_symbolColour;
    QColor m_contentColour;
};

} // namespace VaultBrowseLook
