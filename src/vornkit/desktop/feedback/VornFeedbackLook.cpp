#include "vornkit/desktop/feedback/VornFeedbackLook.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace VornFeedbackLook {

namespace {

QColor whiteAt(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

QColor surface1() { return whiteAt(0.06); }
QColor surface3() { return whiteAt(0.16); }
QColor textMuted() { return whiteAt(0.50); }
QColor borderStrong() { return whiteAt(0.28); }
QColor success() { return QColor(0x3E, 0xE6, 0xA8); }
QColor warning() { return QColor(0xFF, 0xB8, 0x4D); }
QColor danger() { return QColor(0xFF, 0x64, 0x7C); }
QColor defaultAccent() { return QColor(0x34, 0xD3, 0x99); }

QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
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
        {"doc.on.doc", u"\u2398"},
        {"folder", u"\u25A4"},
        {"trash", u"\u2716"},
        {"photo.on.rectangle.angled", u"\u25A3"},
        {"doc.on.clipboard", u"\u2398"},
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

Card::Card(int padding, int cornerRadius, int spacing, QWidget* parent)
    : QFrame(parent), m_cornerRadius(cornerRadius), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Card::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(inner, m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, surface1());
    painter.setPen(QPen(VornGlassTokens::borderSubtle(), 1.0));
    painter.drawPath(shape);
}

GlassButton::GlassButton(const QString& text, bool isActive, QWidget* parent, double points)
    : QPushButton(text, parent), m_isActive(isActive)
{
    setCursor(Qt::PointingHandCursor);
    const QColor fill = isActive ? surface3() : VornGlassTokens::surface2();
    const QColor edge = isActive ? borderStrong() : VornGlassTokens::borderSubtle();
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                 " padding: 6px 11px; font-size: %4pt; font-weight: 500; }"
                                 "QPushButton:pressed { background: %5; }"
                                 "QPushButton:disabled { color: %6; }")
                      .arg(css(VornGlassTokens::textPrimary()), css(fill), css(edge), QString::number(points),
                           css(surface3()), css(textMuted())));
}

ProminentButton::ProminentButton(const QString& text, const QColor& accent, QWidget* parent) : QPushButton(text, parent)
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

Ground::Ground(const QColor& accent, QWidget* parent) : QWidget(parent), m_accent(accent)
{
    setAutoFillBackground(false);
}

void paintGround(QPainter& painter, const QRect& area, const QColor& accent)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, accent.darker(420));
    gradient.setColorAt(0.55, accent.darker(650));
    gradient.setColorAt(1, QColor(0x04, 0x0C, 0x0E));
    painter.fillRect(area, gradient);
}

void Ground::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintGround(painter, rect(), m_accent);
}

BrandMark::BrandMark(const QString& appName, int size, const QColor& accent, QWidget* parent)
    : QWidget(parent), m_initial(appName.trimmed().left(1).toUpper()), m_accent(accent)
{
    setFixedSize(size, size);
}

void BrandMark::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, bounds.width() * 0.26, bounds.height() * 0.26);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, m_accent.lighter(120));
    gradient.setColorAt(1, m_accent.darker(160));
    painter.fillPath(shape, gradient);
    QFont font = painter.font();
    font.setPixelSize(static_cast<int>(bounds.height() * 0.55));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 240));
    painter.drawText(bounds, Qt::AlignCenter, m_initial.isEmpty() ? QStringLiteral("V") : m_initial);
}

} // namespace VornFeedbackLook
