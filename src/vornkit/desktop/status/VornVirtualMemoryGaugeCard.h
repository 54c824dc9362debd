#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "vornkit/desktop/status/VornStatusChip.h"
#include "vornkit/desktop/status/VornStatusFlow.h"
#include "vornkit/desktop/status/VornStatusGrid.h"
#include "vornkit/desktop/status/VornVirtualMemoryGauge.h"
#include "vornkit/desktop/status/VornVirtualMemoryStatPill.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornVirtualMemorySummary.h"

class VornSuiteQuickActionDispatcher;

// The card that shows the summary at length: title and badges, up to three commands to the memory app,
// physical and virtual gauges, and the swap, disk-pool, sparse-disk and RAM-disk figures. Names in the
// summary come from the memory app's file and are drawn as plain text.
class VornVirtualMemoryGaugeCard : public QWidget {
public:
    // `cliAvailable` answers whether the memory app's command-line tool is found.
    VornVirtualMemoryGaugeCard(VornVirtualMemorySummary summary, VornLanguage language, QColor accentColor,
                               VornSuiteApp sourceApp, std::function<void(const std::string&)> onFeedback,
                               std::shared_ptr<VornSuiteQuickActionDispatcher> dispatcher,
                               std::function<bool(VornSuiteApp)> cliAvailable, QWidget* parent = nullptr);

    [[nodiscard]] QColor statusColor() const;
    [[nodiscard]] std::vector<VornStatusChip*> badges() const { return m_badges; }
    [[nodiscard]] std::vector<VornStatusChip*> actionButtons() const { return m_buttons; }
    [[nodiscard]] const std::array<VornVirtualMemoryGauge*, 2>& gauges() const { return m_gauges; }
    [[nodiscard]] const std::array<VornVirtualMemoryStatPill*, 4>& pills() const { return m_pills; }
    // True when the badges and buttons share one row at the current width.
    [[nodiscard]] bool headerInOneRow() const { return m_headerRow; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int layoutContent(int width, bool apply);
    [[nodiscard]] int layoutContent(int width) const;
    void smartOffload();
    void thaw();
    void diskLab();
    void runHeadless(int which);

    VornVirtualMemorySummary m_summary;
    VornLanguage m_language;
    VornSuiteApp m_sourceApp;
    std::function<void(const std::string&)> m_onFeedback;
    std::shared_ptr<VornSuiteQuickActionDispatcher> m_dispatcher;
    VornStatusFlow* m_badgeFlow = nullptr;
    VornStatusFlow* m_buttonRow = nullptr;
    std::vector<VornStatusChip*> m_badges;
    std::vector<VornStatusChip*> m_buttons;
    VornStatusGrid* m_gaugeGrid = nullptr;
    VornStatusGrid* m_pillGrid = nullptr;
    std::array<VornVirtualMemoryGauge*, 2> m_gauges {};
    std::array<VornVirtualMemoryStatPill*, 4> m_pills {};
    bool m_headerRow = true;
};
