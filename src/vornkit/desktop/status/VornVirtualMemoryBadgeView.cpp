/*
 * Shows a virtual memory summary in four forms: a clickable header pill, a gauge with a title and
 * value, a small box of figures, and a card that combines gauges and figures with badges and
 * command buttons. The widgets copy the summary values when constructed and have no refresh path
 * here, so new figures need new widgets. Colours, fractions and rounded percentages come from the
 * Geometry helpers. The card places its children by hand in layoutContent, which serves both
 * measuring and placing. Its buttons send commands to VornHeap through the dispatcher.
 */
#include "vornkit/desktop/status/VornVirtualMemoryBadgeView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusGeometry.h"
#include "vornkit/localization/VornText.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteQuickActions.h"
#include "vornkit/suite/VornSuiteQuickActionDispatcher.h"
#include "vornkit/utilities/VornByteFormatter.h"

namespace {

namespace Colors = VornStatusColors;
namespace Geometry = VornStatusGeometry;

std::string bytes(std::int64_t count)
{
    return VornByteFormatter::format(count);
}

// The separator depends on the text so far: no names give an empty string, and "a" with "b" gives
// "a, b". Callers rely on the empty result to drop the detail line of a stat pill.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// One colour, chosen by the summary's role, drives content, fill and border, which differ only in
// opacity. The symbol switches on whether expansion is active.
VornStatusChip::Look pillLook(const VornVirtualMemorySummary& summary)
{
    const bool expansion = Geometry::isExpansionActive(summary);
    VornStatusChip::Look look;
    const QColor colour = Colors::role(Geometry::pillRole(summary));
    look.font = VornStatusParts::font(11, QFont::DemiBold, true);
    look.symbol = expansion ? "externaldrive.badge.timemachine" : "memorychip";
    look.symbolSize = 10;
    look.dotDiameter = 6;
    look.spacing = 5;
    look.content = colour;
    look.fill = Colors::withAlpha(colour, 0.2);
    look.border = Colors::withAlpha(colour, 0.45);
    look.horizontalPadding = 9;
    look.verticalPadding = 4;
    return look;
}

// Sets neither symbol nor border; those keep the defaults of the look. The two colours are taken
// by value and moved in.
VornStatusChip::Look badgeLook(double size, QFont::Weight weight, bool monospaced, QColor text, QColor fill,
                               double horizontal)
{
    VornStatusChip::Look look;
    look.font = VornStatusParts::font(size, weight, monospaced);
    look.content = std::move(text);
    look.fill = std::move(fill);
    look.horizontalPadding = horizontal;
    look.verticalPadding = 2;
    return look;
}

VornStatusChip::Look glassButtonLook(bool active, std::string symbol)
{
    VornStatusChip::Look look;
    look.font = VornStatusParts::font(10, QFont::Bold);
    look.symbol = std::move(symbol);
    look.symbolSize = 10;
    look.content = Colors::textPrimary();
    // The glass button's own look, with a symbol before the text.
    const auto appearance = VornGlassButton::appearanceFor(active, false);
    // Colours, paddings and radius are read from VornGlassButton, so a change to that button
    // carries over to these chips.
    look.fill = appearance.fill;
    look.border = appearance.hairline;
    look.horizontalPadding = VornGlassButton::horizontalPadding;
    look.verticalPadding = VornGlassButton::verticalPadding;
    look.cornerRadius = VornGlassButton::cornerRadius;
    return look;
}

// Both constants are used by layoutContent alone; changing them moves the children and the
// reported height together.
constexpr int cardPadding = 14;
constexpr int sectionSpacing = 10;

} // namespace

// ---- VornVirtualMemoryHeaderPill

