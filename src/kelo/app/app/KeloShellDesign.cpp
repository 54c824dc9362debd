#include "kelo/app/app/KeloShellDesign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QPointer>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornProductPalette.h"

namespace KeloShellDesign {

QColor accent()
{
    return VornProductPalettes::accentColor(VornProductPalette::deepEmerald);
}

QWidget* environmentPill(SecretEnvironment environment, KeloStudioViewModel& viewModel, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(SecretEnvironments::title(environment, viewModel.language())), parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 9pt; font-weight: 600;")
                             .arg(VornGlassTokens::textSecondary().name(QColor::HexArgb)));
    return label;
}

QWidget* totpLeafBadge(const std::string& totpURI, KeloStudioViewModel& viewModel, QWidget* parent)
{
    (void)totpURI;
    (void)viewModel;
    auto* label = new QLabel(QStringLiteral("2FA"), parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 9pt; font-weight: 700;").arg(accent().name()));
    return label;
}

QWidget* clipboardBanner(KeloStudioViewModel& viewModel, std::function<void()> onClear, QWidget* parent)
{
    auto* banner = new QWidget(parent);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(banner);
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 9pt;").arg(VornGlassTokens::warning().name()));
    auto* clear = new VornGlassButton(QString::fromStdString(viewModel.t("Clear", "Temizle")), banner);
    row->addWidget(text, 1);
    row->addWidget(clear);
    QObject::connect(clear, &QPushButton::clicked, banner, [onClear = std::move(onClear)] {
        if (onClear)
            onClear();
    });
    ClipboardBannerState& state = viewModel.clipboardService().bannerState();
    QPointer<QWidget> guard(banner);
    const auto render = [guard, text, &state, &viewModel] {
        if (!guard)
            return;
        const std::optional<int>& seconds = state.remainingSeconds();
        guard->setVisible(seconds.has_value());
        if (seconds)
            text->setText(QString::fromStdString(
                viewModel.t("Clipboard clears in " + std::to_string(*seconds) + "s",
                            "Pano " + std::to_string(*seconds) + "sn sonra temizlenir")));
    };
    const std::size_t token = state.addObserver([render](auto) { render(); });
    QObject::connect(banner, &QObject::destroyed, &viewModel,
                     [&state, token] { state.removeObserver(token); });
    render();
    return banner;
}

void roundPanelCorners(QWidget& panel, double radius)
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(panel.rect()), radius, radius);
    panel.setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace KeloShellDesign
