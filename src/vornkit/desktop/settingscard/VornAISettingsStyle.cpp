/*
 * Builds ready-styled labels, buttons, rows and banners and turns tint names into colours. The
 * builders hold no state: each creates a widget or layout, applies fonts and style sheets from the
 * glass tokens or fixed values, and hands it over. Several results have no parent yet, so the
 * caller must place them in a layout or give them an owner. Two further helpers replace or drop
 * widgets that may still be handling events.
 */
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornQueuedCall.h"

namespace VornAISettingsStyle {

using namespace VornGlassTokens;

QColor tint(VornAITint tint, const QColor& accent)
{
    switch (tint) {
    case VornAITint::accent: return accent;
    case VornAITint::success: return success();
    case VornAITint::warning: return warning();
    case VornAITint::danger: return danger();
    case VornAITint::accentCyan: return accentCyan();
    case VornAITint::textPrimary: return VornGlassTokens::textPrimary();
    case VornAITint::textSecondary: return VornGlassTokens::textSecondary();
    case VornAITint::textMuted: return textMuted();
    }
    // Reached only for a value outside the listed tints, which then reads as secondary text.
    return VornGlassTokens::textSecondary();
}

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has rather than replacing it: 0.5 with a factor of 0.14
    // gives 0.07.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

QString qs(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    // Font pixel sizes are whole numbers, so this rounds half up: 12.5 becomes 13 and 10.4 becomes
    // 10.
    f.setPixelSize(static_cast<int>(pixelSize + 0.5));
    f.setWeight(weight);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    return l;
}

QLabel* symbolLabel(const QString& name, int size, const QColor& colour)
{
    auto* symbol = new QLabel;
    // The pixmap is requested for the screen's pixel density; without an application object the
    // ratio falls back to 1.
    symbol->setPixmap(VornSymbolIcon::pixmap(name, size, colour, qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0));
    symbol->setFixedSize(size, size);
    symbol->setStyleSheet(QStringLiteral("background: transparent;"));
    return symbol;
}

QVBoxLayout* vbox(QWidget* owner, int spacing, int margin)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* hbox(int spacing)
{
    // Made without a parent, so it belongs to nobody until it is added to another layout.
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void discard(QWidget*& widget)
{
    // The pointer is taken by reference so that the caller's copy becomes null too. Hiding comes
    // first because the deletion waits for the event loop and the widget would stay on screen
    // until then.
    if (widget) {
        widget->hide();
        widget->deleteLater();
        widget = nullptr;
    }
}

QLabel* chip(const QString& text, const QColor& tint, double pixelSize, double padH, double padV)
{
    auto* l = label(text, pixelSize, QFont::Medium, tint);
    // With the defaults this is 10 + 4 + 6 = 20, and half of it, 10, becomes the corner radius
    // that rounds the ends fully.
    const int height = static_cast<int>(pixelSize + 2 * padV + 6);
    l->setFixedHeight(height);
    // This replaces the sheet set by label(), so the text colour has to be given again. Each
    // single-value arg() fills the lowest marker left, so the calls must stay in the order of the
    // marker numbers, not of their place in the string.
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 0px %5px; margin: 0px;%4")
                         .arg(css(tint), css(withAlpha(tint, 0.14)))
                         .arg(height / 2)
                         .arg(QString())
                         .arg(static_cast<int>(padH)));
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

QPushButton* glassButton(const QString& text, bool isActive)
{
    // QPushButton treats an ampersand as a shortcut marker, so the visible text is passed through
    // escapedMnemonic while the accessible name keeps the text as given.
    auto* b = new QPushButton(VornWidgetText::escapedMnemonic(text));
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = b->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    b->setFont(f);
    // The active look is fixed into the sheet here; a button that changes state later needs a new
    // sheet or a new button.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                    " padding: 6px 11px; }"
                                    "QPushButton:pressed { background: %4; }"
                                    "QPushButton:disabled { color: %5; }")
                         .arg(css(VornGlassTokens::textPrimary()),
                              css(isActive ? surface3() : VornGlassTokens::surface2()),
                              css(isActive ? borderStrong() : VornGlassTokens::borderSubtle()), css(surface1()),
                              css(textMuted())));
    return b;
}

QPushButton* primaryButton(const QString& text)
{
    auto* b = new QPushButton(VornWidgetText::escapedMnemonic(text));
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = b->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    b->setFont(f);
    // These colours are literals and do not follow changes to the glass tokens.
    b->setStyleSheet(QStringLiteral("QPushButton { color: rgba(0, 0, 0, 0.9); background: rgba(255, 255, 255, 0.96);"
                                    " border: none; border-radius: 8px; padding: 6px 12px; }"
                                    "QPushButton:pressed { background: rgba(255, 255, 255, 0.82); }"
                                    "QPushButton:disabled { background: rgba(255, 255, 255, 0.35); }"));
    return b;
}

void fitControlText(QWidget* control, QFont::Weight weight)
{
    QFont f = control->font();
    f.setPixelSize(controlTextPixels);
    f.setWeight(weight);
    control->setFont(f);
    // Tells the surrounding layout that the size hint may have changed with the font.
    control->updateGeometry();
}

VornLanguageAwareUIState::Dispatcher uiThreadDispatcher()
{
    // The QPointer becomes null when the application object goes, and a task arriving after that
    // is dropped. A dispatcher made before the application exists drops every task.
    return [app = QPointer<QObject>(QCoreApplication::instance())](std::function<void()> task) {
        if (app)
            vornPostQueued(app, std::move(task));
    };
}

QWidget* errorBanner(const QString& text, int padding, double textPixels, const QString& textName)
{
    // The transparent stroke leaves just the faint fill visible. The banner has no parent; its
    // children join it through the row layout.
    auto* banner = new VornAIGlassBox(8, withAlpha(danger(), 0.16), Qt::transparent);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 11, warning(),
                                             qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0));
    // One pixel of top margin lowers the symbol beside the first line of text.
    symbol->setContentsMargins(0, 1, 0, 0);
    row->addWidget(symbol, 0, Qt::AlignTop);
    QLabel* message = label(text, textPixels, QFont::Normal, VornGlassTokens::textPrimary());
    message->setObjectName(textName);
    message->setWordWrap(true);
    row->addWidget(message, 1);
    return banner;
}

// Call this after the field's own style sheet is set, since a later setStyleSheet() would discard
// the appended rule.
void fitFieldText(QLineEdit* field)
{
    // A later rule of the same selector wins over the field's own font size.
    field->setStyleSheet(field->styleSheet() + QStringLiteral(" QLineEdit { font-size: %1px; }").arg(controlTextPixels));
}

QVBoxLayout* renewBody(QWidget*& body, QWidget* owner, std::initializer_list<QWidget*> kept, int spacing)
{
    // Kept blocks must move out first, because deleting the old body also deletes its children.
    // The explicit hide() means they do not reappear with their new parent, so the caller has to
    // show them again after placing them.
    for (QWidget* block : kept) {
        if (block) {
            block->hide();
            block->setParent(owner);
        }
    }
    if (body) {
        body->hide();
        // Deferred deletion lets a control inside the old body trigger the rebuild from its own
        // signal.
        body->deleteLater();
    }
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace VornAISettingsStyle