VornVirtualMemoryHeaderPill::VornVirtualMemoryHeaderPill(VornVirtualMemorySummary summary, VornLanguage language,
                                                         std::function<void()> onTap, VornSuiteAppRuntime& runtime,
                                                         QWidget* parent)
    : VornStatusChip(QString::fromStdString(Geometry::pillTitle(summary, language)), pillLook(summary), true, parent),
      m_summary(std::move(summary)), m_onTap(std::move(onTap)), m_runtime(runtime)
{
    // The base chip took its title and look from the summary before it was moved into m_summary,
    // since bases are initialised before members. Anything added here must read m_summary instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString::fromStdString(vornText("Virtual Memory active — click to open VornHeap",
                          "Sanal Bellek aktif — VornHeap ile yönetmek için tıklayın", language)));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A supplied callback replaces the launch; the two never both run.
        if (m_onTap) {
            m_onTap();
        } else {
            (void)m_runtime.launch(VornSuiteApp::vornHeap);
        }
    });
}

// ---- VornVirtualMemoryGauge

VornVirtualMemoryGauge::VornVirtualMemoryGauge(QString title, QString value, double fraction, QColor tint,
                                               QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_value(std::move(value)), m_fraction(fraction), m_tint(std::move(tint))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The text is painted by hand, so without this name a screen reader would have nothing to
    // read.
    setAccessibleName(m_title + QStringLiteral(": ") + m_value);
}

// Worked out from the current width on every call, so it follows a resize without any stored
// state.
double VornVirtualMemoryGauge::fillWidth() const
{
    return Geometry::gaugeFillWidth(m_fraction, width());
}

QSize VornVirtualMemoryGauge::sizeHint() const
{
    const QFontMetricsF titleMetrics(VornStatusParts::font(10, QFont::Bold));
    const QFontMetricsF valueMetrics(VornStatusParts::font(10.5, QFont::DemiBold, true));
    const double line = std::max(titleMetrics.height(), valueMetrics.height());
    const double width = titleMetrics.horizontalAdvance(m_title) + 8 + valueMetrics.horizontalAdvance(m_value);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(line + 5 + 6))};
}

QSize VornVirtualMemoryGauge::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}

void VornVirtualMemoryGauge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = VornStatusParts::font(10, QFont::Bold);
    const QFont valueFont = VornStatusParts::font(10.5, QFont::DemiBold, true);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF valueMetrics(valueFont);
    const double line = std::max(titleMetrics.height(), valueMetrics.height());
    // The value keeps its room; the title gives way with an ellipsis.
    const double valueWidth = std::min<double>(valueMetrics.horizontalAdvance(m_value) + 1, width());
    const double titleRoom = std::max(0.0, width() - valueWidth - 8);
    painter.setFont(titleFont);
    painter.setPen(Colors::textSecondary());
    painter.drawText(QRectF(0, 0, titleRoom, line), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, titleRoom));
    painter.setFont(valueFont);
    painter.setPen(Colors::textPrimary());
    painter.drawText(QRectF(width() - valueWidth, 0, valueWidth, line),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     valueMetrics.elidedText(m_value, Qt::ElideRight, valueWidth));

    // A radius of 3 on a track 6 high gives fully round ends.
    const QRectF track(0, line + 5, width(), 6);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 3, 3);
    painter.fillPath(trackPath, QColor(255, 255, 255, 20));
    const double fill = fillWidth();
    // A zero fill is skipped, so an empty gauge shows only its track.
    if (fill > 0) {
        const QRectF fillRect(track.left(), track.top(), fill, track.height());
        // The gradient spans the filled part and not the track, so the fade to 55 % always ends at
        // the tip of the fill.
        QLinearGradient gradient(fillRect.topLeft(), fillRect.topRight());
        gradient.setColorAt(0, m_tint);
        gradient.setColorAt(1, Colors::withAlpha(m_tint, 0.55));
        QPainterPath fillPath;
        // The horizontal radius is limited to half the fill: a fill 4 wide gets a radius of 2, so
        // the two ends do not overlap.
        fillPath.addRoundedRect(fillRect, std::min(3.0, fill / 2), 3);
        painter.fillPath(fillPath, gradient);
    }
}

// ---- VornVirtualMemoryStatPill

