/*
 * Builds a card that shows a memory summary as badges, two gauges and four figures, with buttons
 * that send commands to another app. The constructor creates the child widgets and their texts
 * once from its own copy of the summary. One layout routine both measures and places them: height
 * queries run it without touching the children, and a resize runs it again to set their geometry.
 * Button clicks go through the shared dispatcher, and the outcome of the headless commands comes
 * back as text through the feedback callback.
 */
#include "vornkit/desktop/status/VornVirtualMemoryGaugeCard.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusGeometry.h"
#include "vornkit/desktop/status/VornStatusParts.h"
#include "vornkit/language/VornText.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteQuickActionDispatcher.h"
#include "vornkit/suite/VornSuiteQuickActions.h"
#include "vornkit/utilities/VornByteFormatter.h"

namespace {

namespace Colors = VornStatusColors;
namespace Geometry = VornStatusGeometry;

std::string bytes(std::int64_t count)
{
    return VornByteFormatter::format(count);
}

// The separator is added only once some text exists, so "a" and "b" give "a, b", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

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

// The active flag changes only the fill and border taken from the glass button; font, padding and
// corner radius are the same for both states.
VornStatusChip::Look glassButtonLook(bool active, std::string symbol)
{
    VornStatusChip::Look look;
    look.font = VornStatusParts::font(10, QFont::Bold);
    look.symbol = std::move(symbol);
    look.symbolSize = 10;
    look.content = Colors::textPrimary();
    // The glass button's own look, with a symbol before the text.
    const auto appearance = VornGlassButton::appearanceFor(active, false);
    look.fill = appearance.fill;
    look.border = appearance.hairline;
    look.horizontalPadding = VornGlassButton::horizontalPadding;
    look.verticalPadding = VornGlassButton::verticalPadding;
    look.cornerRadius = VornGlassButton::cornerRadius;
    return look;
}

constexpr int cardPadding = 14;
constexpr int sectionSpacing = 10;

} // namespace

// The dispatcher must not be null, because it is dereferenced here to ask whether the app is
// installed. The availability callback is used only during construction and is not kept, so the
// set of buttons is fixed from then on.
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
    // Tells a parent layout to ask heightForWidth, which is needed because the header and the
    // grids take a height that depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Refers to the member, since the summary parameter has been moved from by now.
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
    // The title is the first chip of the flow, so it wraps together with the badges. Chips enter
    // the flow in the order in which they are pushed here.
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
    // Below one byte the effective capacity badge is left out, and the virtual gauge further down
    // shows its standby text instead of used and total figures.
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
    // Either test is enough, and an empty callback simply counts as no. If both fail, no button
    // row is created, which is why the layout code checks the pointer before each use.
    if ((cliAvailable && cliAvailable(VornSuiteApp::vornHeap)) || installed) {
        m_buttonRow = new VornStatusFlow(6, 6, this);
        auto* offload = new VornStatusChip(text("Smart Offload", "Akıllı RAM Aç"), glassButtonLook(true, "bolt.fill"), true);
        connect(offload, &QAbstractButton::clicked, this, [this] { smartOffload(); });
        m_buttons.push_back(offload);
        // The thaw button exists only while there is something to thaw; with three frozen apps it
        // reads "Thaw (3)".
        if (s.frozenAppCount >= 1) {
            const std::string n = std::to_string(s.frozenAppCount);
            auto* thawButton = new VornStatusChip(QString::fromStdString(vornText("Thaw (" + n + ")", "Uyandır (" + n + ")", language)),
                                                  glassButtonLook(false, "sun.max.fill"), true);
            connect(thawButton, &QAbstractButton::clicked, this, [this] { thaw(); });
            m_buttons.push_back(thawButton);
        }
        // Opening the lab goes to the app's interface, so an available command line tool alone
        // does not bring up this button.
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
    // The detail stays empty without swap space, so no percentage or encryption state is shown for
    // a total of zero.
    const std::string swapDetail =
        s.swapTotalBytes >= 1 ? std::to_string(Geometry::wholePercent(s.swapUsedPercent())) + "% • " +
                                    (s.swapEncrypted ? "AES-XTS" : "Plain")
                              : "";
    m_pills[0] = new VornVirtualMemoryStatPill(QString::fromStdString(swapLabel), QString::fromStdString(bytes(s.swapUsedBytes) + " / " + bytes(s.swapTotalBytes)),
                                               QString::fromStdString(swapDetail),
                                               s.swapUsedBytes < 1 ? Colors::textSecondary() : Colors::accentCyan());
    // With no active pool the value reads "Off" and the colour is muted, whatever the byte counts
    // say. The APFS disk figure below follows the same pattern with its own count.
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
    // One figure covers two subjects. Without a RAM disk the value is the frozen count, even when
    // that is 0; with one it is the disk size. The detail prefers reclaimed bytes and falls back
    // to the disk names. The warning colour needs only one of the two, so a single frozen app is
    // enough.
    m_pills[3] = new VornVirtualMemoryStatPill(
        text("RAM-Disk / Frozen", "RAM-Disk / Donuk"),
        s.mountedRAMDiskCount < 1 ? QString::fromStdString(vornText(frozen + " frozen", frozen + " donuk", language)) : QString::fromStdString(bytes(s.ramDiskTotalBytes)),
        s.reclaimedFromFrozenBytes >= 1 ? QString::fromStdString("↓ " + bytes(s.reclaimedFromFrozenBytes)) : QString::fromStdString(joined(s.ramDiskNames)),
        s.mountedRAMDiskCount >= 1 || s.frozenAppCount >= 1 ? Colors::warning() : Colors::textMuted());
    for (auto* pill : m_pills) {
        m_pillGrid->addChild(pill);
    }
    // Matches the width in minimumSizeHint; keep the two equal.
    setMinimumWidth(200);
}

