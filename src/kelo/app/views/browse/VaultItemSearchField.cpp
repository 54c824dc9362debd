/*
 * Fits the placeholder again whenever its text is set or the field is resized, starting each time
 * from the full text, so a field made wider gets back what a narrow one cut.
 */
#include "kelo/app/views/browse/VaultItemSearchField.h"

#include <algorithm>

#include <QFontMetrics>
#include <QResizeEvent>

void VaultItemSearchField::setFullPlaceholder(const QString& text)
{
    m_fullPlaceholder = text;
    fitPlaceholder();
}

void VaultItemSearchField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fitPlaceholder();
}

void VaultItemSearchField::fitPlaceholder()
{
    // QLineEdit keeps a margin of 2 on each side of its text, and a cursor's width.
    constexpr int textMargins = 2 * 2 + 2;
    const QFontMetrics metrics(font());
    const int room = contentsRect().width() - textMargins;
    // The last match counts, so brackets inside the description remain part of it.
    const qsizetype shortcutStart = m_fullPlaceholder.lastIndexOf(QStringLiteral(" ("));
    QString shown = m_fullPlaceholder;
    if (shortcutStart > 0 && metrics.horizontalAdvance(m_fullPlaceholder) > room) {
        // With room for 100 pixels and a shortcut of 40, the description gets 60.
        const QString shortcut = m_fullPlaceholder.mid(shortcutStart);
        shown = metrics.elidedText(m_fullPlaceholder.left(shortcutStart), Qt::ElideRight,
                                   std::max(0, room - metrics.horizontalAdvance(shortcut))) +
                shortcut;
    }
    if (placeholderText() != shown) {
        setPlaceholderText(shown);
    }
    setToolTip(shown == m_fullPlaceholder ? QString() : m_fullPlaceholder);
}
