#include "kelo/app/app/KeloStudioRootView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/emblems/VornBrandMark.h"

namespace {

// Stands in for the studio's root view until the studio's screens are part of the build.
class KeloStudioPlaceholderView final : public QWidget {
public:
    KeloStudioPlaceholderView(KeloStudioViewModel& viewModel, QWidget* parent) : QWidget(parent)
    {
        setAccessibleName(QStringLiteral("VornKelo Studio"));
        new VornGroundBackground(VornProductPalette::deepEmerald, this);
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignCenter);
        column->setSpacing(14);
        auto* mark = new VornBrandMark(72, VornBrandMarkStyle::app(VornAppIdentity::vornKelo), this);
        column->addWidget(mark, 0, Qt::AlignHCenter);
        auto* title = new QLabel(QStringLiteral("VornKelo Studio"), this);
        title->setStyleSheet(QStringLiteral("color: white; font-size: 22pt; font-weight: 700;"));
        column->addWidget(title, 0, Qt::AlignHCenter);
        auto* state = new QLabel(this);
        state->setTextFormat(Qt::PlainText);
        state->setStyleSheet(QStringLiteral("color: %1; font-size: 12pt;")
                                 .arg(VornGlassTokens::textSecondary().name(QColor::HexArgb)));
        column->addWidget(state, 0, Qt::AlignHCenter);
        const auto render = [state, &viewModel] {
            state->setText(QString::fromStdString(
                viewModel.isUnlocked() ? viewModel.t("Vault unlocked", "Kasa açık")
                                       : viewModel.t("Vault locked · AES-256-GCM", "Kasa kilitli · AES-256-GCM")));
        };
        connect(&viewModel, &KeloStudioViewModel::isUnlockedChanged, this, render);
        connect(&viewModel, &KeloStudioViewModel::languageChanged, this, render);
        render();
    }
};

} // namespace

QWidget* makeKeloStudioRootView(KeloStudioViewModel& viewModel, KeloStudioScreens screens, QWidget* parent)
{
    (void)screens;
    return new KeloStudioPlaceholderView(viewModel, parent);
}
