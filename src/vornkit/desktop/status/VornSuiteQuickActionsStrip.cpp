/*
 * Builds a row of action chips inside a scroll area without visible bars. The constructor does
 * nearly all the work: it checks whether a group is to be shown, fetches the visible actions, and
 * makes one chip for each, whose click goes to the dispatcher with the feedback callback. After
 * that the size hints and paintEvent only read what was built. If no group is shown, the
 * constructor returns early and the row and scroll pointers stay null.
 */
#include "vornkit/desktop/status/VornSuiteQuickActionsStrip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "vornkit/desktop/status/VornStatusChip.h"
#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusParts.h"
#include "vornkit/language/VornText.h"

namespace {

namespace Colors = VornStatusColors;

// An emphasized action gets white content over a stronger fill and border; the others use their
// tint as content over a fainter one. Compact reduces font, symbol and padding together, so the
// chip keeps its proportions.
VornStatusChip::Look chipLook(const VornSuiteQuickAction& action, bool compact)
{
    const QColor tint = Colors::tint(action.tint);
    VornStatusChip::Look look;
    look.font = VornStatusParts::font(compact ? 10 : 11, QFont::DemiBold);
    look.symbol = std::string(action.symbol);
    look.symbolSize = compact ? 9.5 : 10.5;
    look.spacing = 5;
    look.content = action.emphasized ? QColor(Qt::white) : tint;
    look.fill = Colors::withAlpha(tint, action.emphasized ? 0.3 : 0.14);
    look.border = Colors::withAlpha(tint, action.emphasized ? 0.65 : 0.32);
    look.horizontalPadding = compact ? 8 : 10;
    look.verticalPadding = compact ? 4 : 5;
    return look;
}

} // namespace

VornSuiteQuickActionsStrip::VornSuiteQuickActionsStrip(VornSuiteApp currentApp,
                                                       std::optional<VornVirtualMemorySummary> vmSummary,
                                                       std::optional<VornReapLiveStatus> killStatus,
                                                       VornLanguage language, bool compact,
                                                       std::function<void(const std::string&)> onFeedback,
                                                       std::shared_ptr<VornSuiteQuickActionDispatcher> dispatcher,
                                                       VornSuiteQuickActions::Availability available, QWidget* parent)
    : QWidget(parent), m_currentApp(currentApp), m_language(language), m_compact(compact),
      m_onFeedback(std::move(onFeedback)), m_dispatcher(std::move(dispatcher))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Returning here leaves m_actions empty and m_row null, the state the size hints and
    // paintEvent test for.
    if (!VornSuiteQuickActions::isAnyGroupShown(currentApp, available)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedSize(0, 0);
        // Hidden, a layout gives it no room and no spacing either.
        hide();
        return;
    }
    // A missing summary is passed on as no value, not as 0, so the action list can tell "unknown"
    // from "none". The same holds for the problematic count below.
    const std::optional<std::int64_t> frozen =
        vmSummary ? std::optional<std::int64_t>(vmSummary->frozenAppCount) : std::nullopt;
    const std::optional<std::int64_t> problematic =
        killStatus ? std::optional<std::int64_t>(killStatus->problematicCount) : std::nullopt;
    m_actions = VornSuiteQuickActions::visibleActions(currentApp, frozen, problematic, compact, language, available);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row widen with the strip; when the strip is narrower than the chips, the row keeps
    // its minimum width and scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new QWidget;
    m_row->setAttribute(Qt::WA_TranslucentBackground);
    m_row->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(m_row);
    row->setSpacing(compact ? 6 : 8);
    if (compact) {
        row->setContentsMargins(2, 0, 2, 0);
    } else {
        row->setContentsMargins(14, 7, 14, 7);
        VornStatusChip::Look title;
        title.font = VornStatusParts::font(10.5, QFont::Bold);
        title.symbol = "square.grid.2x2.fill";
        title.symbolSize = 10;
        title.content = Colors::textMuted();
        title.horizontalPadding = 0;
        title.verticalPadding = 0;
        auto* header = new VornStatusChip(QString::fromStdString(vornText("Suite Actions", "Suite Hızlı İşlemler", language)),
                                          title, false);
        header->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_header = header;
        row->addWidget(header);
        row->addSpacing(2);
    }
    for (const auto& action : m_actions) {
        auto* chip = new VornStatusChip(QString::fromStdString(action.title), chipLook(action, compact), true);
        chip->setToolTip(QString::fromStdString(action.tooltip));
        chip->setAccessibleDescription(QString::fromStdString(action.tooltip));
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The action is captured by value, so the click does not depend on the list. The
        // dispatcher is called without a null check and must be set whenever chips are built.
        connect(chip, &QAbstractButton::clicked, this, [this, action] {
            m_dispatcher->trigger(action, m_currentApp, m_language, m_onFeedback);
        });
        m_chips.push_back(chip);
        row->addWidget(chip);
    }
    // Takes up the spare width, so the chips stay together on the left.
    row->addStretch(1);
    // The row's layout must be in place before setWidget. This call also turns on the row's
    // background fill, which is why it is switched off again afterwards.
    m_scroll->setWidget(m_row);
    // The scroll area fills what it holds with the window colour; the strip's own ground must show through.
    m_row->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Read only after the header and chips were added, because the row's height comes from them.
    m_scroll->setFixedHeight(m_row->sizeHint().height());
    outer->addWidget(m_scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize VornSuiteQuickActionsStrip::sizeHint() const
{
    // Covers both the early return and a row that was built for an empty action list.
    if (isEmpty() || !m_row) {
        return {0, 0};
    }
    return m_row->sizeHint();
}

QSize VornSuiteQuickActionsStrip::minimumSizeHint() const
{
    if (isEmpty() || !m_row) {
        return {0, 0};
    }
    // The small width lets a host shrink the strip far below its chips, which then scroll; the
    // height is never given up.
    return {40, m_row->sizeHint().height()};
}

void VornSuiteQuickActionsStrip::paintEvent(QPaintEvent* /*event*/)
{
    // The compact row has no ground of its own and lets the host show through.
    if (isEmpty() || m_compact) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Colors::surface1());
}
