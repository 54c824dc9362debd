/*
 * Supplies stateless building blocks for a floating panel: guarded callbacks, header and page
 * scaffolds, and styling. The callbacks hold their owner through a QPointer, so a late call does
 * nothing instead of running for a destroyed object. header and page return the new widget
 * together with its layout, which the caller goes on to fill. finishPanel comes last, as it needs
 * a panel that exists at its shown size.
 */
#include "kelo/app/views/kit/KeloQuickPanel.h"

#include <utility>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/emblems/VornBrandMark.h"

namespace KeloQuickPanel {

VornFloatingPanelController::ContentFactory contentFactory(QObject* owner, std::function<QWidget*()> make)
{
    return [guard = QPointer<QObject>(owner), make = std::move(make)]() -> QWidget* {
        if (!guard)
            return nullptr;
        return make();
    };
}

std::function<void()> closingThen(QObject* owner, std::function<void()> close, std::function<void()> next)
{
    // `next` may be empty, but `close` is called unchecked and so must hold a callable.
    return [guard = QPointer<QObject>(owner), close = std::move(close), next = std::move(next)] {
        if (!guard)
            return;
        close();
        if (next)
            next();
    };
}

void finishPanel(const VornFloatingPanelController& panels, const QString& accessibleName, double cornerRadius)
{
    QWidget* panel = panels.panel();
    if (panel == nullptr)
        return;
    panel->setAccessibleName(accessibleName);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(panel->rect()), cornerRadius, cornerRadius);
    // The mask is a fixed region cut from the panel's present rectangle, so a later resize needs
    // another call.
    panel->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

Row header(QWidget* parent, double brandSize, QMargins margins)
{
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(margins);
    row->setSpacing(10);
    row->addWidget(new VornBrandMark(brandSize, VornBrandMarkStyle::app(VornAppIdentity::vornKelo), widget));
    return {widget, row};
}

void styleBareField(QLineEdit& field, const QFont& font)
{
    field.setFrame(false);
    field.setFont(font);
    field.setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; }"));
    QPalette palette = field.palette();
    palette.setColor(QPalette::PlaceholderText, VornGlassTokens::textMuted());
    field.setPalette(palette);
}

Page page(QWidget* parent, QMargins margins, int spacing)
{
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return {widget, column};
}

void offerFingerprint(QPushButton& button, KeloStudioSession& session, KeloStudioSettingsAndLinks& settingsAndLinks)
{
    button.setAccessibleName(
        QString::fromStdString(settingsAndLinks.t("Unlock with fingerprint", "Parmak iziyle aç")));
    // The button is the connection's context, so the connection ends with it; `session` is held by
    // reference and must outlive the button.
    QObject::connect(&button, &QPushButton::clicked, &button, [&session] { session.unlockWithTouchID(); });
    // Asks the unlock methods afresh at each signal and ignores the signal's arguments, so the
    // three signals below can share it.
    const auto follow = [&button, &session] { button.setVisible(session.unlockMethods().offersTouchIDUnlock()); };
    QObject::connect(&session.unlockMethods(), &KeloStudioUnlockMethods::touchIDAvailableChanged, &button, follow);
    QObject::connect(&session.unlockMethods(), &KeloStudioUnlockMethods::touchIDEnrolledForVaultChanged, &button,
                     follow);
    QObject::connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::settingsChanged, &button, follow);
    // The signals report changes only, so the first visibility has to be set by a direct call.
    follow();
}

void clearScrollBackground(QScrollArea& scroll, QWidget& list)
{
    // The three widgets lie on top of each other, and one left opaque would still hide the ground.
    for (QWidget* widget : {static_cast<QWidget*>(&scroll), scroll.viewport(), &list}) {
        // Starts from the widget's own palette, so text and selection colours stay as they were.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::Base, Qt::transparent);
        widget->setPalette(palette);
        widget->setAutoFillBackground(false);
    }
}

} // namespace KeloQuickPanel
