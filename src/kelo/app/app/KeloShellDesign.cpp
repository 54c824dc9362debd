#include "kelo/app/app/KeloShellDesign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QWidget>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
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
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badgeRow->addWidget(badge);
    button->setMinimumSize(badge->sizeHint());
    return button;
}

void followTouchIDOffer(QWidget* button, KeloStudioSession& session, KeloStudioSettingsAndLinks& settingsAndLinks)
{
    const auto follow = [button, &session] { button->setVisible(session.offersTouchIDUnlock()); };
    QObject::connect(&session, &KeloStudioSession::touchIDAvailableChanged, button, follow);
    QObject::connect(&session, &KeloStudioSession::touchIDEnrolledForVaultChanged, button, follow);
    QObject::connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::settingsChanged, button, follow);
    follow();
}

QWidget* clipboardBanner(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                         std::function<void()> onClear, QWidget* parent)
{
    return new MenuBarClipboardBanner(context.clipboardService().bannerState(), settingsAndLinks.language(),
                                      std::move(onClear), parent);
}

void roundPanelCorners(QWidget& panel, double radius)
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(panel.rect()), radius, radius);
    panel.setMask(QRegion(outline.toFillPolygon().toPolygon()));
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