VornVirtualMemoryStatPill::VornVirtualMemoryStatPill(QString label, QString value, QString detail, QColor tint,
                                                     QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(std::move(value)), m_detail(std::move(detail)),
      m_tint(std::move(tint))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_label + QStringLiteral(": ") + m_value);
}

// The 18 is a margin of 9 on each side and the 14 a margin of 7 above and below, as in paintEvent.
// With line heights of 12, 14 and 11 the result is 12 + 2 + 14 + 2 + 11 + 14 = 55, or 42 without a
// detail.
QSize VornVirtualMemoryStatPill::sizeHint() const
{
    const QFontMetricsF label(VornStatusParts::font(9.5, QFont::Normal));
    const QFontMetricsF value(VornStatusParts::font(10.5, QFont::Bold, true));
    const QFontMetricsF detail(VornStatusParts::font(9, QFont::Normal, true));
    double height = label.height() + 2 + value.height();
    double width = std::max(label.horizontalAdvance(m_label), value.horizontalAdvance(m_value));
    if (!m_detail.isEmpty()) {
        height += 2 + detail.height();
        width = std::max(width, detail.horizontalAdvance(m_detail));
    }
    return {static_cast<int>(std::ceil(width + 18)), static_cast<int>(std::ceil(height + 14))};
}

// The width may drop to 60 because paintEvent cuts its texts to fit; the full height is kept.
QSize VornVirtualMemoryStatPill::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

void VornVirtualMemoryStatPill::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(background, Colors::surface1());

    const double room = std::max(0.0, width() - 18.0);
    double y = 7;
    // Draws one line of text and moves y down past it, so the calls below must stay in reading
    // order.
    const auto line = [&](const QString& text, const QFont& f, const QColor& colour, Qt::TextElideMode mode,
                          bool shrink) {
        QFont shown = f;
        const QFontMetricsF metrics(f);
        // The value may shrink to 80 % before it is cut.
        if (shrink && metrics.horizontalAdvance(text) > room && room > 0) {
            // With an 11 pixel font, text 100 wide in a room of 90 scales by 0.9 to 9.9, floored
            // to 9. In a room of 50 the scale stops at 0.8, giving 8 pixels, and the elision cuts
            // the rest.
            const double scale = std::max(0.8, room / metrics.horizontalAdvance(text));
            shown.setPixelSize(std::max(1, static_cast<int>(std::floor(f.pixelSize() * scale))));
        }
        const QFontMetricsF shownMetrics(shown);
        painter.setFont(shown);
        painter.setPen(colour);
        painter.drawText(QRectF(9, y, room, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shownMetrics.elidedText(text, mode, room));
        // Advances by the height of the unshrunk font, so a shrunken value does not pull up the
        // detail and the total still matches sizeHint.
        y += metrics.height() + 2;
    };
    line(m_label, VornStatusParts::font(9.5, QFont::Normal), Colors::textMuted(), Qt::ElideRight, false);
    line(m_value, VornStatusParts::font(10.5, QFont::Bold, true), m_tint, Qt::ElideRight, true);
    if (!m_detail.isEmpty()) {
        // Cut in the middle, so both the start and the end of a long list of names stay readable.
        line(m_detail, VornStatusParts::font(9, QFont::Normal, true), Colors::textSecondary(), Qt::ElideMiddle, false);
    }
}

// ---- VornVirtualMemoryGaugeCard

