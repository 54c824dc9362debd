#pragma once

#include <string_view>

#include <QColor>
#include <QSize>
#include <QString>

#include "kelo/app/views/browse/VaultBrowseLook.h"

namespace VaultBrowseLook {

// A design button (glass or primary) labelled with a symbol before its text, either of which may be empty; it
// keeps its whole label, never shrinking below it.
template <class DesignButton>
class SymbolTextButton : public DesignButton {
public:
    [[nodiscard]] const QString& label() const noexcept { return m_label; }
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }
    [[nodiscard]] QSize minimumSizeHint() const override { return this->sizeHint(); }

protected:
    SymbolTextButton(std::string_view symbol, const QString& text, QWidget* parent)
        : DesignButton(QString(), parent)
        , m_symbol(qt(symbol))
        , m_label(text)
    {
        this->setAccessibleName(text);
    }

    [[nodiscard]] double labelWidth() const override { return symbolAndTextWidth(m_symbol, m_label, this->font()); }
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const override
    {
        paintSymbolAndText(painter, rect, m_symbol, m_label, this->font(), labelColour(ink));
    }
    // The colour of symbol and text; the button kind's ink unless a button says otherwise.
    [[nodiscard]] virtual QColor labelColour(const QColor& ink) const { return ink; }

    QString m_symbol;
    QString m_label;
};

} // namespace VaultBrowseLook