QColor VornVirtualMemoryGaugeCard::statusColor() const
{
    // The role is derived from the whole summary, and the same colour marks the title symbol, the
    // state badge and the virtual memory gauge.
    return Colors::role(Geometry::cardStatusRole(m_summary));
}

int VornVirtualMemoryGaugeCard::layoutContent(int width) const
{
    // The cast lets const size queries share the placing code. It relies on the false flag
    // skipping every setGeometry call and the write to m_headerRow, so any new change of state in
    // that routine must also depend on apply.
    return const_cast<VornVirtualMemoryGaugeCard*>(this)->layoutContent(width, false);
}

// Walks down the card with a running y and returns the full height including both paddings.
// Measuring and placing share the same arithmetic, so the height reported for a width is the
// height the children take up at that width.
int VornVirtualMemoryGaugeCard::layoutContent(int width, bool apply)
{
    // Kept at 1 or more, because a width under 29 would otherwise leave nothing or a negative
    // width for the children: 20 - 28 is -8.
    const int inner = std::max(1, width - 2 * cardPadding);
    int y = cardPadding;
    const QSize buttons = m_buttonRow ? QSize(m_buttonRow->singleLineWidth(), m_buttonRow->heightForWidth(inner))
                                      : QSize(0, 0);
    const int flowLine = m_badgeFlow->singleLineWidth();
    // Header and buttons share a line only if both fit unwrapped. With an inner width of 532, a
    // flow of 300 and buttons of 220 need 300 + 8 + 220 = 528 and fit; buttons of 230 need 538 and
    // move below.
    const bool row = m_buttonRow ? flowLine + 8 + buttons.width() <= inner : flowLine <= inner;
    if (row) {
        // The test above guarantees that this remainder is at least the flow's single line width.
        const int flowWidth = m_buttonRow ? inner - 8 - buttons.width() : inner;
        const int flowHeight = m_badgeFlow->heightForWidth(flowWidth);
        // The taller of the two sets the line height and the other is centred in it: a flow 20
        // high beside buttons 28 high starts 4 lower.
        const int header = std::max(flowHeight, buttons.height());
        if (apply) {
            m_badgeFlow->setGeometry(cardPadding, y + (header - flowHeight) / 2, flowWidth, flowHeight);
            if (m_buttonRow) {
                m_buttonRow->setGeometry(cardPadding + inner - buttons.width(), y + (header - buttons.height()) / 2,
                                         buttons.width(), buttons.height());
            }
        }
        y += header;
    } else {
        const int flowHeight = m_badgeFlow->heightForWidth(inner);
        if (apply) {
            m_badgeFlow->setGeometry(cardPadding, y, inner, flowHeight);
        }
        y += flowHeight;
        if (m_buttonRow) {
            y += 8;
            // The buttons wrap to further lines on a narrow card.
            if (apply) {
                m_buttonRow->setGeometry(cardPadding, y, inner, buttons.height());
            }
            y += buttons.height();
        }
    }
    // Recorded only when placing, so a height query for some other width cannot overwrite the
    // arrangement in use.
    if (apply) {
        m_headerRow = row;
    }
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
    // The last grid is followed by the card padding, not by another section gap.
    return y + pills + cardPadding;
}

int VornVirtualMemoryGaugeCard::heightForWidth(int width) const
{
    return layoutContent(width);
}

QSize VornVirtualMemoryGaugeCard::sizeHint() const
{
    // The height is measured for this same width of 560, so the two numbers have to change
    // together.
    return {560, layoutContent(560)};
}

QSize VornVirtualMemoryGaugeCard::minimumSizeHint() const
{
    // The height follows the width (heightForWidth); a narrow card's height must not become every width's minimum.
    return {200, 0};
}

void VornVirtualMemoryGaugeCard::resizeEvent(QResizeEvent* event)
{
    // This is where the children get their geometry; the size queries only measure. Code that
    // changes a child's content later must trigger a new layout pass itself, as no resize may
    // follow.
    QWidget::resizeEvent(event);
    (void)layoutContent(width(), true);
}

void VornVirtualMemoryGaugeCard::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VornGlassPainting::fillWithHairline(painter, QRectF(rect()), 13, Colors::surface1(), Colors::borderSubtle());
}

// Sends one of two commands: 0 means offload, and any other value means thaw.
void VornVirtualMemoryGaugeCard::runHeadless(int which)
{
    const bool offload = which == 0;
    // The report may come after the card is gone: it holds copies, never the card.
    auto feedback = m_onFeedback;
    // Copied to a local because naming the member in the lambda would capture the card itself.
    const VornLanguage language = m_language;
    m_dispatcher->runHeadless(offload ? VornSuiteCommandKind::heapSmartOffload : VornSuiteCommandKind::heapThawAll,
                              m_sourceApp, VornSuiteApp::vornHeap,
                              [feedback, language, offload](const VornSuiteCommandResult& result) {
                                  // The command is sent even without a feedback callback; only the
                                  // report is dropped.
                                  if (!feedback) {
                                      return;
                                  }
                                  // A failure passes on its summary as it is, even if empty, so
                                  // the fixed success sentences below can never appear for a
                                  // command that failed.
                                  if (!result.succeeded) {
                                      feedback(result.summary);
                                      return;
                                  }
                                  // The command's own summary takes precedence; the translated
                                  // sentence stands in only when a success comes back without
                                  // text.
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

void VornVirtualMemoryGaugeCard::diskLab()
{
    // Nothing is reported, whatever the outcome.
    (void)m_dispatcher->sendToInterface(VornSuiteCommandKind::heapOpenDiskLab, m_sourceApp, VornSuiteApp::vornHeap, true);
}
