/*
 * Shows the progress of an offload as a banner with a header row, a bar, an optional detail line
 * and, in the full layout, four step pills. The constructor builds the child widgets from the
 * stored progress, choosing sizes by the compact flag and texts by language. Resizing decides
 * whether the byte counter still fits. Painting draws the background and the bar beneath the
 * children, taking the bar's position from an empty placeholder widget in the column, so the
 * layout must have run before that geometry means anything.
 */
#include "vornkit/desktop/status/VornOffloadProgressBanner.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/status/VornStatusChip.h"
#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusGeometry.h"
#include "vornkit/desktop/status/VornStatusGrid.h"
#include "vornkit/desktop/status/VornStatusParts.h"
#include "vornkit/desktop/status/VornStatusSpinner.h"
#include "vornkit/desktop/status/VornStatusSymbol.h"
#include "vornkit/desktop/status/VornStatusText.h"
#include "vornkit/language/VornText.h"

namespace {

namespace Colors = VornStatusColors;

// Sizes of the full layout, then of the compact one.
double pick(bool compact, double full, double small)
{
    return compact ? small : full;
}

} // namespace

VornOffloadProgressBanner::VornOffloadProgressBanner(VornHeapOffloadLiveProgress progress, VornLanguage language,
                                                     bool compact, std::function<void()> onCancel,
                                                     std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_progress(std::move(progress)), m_language(language), m_compact(compact),
      m_onCancel(std::move(onCancel)), m_onDismiss(std::move(onDismiss))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const QColor accent = accentColor();
    // Refers to the member because the `progress` parameter has already been moved from.
    const auto& p = m_progress;

    auto* column = new QVBoxLayout(this);
    const int side = static_cast<int>(pick(compact, 14, 10));
    const int top = static_cast<int>(pick(compact, 10, 8));
    column->setContentsMargins(side, top, side, top);
    column->setSpacing(static_cast<int>(pick(compact, 8, 6)));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // A running job gets a spinner, a finished one a static seal in the success colour.
    if (p.isRunning) {
        m_spinner = new VornStatusSpinner(Colors::textSecondary(), compact ? 13 : 16, this);
        header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    } else {
        header->addWidget(new VornStatusSymbol("checkmark.seal.fill", Colors::success(), compact ? 12 : 14, this), 0,
                          Qt::AlignVCenter);
    }

    VornStatusChip::Look chipLook;
    chipLook.font = VornStatusParts::font(pick(compact, 9.5, 9), QFont::Bold, true);
    chipLook.content = accent;
    chipLook.fill = Colors::withAlpha(accent, 0.24);
    chipLook.horizontalPadding = 6;
    chipLook.verticalPadding = 2;
    m_stepChip = new VornStatusChip(QString::fromStdString(VornStatusGeometry::offloadStepChipText(p, language)), chipLook, false, this);
    m_stepChip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Pinning the minimum to the size hint stops a tight header from squeezing the chip's text.
    m_stepChip->setMinimumWidth(m_stepChip->sizeHint().width());
    header->addWidget(m_stepChip, 0, Qt::AlignVCenter);

    m_title = new VornStatusText(QString::fromStdString(vornText(p.phaseTitleEN, p.phaseTitleTR, language)),
                                 VornStatusParts::font(pick(compact, 12.5, 11), QFont::DemiBold), Colors::textPrimary(), this);
    // The title's own length is ignored, so a long one cannot widen the banner. It takes the space
    // left over by its stretch of 1, down to 40.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->setMinimumWidth(40);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    header->addSpacing(4);

    const std::string counter = VornStatusGeometry::offloadByteCounterText(p);
    // No text means no label, so resizeEvent() has to test the pointer before using it.
    if (!counter.empty()) {
        m_byteCounter = new VornStatusText(QString::fromStdString(counter), VornStatusParts::font(pick(compact, 10.5, 9.5), QFont::DemiBold, true),
                                           Colors::textSecondary(), this);
        m_byteCounter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        header->addWidget(m_byteCounter, 0, Qt::AlignVCenter);
    }
    m_percent = new VornStatusText(QString::fromStdString(VornStatusGeometry::offloadPercentText(p.fractionCompleted)),
                                   VornStatusParts::font(pick(compact, 11.5, 10.5), QFont::Bold, true), accent, this);
    m_percent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_percent, 0, Qt::AlignVCenter);

    // A control appears only when it has something to call: Cancel while running, a close mark
    // once finished, and otherwise none. Passing `this` as the connection context ends the
    // connection with the banner.
    if (p.isRunning && m_onCancel) {
        auto* cancel = new VornGlassButton(QString::fromStdString(vornText("Cancel", "İptal", language)), this);
        cancel->setFont(VornStatusParts::font(pick(compact, 10.5, 9.5), QFont::DemiBold));
        m_control = cancel;
        m_control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_control, &QAbstractButton::clicked, this, [this] { m_onCancel(); });
    } else if (!p.isRunning && m_onDismiss) {
        VornStatusChip::Look look;
        look.font = VornStatusParts::font(9.5, QFont::Bold);
        look.symbol = "xmark";
        look.symbolSize = 9.5;
        look.content = Colors::textMuted();
        look.horizontalPadding = 3;
        look.verticalPadding = 3;
        m_control = new VornStatusChip(QString(), look, true, this);
        // The chip shows only a symbol, so screen readers need this name.
        m_control->setAccessibleName(QString::fromStdString(vornText("Close", "Kapat", language)));
        m_control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_control, &QAbstractButton::clicked, this, [this] { m_onDismiss(); });
    }
    if (m_control) {
        m_control->setMinimumWidth(m_control->sizeHint().width());
        header->addWidget(m_control, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);

    // The bar is painted by the banner: a fill above 100 % may run past the track.
    m_bar = new QWidget(this);
    m_bar->setFixedHeight(compact ? 5 : 7);
    // Clicks on the placeholder fall through to the banner. It has no painting of its own, so the
    // bar drawn underneath shows through.
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->setAttribute(Qt::WA_TranslucentBackground);
    column->addWidget(m_bar);

    const std::string detail = vornText(p.detailEN, p.detailTR, language);
    if (!detail.empty()) {
        m_detail = new VornStatusText(QString::fromStdString(detail), VornStatusParts::font(pick(compact, 10.5, 9.5), QFont::Normal, true),
                                      Colors::textSecondary(), this);
        // As with the title, a long detail text must not force the banner wider.
        m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_detail->setMaximumLines(compact ? 2 : 1);
        column->addWidget(m_detail);
    }

    if (!compact) {
        auto* grid = new VornStatusGrid(135, 6, 6, this);
        // The order matters: entry n - 1 supplies the text for step n, in English and then
        // Turkish.
        const std::array<std::pair<const char*, const char*>, 4> steps {{
            {"1. Measure RAM", "1. Bellek Ölçümü"},
            {"2. Freeze Idle Apps", "2. Pasifleri Dondur"},
            {"3. Swap Wave", "3. Swap Dalgası"},
            {"4. Release & Verify", "4. İade & Sonuç"},
        }};
        for (int n = 1; n <= 4; ++n) {
            const auto look = VornStatusGeometry::offloadStep(p, n);
            // The step's look either follows the banner's accent or names a colour role of its
            // own; text, symbol and fill then share that colour.
            const QColor colour = look.usesAccent ? accent : Colors::role(look.role);
            VornStatusChip::Look pill;
            const bool strong = look.done || look.active;
            pill.font = VornStatusParts::font(9.5, strong ? QFont::DemiBold : QFont::Normal);
            // Done is tested before active, so a step flagged as both shows the check mark.
            pill.symbol = look.done ? "checkmark.circle.fill" : look.active ? "bolt.circle.fill" : "circle";
            pill.symbolSize = 9.5;
            pill.spacing = 4;
            pill.content = colour;
            pill.fill = Colors::withAlpha(colour, look.fillOpacity);
            pill.horizontalPadding = 7;
            pill.verticalPadding = 3;
            const auto& [en, tr] = steps[static_cast<std::size_t>(n - 1)];
            auto* chip = new VornStatusChip(QString::fromStdString(vornText(en, tr, language)), pill, false);
            m_pills[static_cast<std::size_t>(n - 1)] = chip;
            grid->addChild(chip);
        }
        column->addWidget(grid);
    }
}

