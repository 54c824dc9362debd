/*
 * Turns design values into Qt fonts, colours and small widgets. The helpers keep no state: each
 * returns a new value or widget, or adjusts the widget it is given. Text and line colours are set
 * through palettes, while the scroll bar takes a style sheet.
 */
#include "kelo/app/views/kit/KeloStudioStyle.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QScrollBar>

#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/language/VornText.h"

namespace KeloStudioStyle {

QFont font(double points, QFont::Weight weight, bool monospaced)
{
    QFont result = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    result.setPointSizeF(points * qtPointsPerDesignPoint);
    result.setWeight(weight);
    return result;
}

QString text(std::string_view en, std::string_view tr, VornLanguage language)
{
    return QString::fromStdString(vornText(en, tr, language));
}

QColor withOpacity(QColor colour, double opacity)
{
    // Scales the alpha the colour already has: 0.5 at opacity 0.5 becomes 0.25, so a translucent
    // colour keeps its share.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QString literalButtonText(const QString& text)
{
    return VornWidgetText::escapedMnemonic(text);
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // By default a QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    // Qt widgets read different roles: labels use WindowText, input fields Text and buttons
    // ButtonText.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

QWidget* hairline(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget does not fill itself with its Window colour unless this is on; without it
    // the line would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, VornGlassTokens::borderSubtle());
    line->setPalette(palette);
    return line;
}

void styleScrollBar(QScrollBar* bar)
{
    // A width of 8 less a margin of 2 on each side leaves a handle 4 wide, which a radius of 2
    // rounds fully. The minimum height keeps the handle easy to grab in a long list.
    bar->setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; } "
                                      "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; } "
                                      "QScrollBar::add-line, QScrollBar::sub-line { height: 0px; } "
                                      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                           .arg(css(VornGlassTokens::surface3())));
}

} // namespace KeloStudioStyle
