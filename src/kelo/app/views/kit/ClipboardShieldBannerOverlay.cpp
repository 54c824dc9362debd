/*
 * Dresses the shared countdown banner as a dark floating capsule. The constructor hands the base
 * its spacing, fonts, button style and sentence builders. The base then creates the child widgets,
 * follows the banner state and hides or updates the row. What remains here is the size policy, a
 * drop shadow and the painted ground behind the children.
 */
#include "kelo/app/views/kit/ClipboardShieldBannerOverlay.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"

ClipboardShieldBannerOverlay::ClipboardShieldBannerOverlay(ClipboardBannerState& bannerState, VornLanguage language,
                                                           std::function<void()> onClear, QWidget* parent)
    : KeloClipboardCountdownBanner(
          bannerState, language, std::move(onClear),
          {.margins = QMargins(14, 8, 14, 8),
           .spacing = 10,
           .lineFont = KeloStudioStyle::font(KeloStudioStyle::caption, QFont::DemiBold),
           .buttonAtEnd = false,
           .flatButton = false,
           .buttonStyleSheet = QStringLiteral("QPushButton { color: black; background: %1; border: none; "
                                              "border-radius: 8px; padding: 3px 8px; }")
                                   .arg(KeloStudioStyle::css(KeloPalette::accent()))},
          {.line =
               [](const std::string& label, const std::string& seconds, VornLanguage language) {
                   // Label "Mail" with 12 seconds left gives "Clipboard Shield: Mail auto-clears
                   // in 12s" in English.
                   return KeloStudioStyle::text("Clipboard Shield: " + label + " auto-clears in " + seconds + "s",
                                                "Pano Kalkanı: " + label + " " + seconds + "sn içinde temizlenecek",
                                                language);
               },
           .clear = [](VornLanguage language) { return KeloStudioStyle::text("Clear Now", "Şimdi Temizle", language); }},
          parent)
{
    // The size hint is the upper limit in width, so a wide parent does not stretch the capsule.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(KeloStudioStyle::withOpacity(Qt::black, 0.4));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
}

void ClipboardShieldBannerOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(KeloStudioStyle::withOpacity(Qt::black, 0.86));
    painter.drawPath(VornGlassPainting::capsule(bounds));
    // Without clearing the brush, the outline's path would be filled too and darken the ground a
    // second time.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.55), 1));
    // A 1 px pen straddles its path, so the half-pixel inset puts the stroke between 0 and 1 px
    // from the edge instead of clipping its outer half.
    painter.drawPath(VornGlassPainting::capsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
}
