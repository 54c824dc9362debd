#include "kelo/app/app/KeloShellDesign.h"

#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QWidget>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/views/studio/EnvironmentBadgePill.h"
#include "kelo/app/views/studio/KeloPalette.h"
#include "kelo/app/views/studio/LiveTOTPLeafBadge.h"
#include "kelo/app/views/studio/MenuBarClipboardBanner.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

namespace KeloShellDesign {

QColor accent()
{
    return KeloPalette::accent();
}

QWidget* environmentPill(SecretEnvironment environment, KeloStudioViewModel& viewModel, QWidget* parent)
{
    (void)viewModel;
    return new EnvironmentBadgePill(environment, parent);
}

QWidget* totpLeafBadge(const std::string& totpURI, KeloStudioViewModel& viewModel, QWidget* parent)
{
    return new LiveTOTPLeafBadge(totpURI, true, viewModel.clock(), parent);
}

QWidget* clipboardBanner(KeloStudioViewModel& viewModel, std::function<void()> onClear, QWidget* parent)
{
    return new MenuBarClipboardBanner(viewModel.clipboardService().bannerState(), viewModel.language(),
                                      std::move(onClear), parent);
}

void roundPanelCorners(QWidget& panel, double radius)
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(panel.rect()), radius, radius);
    panel.setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

QFont font(const QWidget* base, double points, QFont::Weight weight, bool monospaced)
{
    QFont result = base->font();
    if (monospaced) {
        result.setFamily(QStringLiteral("monospace"));
        result.setStyleHint(QFont::Monospace);
    }
    // Sizes of the design are pixels at scale 1.
    result.setPixelSize(qRound(points));
    result.setWeight(weight);
    return result;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, VornGlassTokens::borderSubtle());
    line->setPalette(palette);
    return line;
}

} // namespace KeloShellDesign