void VornOffloadProgressBanner::resizeEvent(QResizeEvent* event)
{
    // On a narrow banner the byte counter gives way before the title is cut to nothing.
    if (m_byteCounter) {
        const int side = m_compact ? 10 : 14;
        // Adds up what the header needs without the counter. The side margin, the title's minimum
        // of 40 and the extra spacing of 4 repeat values from the constructor, so change them
        // together. In the full layout the constants come to 128; with a percent text of 40, a
        // step chip of 50 and a control of 60 the sum is 286. A counter of 80 then needs a width
        // of 374, so it is hidden at 360 and shown at 380.
        int needed = 2 * side + 40 + 4 + m_percent->sizeHint().width() + m_stepChip->sizeHint().width() + 16 + 5 * 8;
        if (m_control) {
            needed += m_control->sizeHint().width() + 8;
        }
        const bool fits = needed + 8 + m_byteCounter->sizeHint().width() <= event->size().width();
        // isVisibleTo() tells whether the counter itself was hidden, even while the banner is not
        // yet on screen, when isVisible() would be false. Acting only on a change avoids needless
        // layout passes.
        if (m_byteCounter->isVisibleTo(this) != fits) {
            m_byteCounter->setVisible(fits);
        }
    }
    QWidget::resizeEvent(event);
}