VornVirtualMemoryGaugeCard::VornVirtualMemoryGaugeCard(VornVirtualMemorySummary summary, VornLanguage language,
                                                       QColor accentColor, VornSuiteApp sourceApp,
                                                       std::function<void(const std::string&)> onFeedback,
                                                       std::shared_ptr<VornSuiteQuickActionDispatcher> dispatcher,
                                                       std::function<bool(VornSuiteApp)> cliAvailable, QWidget* parent)
    : QWidget(parent), m_summary(std::move(summary)), m_language(language), m_sourceApp(sourceApp),
      m_onFeedback(std::move(onFeedback)), m_dispatcher(std::move(dispatcher))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth, and a narrow card would not
    // get the height its wrapped rows need.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The summary parameter has already been moved from, so everything below reads the member
    // through this reference.
    const auto& s = m_summary;
    const auto text = [&](std::string_view en, std::string_view tr) { return QString::fromStdString(vornText(en, tr, language)); };
    const QColor status = statusColor();
    const bool vmActive = s.isAnyVirtualMemoryActive();

    // Title and badges.
    m_badgeFlow = new VornStatusFlow(7, 5, this);
    VornStatusChip::Look title;
    title.font = VornStatusParts::font(11.5, QFont::Bold);
    title.symbol = "externaldrive.badge.timemachine";
    title.symbolSize = 13;
    title.spacing = 6;
    title.content = status;
    title.textColor = Colors::textPrimary();
    title.horizontalPadding = 0;
    title.verticalPadding = 1;
    m_badges.push_back(new VornStatusChip(text("Virtual Memory & VornHeap Pools", "Sanal Bellek & VornHeap Havuzları"),
                                          title, false));
    m_badges.push_back(new VornStatusChip(vmActive ? text("ACTIVE", "AÇIK") : text("STANDBY", "HAZIR"),
                                          badgeLook(9.5, QFont::Bold, true, status, Colors::withAlpha(status, 0.22), 7),
                                          false));
    if (s.isVornHeapRunning) {
        // The host may translate this name; we have no catalogue entry for it.
        m_badges.push_back(new VornStatusChip(QStringLiteral("VornHeap Live"),
                                              badgeLook(9.5, QFont::DemiBold, false, Colors::success(),
                                                        Colors::withAlpha(Colors::success(), 0.18), 6),
                                              false));
    }
    // Decides two things: whether the effective capacity badge appears, and whether the virtual
    // gauge further down shows figures or the standby text.
    const std::int64_t allocated = s.totalVirtualAllocatedBytes();
    if (allocated >= 1) {
        const std::string effective = bytes(s.totalEffectiveMemoryCapacityBytes());
        m_badges.push_back(new VornStatusChip(QString::fromStdString(vornText("Effective: " + effective, "Efektif: " + effective, language)),
                                              badgeLook(9.5, QFont::DemiBold, true, Colors::textSecondary(),
                                                        Colors::surface2(), 6),
                                              false));
    }
    for (auto* badge : m_badges) {
        m_badgeFlow->addChild(badge);
    }

    // Commands to the memory app.
    VornSuiteAppRuntime& runtime = m_dispatcher->runtime();
    const bool installed = runtime.isInstalled(VornSuiteApp::vornHeap);
    // Either the command line tool or the installed app is enough for the headless commands, and
    // an empty callback simply counts as no tool. If neither is there, m_buttonRow is not created,
    // and layoutContent has to allow for that.
    if ((cliAvailable && cliAvailable(VornSuiteApp::vornHeap)) || installed) {
        m_buttonRow = new VornStatusFlow(6, 6, this);
        auto* offload = new VornStatusChip(text("Smart Offload", "Akıllı RAM Aç"), glassButtonLook(true, "bolt.fill"), true);
        connect(offload, &QAbstractButton::clicked, this, [this] { smartOffload(); });
        m_buttons.push_back(offload);
        // The count in the label comes from the summary given at construction; with nothing frozen
        // there is no button at all.
        if (s.frozenAppCount >= 1) {
            const std::string n = std::to_string(s.frozenAppCount);
            auto* thawButton = new VornStatusChip(QString::fromStdString(vornText("Thaw (" + n + ")", "Uyandır (" + n + ")", language)),
                                                  glassButtonLook(false, "sun.max.fill"), true);
            connect(thawButton, &QAbstractButton::clicked, this, [this] { thaw(); });
            m_buttons.push_back(thawButton);
        }
        // Disk Lab is opened in the app's interface, so the command line tool alone does not bring
        // up this button.
        if (installed) {
            auto* lab = new VornStatusChip(text("Disk Lab", "Disk Lab"),
                                           glassButtonLook(false, "externaldrive.badge.timemachine"), true);
            connect(lab, &QAbstractButton::clicked, this, [this] { diskLab(); });
            m_buttons.push_back(lab);
        }
        for (auto* button : m_buttons) {
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            m_buttonRow->addChild(button);
        }
    }

    // Gauges.
    const double physical = s.physicalUsedPercent();
    const double virtualPercent = s.virtualUsedPercent();
    m_gaugeGrid = new VornStatusGrid(260, 14, 10, this);
    m_gauges[0] = new VornVirtualMemoryGauge(
        text("Physical RAM", "Fiziksel RAM"),
        QString::fromStdString(bytes(s.physicalUsedBytes) + " / " + bytes(s.physicalTotalBytes) + " (" +
          std::to_string(Geometry::wholePercent(physical)) + "%)"),
        physical / 100, accentColor);
    // With nothing allocated a fixed standby text replaces the figures, which would otherwise read
    // as zero of zero.
    const QString virtualValue =
        allocated < 1 ? text("0 B (Standby)", "0 B (Boşta)")
                      : QString::fromStdString(bytes(s.totalVirtualUsedBytes()) + " / " + bytes(allocated) + " (" +
                          std::to_string(Geometry::wholePercent(virtualPercent)) + "%)");
    m_gauges[1] = new VornVirtualMemoryGauge(text("Virtual RAM Area (Swap + VornHeap)", "Sanal RAM Alanı (Swap + VornHeap)"),
                                             virtualValue, virtualPercent / 100, status);
    for (auto* gauge : m_gauges) {
        m_gaugeGrid->addChild(gauge);
    }

    // Figures.
    m_pillGrid = new VornStatusGrid(155, 8, 8, this);
    const std::string swapLabel =
        s.swapFileCount < 1 ? "macOS Swap" : "macOS Swap (" + std::to_string(s.swapFileCount) + ")";
    // Reads like "42% • AES-XTS". Without any swap space it stays empty, and the pill then leaves
    // out its third line.
    const std::string swapDetail =
        s.swapTotalBytes >= 1 ? std::to_string(Geometry::wholePercent(s.swapUsedPercent())) + "% • " +
                                    (s.swapEncrypted ? "AES-XTS" : "Plain")
                              : "";
    m_pills[0] = new VornVirtualMemoryStatPill(QString::fromStdString(swapLabel), QString::fromStdString(bytes(s.swapUsedBytes) + " / " + bytes(s.swapTotalBytes)),
                                               QString::fromStdString(swapDetail),
                                               s.swapUsedBytes < 1 ? Colors::textSecondary() : Colors::accentCyan());
    // The pool count decides between "Off" in a muted colour and the actual size on disk over the
    // virtual size. The names go into the detail line. The APFS pill below follows the same
    // pattern.
    m_pills[1] = new VornVirtualMemoryStatPill(
        text("mmap Disk Pools", "Disk Bellek Havuzu"),
        s.activeDiskPoolCount < 1 ? text("Off", "Kapalı")
                                  : QString::fromStdString(bytes(s.diskPoolActualDiskBytes) + " / " + bytes(s.diskPoolVirtualBytes)),
        QString::fromStdString(joined(s.diskPoolNames)), s.activeDiskPoolCount < 1 ? Colors::textMuted() : Colors::accentViolet());
    m_pills[2] = new VornVirtualMemoryStatPill(
        text("Virtual APFS Disk", "Sanal APFS Disk"),
        s.mountedSparseDiskCount < 1 ? text("Off", "Kapalı")
                                     : QString::fromStdString(bytes(s.sparseDiskActualBytes) + " / " + bytes(s.sparseDiskVirtualBytes)),
        QString::fromStdString(joined(s.sparseDiskNames)), s.mountedSparseDiskCount < 1 ? Colors::textMuted() : Colors::sparseDiskTeal());
    const std::string frozen = std::to_string(s.frozenAppCount);
    // One pill serves two subjects. Without a RAM disk the value is the number of frozen apps,
    // otherwise the total disk size. The detail prefers the memory reclaimed from frozen apps over
    // the disk names. With one disk and three frozen apps the value shows the disk size, and the
    // count of three does not appear.
    m_pills[3] = new VornVirtualMemoryStatPill(
        text("RAM-Disk / Frozen", "RAM-Disk / Donuk"),
        s.mountedRAMDiskCount < 1 ? QString::fromStdString(vornText(frozen + " frozen", frozen + " donuk", language)) : QString::fromStdString(bytes(s.ramDiskTotalBytes)),
        s.reclaimedFromFrozenBytes >= 1 ? QString::fromStdString("↓ " + bytes(s.reclaimedFromFrozenBytes)) : QString::fromStdString(joined(s.ramDiskNames)),
        s.mountedRAMDiskCount >= 1 || s.frozenAppCount >= 1 ? Colors::warning() : Colors::textMuted());
    for (auto* pill : m_pills) {
        m_pillGrid->addChild(pill);
    }
    // The same 200 as in minimumSizeHint; keep the two equal.
    setMinimumWidth(200);
}

