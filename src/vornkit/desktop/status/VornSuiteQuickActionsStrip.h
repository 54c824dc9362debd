#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornReapLiveStatus.h"
#include "vornkit/suite/VornSuiteQuickActions.h"
#include "vornkit/suite/VornSuiteQuickActionDispatcher.h"
#include "vornkit/suite/VornVirtualMemorySummary.h"

class QScrollArea;
class VornStatusChip;

// A row of capsule chips offering the quick actions to the siblings that are available and are not the host:
// a full bar with a header, or a compact row. It keeps no state: the host builds it again with fresh records.
// With no sibling to offer it takes no room at all.
class VornSuiteQuickActionsStrip : public QWidget {
public:
    VornSuiteQuickActionsStrip(VornSuiteApp currentApp, std::optional<VornVirtualMemorySummary> vmSummary,
                               std::optional<VornReapLiveStatus> killStatus, VornLanguage language, bool compact,
                               std::function<void(const std::string&)> onFeedback,
                               std::shared_ptr<VornSuiteQuickActionDispatcher> dispatcher,
                               VornSuiteQuickActions::Availability available, QWidget* parent = nullptr);

    [[nodiscard]] bool isEmpty() const { return m_actions.empty(); }
    [[nodiscard]] const std::vector<VornSuiteQuickAction>& actions() const { return m_actions; }
    [[nodiscard]] const std::vector<VornStatusChip*>& chips() const { return m_chips; }
    [[nodiscard]] QWidget* header() const { return m_header; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VornSuiteApp m_currentApp;
    VornLanguage m_language;
    bool m_compact;
    std::function<void(const std::string&)> m_onFeedback;
    std::shared_ptr<VornSuiteQuickActionDispatcher> m_dispatcher;
    std::vector<VornSuiteQuickAction> m_actions;
    std::vector<VornStatusChip*> m_chips;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
};
