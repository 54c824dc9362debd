/*
 * Configures the shared countdown banner for a small space and paints the tinted ground behind it.
 * The texts go to the base class as functions of the language and the seconds, not as finished
 * strings, so they can be produced anew for each value.
 */
#include "kelo/app/views/kit/MenuBarClipboardBanner.h"

#include <QPainter>

#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"

MenuBarClipboardBanner::MenuBarClipboardBanner(ClipboardBannerState& bannerState, VornLanguage language,
                                               std::function<void()> onClear, QWidget* parent)
    : KeloClipboardCountdownBanner(
          bannerState, language, std::move(onClear),
          {.margins = QMargins(8, 8, 8, 8),
           .spacing = 6,
           .lineFont = KeloStudioStyle::font(KeloStudioStyle::caption2, QFont::DemiBold),
           .buttonAtEnd = true,
           .flatButton = true,
           .buttonStyleSheet = QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                              "padding: 0px; }")
                                   .arg(KeloStudioStyle::css(KeloPalette::accent()))},
          {.line =
               [](const std::string&, const std::string& seconds, VornLanguage language) {
                   // The unnamed first argument is left out of this short line; with seconds "12"
                   // the English text is "Clipboard clears in 12s".
                   return KeloStudioStyle::text("Clipboard clears in " + seconds + "s",
                                                "Pano " + seconds + "sn içinde silinir", language);
               },
           .clear = [](VornLanguage language) { return KeloStudioStyle::text("Clear", "Sil", language); }},
          parent)
{
    // Runs after the base constructor, so this policy has the last word: the width may follow the
    // popover, the height stays at the size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MenuBarClipboardBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The button's style sheet has a transparent background, so this tint shows through behind its
    // text as well.
    painter.setBrush(KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.14));
    painter.drawPath(VornGlassPainting::roundedRect(QRectF(rect()), 8));
}