// Derived from m_summary, which must be initialised first. The title, the state badge and the
// virtual gauge share this colour.
QColor VornVirtualMemoryGaugeCard::statusColor() const
{
    return Colors::role(Geometry::cardStatusRole(m_summary));
}

// Measures without moving anything. The const_cast holds only because the other overload, with
// apply false, sets no geometry and writes no member; any new side effect there must stay behind
// apply.
int VornVirtualMemoryGaugeCard::layoutContent(int width) const
{
    return const_cast<VornVirtualMemoryGaugeCard*>(this)->layoutContent(width, false);
}

// Walks down the card with y as the running top edge and returns the full height. Measuring and
// placing share this one pass, so the height promised to the parent layout cannot drift from the
// real positions.
int VornVirtualMemoryGaugeCard::layoutContent(int width, bool apply)
{
    // A card 560 wide leaves 532 inside the padding; the floor of 1 keeps very narrow widths from
    // passing zero or negative sizes to the children.
    const int inner = std::max(1, width - 2 * cardPadding);
    int y = cardPadding;
    // Pairs the width of the buttons on one line with their height when wrapped at the inner
    // width. When header and buttons share a row they fit on one line, so the two figures agree.
    const QSize buttons = m_buttonRow ? QSize(m_buttonRow->singleLineWidth(), m_buttonRow->heightForWidth(inner))
                                      : QSize(0, 0);
    const int flowLine = m_badgeFlow->singleLineWidth();
    // Badges and buttons share a line only if both fit unwrapped with 8 between them. At an inner
    // width of 532 with buttons 260 wide, badges of 250 fit (518), while badges of 280 do not
    // (548).
    const bool row = m_buttonRow ? flowLine + 8 + buttons.width() <= inner : flowLine <= inner;
    if (row) {
        // The badges receive all the width the buttons leave, 264 in the case of 532 and 260.
        const int flowWidth = m_buttonRow ? inner - 8 - buttons.width() : inner;
        const int flowHeight = m_badgeFlow->heightForWidth(flowWidth);
        const int header = std::max(flowHeight, buttons.height());
        if (apply) {
            // The lower of the two blocks is centred against the higher one, and the buttons sit
            // against the right edge.
            m_badgeFlow->setGeometry(cardPadding, y + (header - flowHeight) / 2, flowWidth, flowHeight);
            if (m_buttonRow) {
                m_buttonRow->setGeometry(cardPadding + inner - buttons.width(), y + (header - buttons.height()) / 2,
                                         buttons.width(), buttons.height());
            }
        }
        y += header;
    } else {
        // Stacked, the badges get the full inner width and may wrap, which changes their height.
        const int flowHeight = m_badgeFlow->heightForWidth(inner);
        if (apply) {
            m_badgeFlow->setGeometry(cardPadding, y, inner, flowHeight);
        }
        y += flowHeight;
        // The gap of 8 belongs to the buttons, so a card without them gets no empty strip here.
        if (m_buttonRow) {
            y += 8;
            // The buttons wrap to further lines on a narrow card.
            if (apply) {
                m_buttonRow->setGeometry(cardPadding, y, inner, buttons.height());
            }
            y += buttons.height();
        }
    }
    // Recorded only when placing, so a trial measurement at another width does not disturb the
    // state of the card on screen.
    if (apply) {
        m_headerRow = row;
    }
    // The rest is a plain stack. With a header of 24, gauges of 60 and figures of 110 the total is
    // 14 + 24 + 10 + 60 + 10 + 110 + 14 = 242.
    y += sectionSpacing;
    const int gauges = m_gaugeGrid->heightForWidth(inner);
    if (apply) {
        m_gaugeGrid->setGeometry(cardPadding, y, inner, gauges);
    }
    y += gauges + sectionSpacing;
    const int pills = m_pillGrid->heightForWidth(inner);
    if (apply) {
        m_pillGrid->setGeometry(cardPadding, y, inner, pills);
    }
    return y + pills + cardPadding;
}

