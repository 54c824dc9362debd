/*
 * Forwards the shell's requests for colours, fonts and small widgets to the studio's own kit
 * classes. Each widget is allocated here and handed to `parent`, which then owns it; with a null
 * parent the caller does. Only totpBadgeButton assembles something itself, laying the badge from
 * totpLeafBadge inside a flat button.
 */
#include "kelo/app/app/KeloShellDesign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/EnvironmentBadgePill.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/LiveTOTPLeafBadge.h"
#include "kelo/app/views/kit/MenuBarClipboardBanner.h"

namespace KeloShellDesign {

QColor accent()
{
    return KeloPalette::accent();
}

QWidget* environmentPill(SecretEnvironment environment, QWidget* parent)
{
    return new EnvironmentBadgePill(environment, parent);
}

QWidget* totpLeafBadge(const std::string& totpURI, const VornClock& clock, QWidget* parent)
{
    return new LiveTOTPLeafBadge(totpURI, true, clock, parent);
}

QPushButton* totpBadgeButton(const std::string& totpURI, const VornClock& clock, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    auto* badgeRow = new QHBoxLayout(button);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    QWidget* badge = totpLeafBadge(totpURI, clock, button);
    // Lets clicks pass through the badge to the button beneath; otherwise the badge could receive
    // them and the button would not be pressed.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badgeRow->addWidget(badge);
    // A push button takes its size hint from its text and icon, not from a layout inside it, so
    // without this minimum the badge could be cut off.
    button->setMinimumSize(badge->sizeHint());
    return button;
}

QWidget* clipboardBanner(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                         std::function<void()> onClear, QWidget* parent)
{
    return new MenuBarClipboardBanner(context.clipboardService().bannerState(), settingsAndLinks.language(),
                                      std::move(onClear), parent);
}

QFont font(double points, QFont::Weight weight, bool monospaced)
{
    return KeloStudioStyle::font(points, weight, monospaced);
}

QWidget* divider(QWidget* parent)
{
    return KeloStudioStyle::hairline(parent);
}

} // namespace KeloShellDesign
