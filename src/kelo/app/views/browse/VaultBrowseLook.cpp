#include "kelo/app/views/browse/VaultBrowseLook.h"

#include <cmath>
#include <memory>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocument>
#include <QWheelEvent>

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "kelo/app/views/studio/KeloElidedLabel.h"
#include "kelo/app/views/studio/KeloPalette.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace VaultBrowseLook {

namespace {

// Between a button's symbol and its text.
constexpr double symbolTextGap = 5;

void tint(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

double symbolSize(const QFont& font) { return std::round(QFontMetricsF(font).ascent() * 1.05); }

} // namespace

QColor accent() { return KeloPalette::accent(); }

QColor environmentColour(SecretEnvironment environment) { return KeloPalette::color(environment); }

QColor withOpacity(const QColor& colour, double opacity)
{
    QColor result = colour;
    result.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return result;
}

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString buttonText(const QString& text)
{
    return VornWidgetText::escapedMnemonic(text);
}

QFont font(double points, QFont::Weight weight, bool monospaced)
{
    QFont result = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    result.setPointSizeF(points);
    result.setWeight(weight);
    return result;
}

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& colour, bool monospaced,
              QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font(points, weight, monospaced));
    tint(result, colour);
    return result;
}

QLabel* selectableLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                        bool monospaced, QWidget* parent)
{
    QLabel* result = label(text, points, weight, colour, monospaced, parent);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->setCursor(Qt::IBeamCursor);
    return result;
}

KeloElidedLabel* elidedLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                             bool monospaced, Qt::TextElideMode mode, QWidget* parent)
{
    auto* result = new KeloElidedLabel(text, font(points, weight, monospaced), colour, mode, parent);
    result->setAccessibleName(text);
    return result;
}

WrappedText::WrappedText(const QString& text, const QFont& font, const QColor& colour, bool selectable,
                         QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(selectable ? (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)
                                       : Qt::NoTextInteraction);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (!selectable) {
        viewport()->setCursor(Qt::ArrowCursor);
    }
    setFont(font);
    document()->setDefaultFont(font);
    document()->setDocumentMargin(0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setPlainText(text);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappedText::heightForWidth(int width) const
{
    std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(measure->size().height()));
}

QSize WrappedText::sizeHint() const
{
    // The width of the text on one line, whatever width it was last wrapped at.
    std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(-1);
    const int width = static_cast<int>(std::ceil(measure->idealWidth())) + 1;
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 40), QFontMetrics(font()).height()};
}

void WrappedText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    const int needed = heightForWidth(event->size().width());
    if (needed != height()) {
        setFixedHeight(needed);
    }
}

void WrappedText::wheelEvent(QWheelEvent* event)
{
    // Nothing to scroll here: the page around it scrolls.
    event->ignore();
}

AdaptiveRow::AdaptiveRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent, int leadingRoom)
    : QWidget(parent)
    , m_leading(leading)
    , m_trailing(trailing)
    , m_spacing(spacing)
    , m_leadingRoom(leadingRoom)
{
    leading->setParent(this);
    trailing->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

int adaptivePartHeight(const QWidget* part, int width)
{
    const int forWidth = part->hasHeightForWidth() ? part->heightForWidth(width) : -1;
    return forWidth >= 0 ? std::max(forWidth, part->minimumSizeHint().height()) : part->sizeHint().height();
}

} // namespace

bool AdaptiveRow::fitsSideBySide(int width) const
{
    return std::max(m_leading->minimumSizeHint().width(), m_leadingRoom) + m_spacing + m_trailing->sizeHint().width() <=
           width;
}

QSize AdaptiveRow::sizeHint() const
{
    const QSize leading = m_leading->sizeHint();
    const QSize trailing = m_trailing->sizeHint();
    return {leading.width() + m_spacing + trailing.width(), std::max(leading.height(), trailing.height())};
}

QSize AdaptiveRow::minimumSizeHint() const
{
    const QSize leading = m_leading->minimumSizeHint();
    const QSize trailing = m_trailing->sizeHint();
    return {std::max(leading.width(), trailing.width()), leading.height() + m_spacing + trailing.height()};
}

int AdaptiveRow::heightForWidth(int width) const
{
    const int trailingWidth = std::min(width, m_trailing->sizeHint().width());
    if (fitsSideBySide(width)) {
        return std::max(adaptivePartHeight(m_leading, width - m_spacing - trailingWidth),
                        adaptivePartHeight(m_trailing, trailingWidth));
    }
    return adaptivePartHeight(m_leading, width) + m_spacing + adaptivePartHeight(m_trailing, trailingWidth);
}

bool AdaptiveRow::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A part changed its size: place both again and let the parent ask for the new height.
        arrange(!fitsSideBySide(width()));
        updateGeometry();
        return true;
    }
    return QWidget::event(event);
}

void AdaptiveRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(!fitsSideBySide(width()));
}

void AdaptiveRow::arrange(bool stacked)
{
    // Placed by hand rather than by a layout: the height then depends on the width alone, never on the last
    // arrangement, so a parent asking for it always gets the same answer.
    m_stacked = stacked;
    const int width = this->width();
    const int trailingWidth = std::min(width, m_trailing->sizeHint().width());
    if (stacked) {
        const int leadingHeight = adaptivePartHeight(m_leading, width);
        m_leading->setGeometry(0, 0, width, leadingHeight);
        m_trailing->setGeometry(0, leadingHeight + m_spacing, trailingWidth, adaptivePartHeight(m_trailing, trailingWidth));
        return;
    }
    const int leadingWidth = width - m_spacing - trailingWidth;
    const int leadingHeight = adaptivePartHeight(m_leading, leadingWidth);
    const int trailingHeight = adaptivePartHeight(m_trailing, trailingWidth);
    const int rowHeight = height();
    m_leading->setGeometry(0, std::max(0, (rowHeight - leadingHeight) / 2), leadingWidth, leadingHeight);
    m_trailing->setGeometry(width - trailingWidth, std::max(0, (rowHeight - trailingHeight) / 2), trailingWidth,
                            trailingHeight);
}

QWidget* divider(QWidget* parent)
{
    return KeloStudioStyle::hairline(parent);
}

SymbolLabel::SymbolLabel(std::string_view symbol, const QString& text, double points, QFont::Weight weight,
                         const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(qt(symbol))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFont textFont = VaultBrowseLook::font(points, weight);
    row->addWidget(new SymbolView(symbol, symbolSize(textFont), colour, this), 0, Qt::AlignVCenter);
    m_text = label(text, points, weight, colour, false, this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

QString SymbolLabel::text() const { return m_text->text(); }

SymbolView::SymbolView(std::string_view symbol, double size, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(qt(symbol))
    , m_size(size)
    , m_colour(colour)
{
    setFixedSize(sizeHint());
}

QSize SymbolView::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VornSymbolIcon::paint(painter, QRectF(rect()), m_symbol, m_colour);
}

double symbolAndTextWidth(const QString& symbol, const QString& text, const QFont& font)
{
    double width = text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text);
    if (!symbol.isEmpty()) {
        width += symbolSize(font) + (text.isEmpty() ? 0 : symbolTextGap);
    }
    return width;
}

double paintSymbolAndText(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text,
                          const QFont& font, const QColor& colour)
{
    const double needed = symbolAndTextWidth(symbol, text, font);
    double x = rect.left() + std::max(0.0, (rect.width() - needed) / 2);
    if (!symbol.isEmpty()) {
        const double side = symbolSize(font);
        VornSymbolIcon::paint(painter, QRectF(x, rect.center().y() - side / 2, side, side), symbol, colour);
        x += side + symbolTextGap;
    }
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF textRect(x, rect.top(), rect.right() - x, rect.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRect.width()));
    }
    return needed;
}

GlassButton::GlassButton(std::string_view symbol, const QString& text, bool isActive, QWidget* parent, double points)
    : SymbolTextButton(symbol, text, parent)
    , m_symbolColour(VornGlassTokens::textPrimary())
    , m_contentColour(VornGlassTokens::textPrimary())
{
    setActive(isActive);
    QFont buttonFont = this->font();
    buttonFont.setPointSizeF(points);
    setFont(buttonFont);
}

void GlassButton::setSymbolColour(const QColor& colour)
{
    m_symbolColour = colour;
    update();
}

void GlassButton::setLabel(const QString& text)
{
    m_label = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void GlassButton::setContentColour(const QColor& colour)
{
    m_contentColour = colour;
    update();
}

QColor GlassButton::labelColour(const QColor&) const
{
    return m_label.isEmpty() ? m_symbolColour : m_contentColour;
}

PlainButton::PlainButton(std::string_view symbol, const QString& text, double points, const QColor& colour,
                         QWidget* parent)
    : QPushButton(parent)
    , m_symbol(qt(symbol))
    , m_label(text)
    , m_colour(colour)
{
    setFont(VaultBrowseLook::font(points, text.isEmpty() ? QFont::Normal : QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize PlainButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(symbolAndTextWidth(m_symbol, m_label, font()))) + 4,
            static_cast<int>(std::ceil(metrics.height())) + 2};
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(isDown() ? 0.6 : (isEnabled() ? 1.0 : 0.5));
    paintSymbolAndText(painter, QRectF(rect()), m_symbol, m_label, font(), m_colour);
}

} // namespace VaultBrowseLook