int VornVirtualMemoryGaugeCard::heightForWidth(int width) const
{
    return layoutContent(width);
}

// Prefers a width of 560 and gives the height measured for exactly that width.
QSize VornVirtualMemoryGaugeCard::sizeHint() const
{
    return {560, layoutContent(560)};
}

QSize VornVirtualMemoryGaugeCard::minimumSizeHint() const
{
    // The height follows the width (heightForWidth); a narrow card's height must not become every width's minimum.
    return {200, 0};
}

// The card has no QLayout, so this is where its children get their positions. Content that changes
// size without a resize of the card would need its own call to layoutContent.
void VornVirtualMemoryGaugeCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    (void)layoutContent(width(), true);
}

void VornVirtualMemoryGaugeCard::paintEvent(QPaintEvent* /*event*/)
{
    // Paints only the ground and its hairline; the child widgets draw everything else on top.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VornGlassPainting::fillWithHairline(painter, QRectF(rect()), 13, Colors::surface1(), Colors::borderSubtle());
}

// 0 runs the offload and any other value the thaw. The outcome reaches the host through the
// feedback callback, which may be empty; in that case the command still runs and its result is
// dropped.
void VornVirtualMemoryGaugeCard::runHeadless(int which)
{
    const bool offload = which == 0;
    // The report may come after the card is gone: it holds copies, never the card.
    auto feedback = m_onFeedback;
    const VornLanguage language = m_language;
    m_dispatcher->runHeadless(offload ? VornSuiteCommandKind::heapSmartOffload : VornSuiteCommandKind::heapThawAll,
                              m_sourceApp, VornSuiteApp::vornHeap,
                              [feedback, language, offload](const VornSuiteCommandResult& result) {
                                  if (!feedback) {
                                      return;
                                  }
                                  // A failure passes on the summary as it is, even when empty, and
                                  // must be handled before the success texts below.
                                  if (!result.succeeded) {
                                      feedback(result.summary);
                                      return;
                                  }
                                  // The command's own summary comes first; the fixed texts stand
                                  // in only for a success that reported nothing.
                                  if (!result.summary.empty()) {
                                      feedback(result.summary);
                                  } else if (offload) {
                                      feedback(vornText("Completed VornHeap Smart RAM Offload",
                                                        "VornHeap Akıllı RAM Açma tamamlandı", language));
                                  } else {
                                      feedback(vornText("Thawed all frozen apps via VornHeap CLI",
                                                        "VornHeap CLI ile donuk uygulamalar uyandırıldı", language));
                                  }
                              });
}

void VornVirtualMemoryGaugeCard::smartOffload()
{
    runHeadless(0);
}

void VornVirtualMemoryGaugeCard::thaw()
{
    runHeadless(1);
}

// Goes to the app's interface and not through runHeadless, in line with the constructor, which
// offers this button only when the app is installed.
void VornVirtualMemoryGaugeCard::diskLab()
{
    // Nothing is reported, whatever the outcome.
    (void)m_dispatcher->sendToInterface(VornSuiteCommandKind::heapOpenDiskLab, m_sourceApp, VornSuiteApp::vornHeap, true);
}
