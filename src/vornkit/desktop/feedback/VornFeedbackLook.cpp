#include "vornkit/desktop/feedback/VornFeedbackLook.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornDesktopURLOpener.h"

namespace VornFeedbackLook {

VornURLOpener& desktopBrowser()
{
    static VornDesktopURLOpener opener;
    return opener;
}

QString buttonText(const QString& text)
{
    return VornWidgetText::escapedMnemonic(text);
}

QString symbolGlyph(std::string_view name)
{
    struct Entry {
        std::string_view name;
        const char16_t* glyph;
    };
    static constexpr Entry entries[] {
        {"ladybug.fill", u"\u2691"},
        {"sparkles", u"\u2726"},
        {"lightbulb.fill", u"\u2600"},
        {"bubble.left.and.bubble.right.fill", u"\u2709"},
        {"bubble.left.and.exclamationmark.bubble.right", u"\u270E"},
        {"xmark.circle.fill", u"\u2715"},
        {"tag.fill", u"\u2691"},
        {"clock.arrow.circlepath", u"\u21BA"},
        {"doc.text.magnifyingglass", u"\u2630"},
        {"arrow.clockwise", u"\u21BB"},
        {"doc.on.doc", u"\u2750"},
        {"folder", u"\u25A4"},
        {"trash", u"\u2716"},
        {"photo.on.rectangle.angled", u"\u25A3"},
        {"doc.on.clipboard", u"\u2750"},
        {"plus.circle", u"\u2295"},
        {"safari", u"\u25CE"},
        {"checkmark.seal.fill", u"\u2714"},
        {"exclamationmark.triangle.fill", u"\u26A0"},
    };
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return QString::fromUtf16(entry.glyph);
        }
    }
    return QStringLiteral("\u2022");
}

QString withSymbol(std::string_view symbolName, const QString& text)
{
    return symbolGlyph(symbolName) + QStringLiteral("  ") + text;
}

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color, QWidget* parent,
              bool monospaced)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : result->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    result->setPalette(palette);
    return result;
}

Card::Card(int padding, int cornerRadius, int spacing, QWidget* parent) : VornGlassCard(padding, cornerRadius, parent)
{
    contentLayout()->setSpacing(spacing);
}

QBoxLayout* Card::column() const noexcept
{
    return contentLayout();
}

GlassButton::GlassButton(const QString& text, bool isActive, QWidget* parent, double points)
    : VornGlassButton(buttonText(text), parent)
{
    setActive(isActive);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPointSizeF(points);
    setFont(font);
}

ProminentButton::ProminentButton(const QString& text, const QColor& accent, QWidget* parent)
    : QPushButton(buttonText(text), parent)
{
    setCursor(Qt::PointingHandCursor);
    QColor pressed = accent.darker(125);
    QColor disabled = accent;
    disabled.setAlphaF(0.45F);
    setStyleSheet(QStringLiteral("QPushButton { color: rgba(0, 0, 0, 0.9); background: %1; border: none;"
                                 " border-radius: 7px; padding: 7px 14px; font-size: %4pt; font-weight: 600; }"
                                 "QPushButton:pressed { background: %2; }"
                                 "QPushButton:disabled { background: %3; }")
                      .arg(css(accent), css(pressed), css(disabled), QString::number(callout)));
}

ScrollPage::ScrollPage(QWidget* parent) : QWidget(parent)
{
}

ScrollPage* ScrollPage::fill(QWidget* host)
{
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(host);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* page = new ScrollPage(scroll);
    scroll->setWidget(page);
    // The scroll area fills the page it is given; the ground must show through.
    page->setAutoFillBackground(false);
    return page;
}

bool ScrollPage::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Rows added or removed change the height the page needs without resizing it.
    if (event->type() == QEvent::LayoutRequest) {
        keepNeededHeight();
    }
    return handled;
}

void ScrollPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    keepNeededHeight();
}

void ScrollPage::keepNeededHeight()
{
    if (layout() != nullptr && layout()->hasHeightForWidth()) {
        const int needed = layout()->totalHeightForWidth(width());
        if (needed != minimumHeight()) {
            setMinimumHeight(needed);
        }
    }
}

} // namespace VornFeedbackLook
