/*
 * Sizes a one-line button from its label and paddings, and remembers how focus arrived. The
 * preferred width goes through the virtual labelWidth, so a subclass with another label keeps hint
 * and drawing in step by overriding it together with paintLabel. The focus handlers maintain the
 * flag that showsFocusRing reads.
 */
#include "vornkit/desktop/design/VornDesignButton.h"

#include <cmath>

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornWidgetText.h"

VornDesignButton::VornDesignButton(const QString& text, double horizontalPadding, double verticalPadding,
                                   QWidget* parent)
    : QPushButton(text, parent)
    , m_horizontalPadding(horizontalPadding)
    , m_verticalPadding(verticalPadding)
{
}

QSize VornDesignButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so a fractional width never cuts the label: 40.2 of text with paddings of 11
    // gives 62.2, hence 63.
    return {static_cast<int>(std::ceil(labelWidth() + 2 * m_horizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * m_verticalPadding))};
}

QSize VornDesignButton::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    // The button may shrink to a lone ellipsis between its paddings, because drawing the label
    // elides it.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")) + 2 * m_horizontalPadding)),
            sizeHint().height()};
}

QRectF VornDesignButton::labelRect(const QRectF& bounds) const
{
    return bounds.adjusted(m_horizontalPadding, 0, -m_horizontalPadding, 0);
}

QString VornDesignButton::shownText() const
{
    return VornWidgetText::shownMnemonicText(text());
}

double VornDesignButton::labelWidth() const
{
    return VornGlassPainting::buttonLabelWidth(icon(), iconSize(), shownText(), font());
}

void VornDesignButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const
{
    painter.setPen(ink);
    VornGlassPainting::drawButtonLabel(painter, rect, icon(), iconSize(), shownText(), font());
}

void VornDesignButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // Any other reason, such as a mouse click or window activation, clears the flag.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
}

void VornDesignButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
}