// Derived from the stored progress on each call, so the constructor and the painting code agree on
// the colour.
QColor VornOffloadProgressBanner::accentColor() const
{
    return VornStatusColors::role(VornStatusGeometry::offloadAccent(m_progress));
}

QRectF VornOffloadProgressBanner::barTrack() const
{
    // The placeholder is a direct child, so its geometry is already in the banner's coordinates.
    return QRectF(m_bar->geometry());
}

double VornOffloadProgressBanner::barFillWidth() const
{
    const QRectF track = barTrack();
    // Past the track, the fill may run to the banner's inner edge, never beyond.
    const double room = width() - track.left() - 1;
    // For a banner 400 wide with the track starting at 14, the room passed as the limit is 385,
    // which ends at 399, just inside the right outline.
    return VornStatusGeometry::offloadFillWidth(m_progress.fractionCompleted, track.width(), room);
}

void VornOffloadProgressBanner::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor();
    const QRectF bounds = QRectF(rect());
    const double radius = m_compact ? 10 : 11;
    QPainterPath background;
    background.addRoundedRect(bounds, radius, radius);
    painter.fillPath(background, VornStatusColors::withAlpha(accent, 0.12));
    painter.setPen(QPen(VornStatusColors::withAlpha(accent, 0.4), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-wide line inside the widget, and the radius shrinks by the
    // same amount so that the outline stays parallel to the background's edge.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const QRectF track = barTrack();
    // Half the height gives round ends: 3.5 for the bar of 7, 2.5 for the compact one of 5.
    const double capsule = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, capsule, capsule);
    painter.fillPath(trackPath, QColor(255, 255, 255, 26));
    const double fill = barFillWidth();
    if (fill > 0) {
        const QRectF fillRect(track.left(), track.top(), fill, track.height());
        // The gradient spans the fill and not the track, so the leading end reaches the full
        // accent at any percentage.
        QLinearGradient gradient(fillRect.topLeft(), fillRect.topRight());
        gradient.setColorAt(0, VornStatusColors::withAlpha(accent, 0.75));
        gradient.setColorAt(1, accent);
        QPainterPath fillPath;
        // A fill narrower than the bar is high gets a smaller horizontal radius: 4 wide in a bar
        // of 7 uses 2 across and 3.5 down.
        fillPath.addRoundedRect(fillRect, std::min(capsule, fill / 2), capsule);
        painter.fillPath(fillPath, gradient);
    }
}
