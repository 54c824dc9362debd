/*
 * Builds the whole card in the constructor; there is no setter, so another payload needs a new
 * view. The payload is rendered to an image and converted to a QImage kept in m_image. Whether
 * that image is null decides between the picture tile and the failure label, and hasImage()
 * reports the same fact to callers.
 */
#include "kelo/app/views/kit/QRCodePopoverView.h"

#include <algorithm>

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/core/services/QRCodeService.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/images/VornQImageConversion.h"

namespace {

// The code scaled without smoothing (each module stays a crisp square), clipped to a rounded square. It gives
// up some of its side when a long title, a subtitle and a two-line hint need the room.
class KeloQRImageTile : public QWidget {
public:
    KeloQRImageTile(QImage image, int side, QWidget* parent) : QWidget(parent), m_image(std::move(image)), m_side(side)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }
    // Whole-number arithmetic, multiplied first: a side of 210 gives 630 / 4 = 157, so the layout
    // may take up to 53 points from the tile before it has to squeeze anything else.
    [[nodiscard]] QSize minimumSizeHint() const override { return {m_side * 3 / 4, m_side * 3 / 4}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The largest square that fits, never above the wanted side, centred in the widget: a tile
        // of 234 × 180 gets a side of 180 starting at x 27.
        const double side = std::min({width(), height(), m_side});
        const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
        QPainterPath clip;
        clip.addRoundedRect(square, 12, 12);
        painter.setClipPath(clip);
        painter.drawImage(square, m_image);
    }

private:
    QImage m_image;
    int m_side;
};

} // namespace

QRCodePopoverView::QRCodePopoverView(const std::string& title, const std::string& subtitle,
                                     const std::string& payload, VornLanguage language, QWidget* parent)
    : QWidget(parent)
{
    namespace Style = KeloStudioStyle;
    setFixedSize(popoverWidth, popoverHeight);
    // Created before the other children because Qt stacks later siblings above earlier ones; the
    // labels and the tile then lie on top of it. The parent owns it, so no pointer is kept.
    new VornGroundBackground(VornProductPalette::deepEmerald, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignHCenter);

    auto* heading = new QVBoxLayout();
    heading->setSpacing(2);
    auto* titleLabel = new KeloElidedLabel(VornWidgetText::itemText(title), Style::font(Style::callout, QFont::Bold), Qt::white, Qt::ElideRight, this);
    titleLabel->setAlignment(Qt::AlignCenter);
    heading->addWidget(titleLabel);
    // An empty subtitle gets no label at all, so it takes no line of height from the code below.
    if (!subtitle.empty()) {
        auto* subtitleLabel = new KeloElidedLabel(VornWidgetText::itemText(subtitle), Style::font(Style::caption2, QFont::Normal, true),
                                                  VornGlassTokens::textSecondary(), Qt::ElideMiddle, this);
        subtitleLabel->setAlignment(Qt::AlignCenter);
        heading->addWidget(subtitleLabel);
    }
    column->addLayout(heading);

    // Without a rendered image m_image stays null, and a conversion that yields a null image ends
    // the same way: both lead to the failure label.
    if (auto rendered = QRCodeService::generateQRCodeImage(payload, renderSize)) {
        m_image = VornQImageConversion::toQImage(*rendered);
    }
    if (!m_image.isNull()) {
        auto* tile = new KeloQRImageTile(m_image, imageSide, this);
        // The effect shadows what the tile actually paints, so the shadow follows the rounded
        // square and not the widget's rectangle. The tile owns it.
        auto* shadow = new QGraphicsDropShadowEffect(tile);
        shadow->setColor(Style::withOpacity(Qt::black, 0.35));
        shadow->setBlurRadius(20);
        shadow->setOffset(0, 4);
        tile->setGraphicsEffect(shadow);
        // The picture has no text of its own for a screen reader, so it carries the title.
        tile->setAccessibleName(VornWidgetText::itemText(title));
        // The tile, like the failure label in its place, is the one stretching entry of the
        // column: it takes the height the texts leave over, which keeps the hint at the bottom.
        column->addWidget(tile, 1);
    } else {
        auto* failure = Style::plainLabel(Style::text("Could not render QR code.", "QR kodu oluşturulamadı.", language),
                                   Style::font(Style::caption), VornGlassTokens::warning(), this);
        failure->setAlignment(Qt::AlignCenter);
        column->addWidget(failure, 1);
    }

    auto* hint = Style::plainLabel(Style::text("Scan with your phone authenticator or companion device",
                                 "Telefon doğrulayıcınız veya diğer cihazınızla tarayın", language),
                            Style::font(Style::caption2), VornGlassTokens::textMuted(), this);
    hint->setAlignment(Qt::AlignCenter);
    // With 18-point margins only 270 - 36 = 234 points are left for the hint, so it must be able
    // to wrap.
    hint->setWordWrap(true);
    column->addWidget(hint);
}
