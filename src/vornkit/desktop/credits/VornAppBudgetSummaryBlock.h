#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/ui/VornAppBudgetSummaryText.h"
#include "vornkit/language/VornLanguage.h"

class QVBoxLayout;

// The running app's spending against its daily and monthly caps and the gateway's budget warnings. Read-only:
// the caller hands in the store's values and calls `setContent` again whenever they change.
class VornAppBudgetSummaryBlock : public QWidget {
    Q_OBJECT

public:
    VornAppBudgetSummaryBlock(std::string appName, std::optional<VornAppBudgetStatus> budget,
                              std::vector<VornBudgetWarning> warnings, VornLanguage language,
                              QWidget* parent = nullptr);

    void setContent(std::string appName, std::optional<VornAppBudgetStatus> budget,
                    std::vector<VornBudgetWarning> warnings, VornLanguage language);

    [[nodiscard]] std::string t(std::string_view en, std::string_view tr) const;
    [[nodiscard]] static QColor tintColor(VornBudgetTint tint);

private:
    [[nodiscard]] QWidget* spendRow(const VornAppBudgetSummaryText::SpendRow& row) const;
    void rebuild();

    std::string m_appName;
    std::optional<VornAppBudgetStatus> m_budget;
    std::vector<VornBudgetWarning> m_warnings;
    VornLanguage m_language;
    QVBoxLayout* m_layout = nullptr;
};
