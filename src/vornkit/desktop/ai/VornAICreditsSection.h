#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "vornkit/language/VornLanguage.h"

class VornAIUnifiedSettingsModel;
class QVBoxLayout;
class VornAppBudgetEditorBlock;
class VornCreditsAuthBlock;
struct VornCreditsCardSnapshot;

// The credits wallet at the top of the AI settings card: health dot, balance, portal buttons and sign-out when
// signed in; the introduction and the browser sign-in otherwise; the account's last error below either.
class VornAICreditsSection : public QWidget {
    Q_OBJECT

public:
    VornAICreditsSection(VornAIUnifiedSettingsModel& model, QColor accentColor, QWidget* parent = nullptr);
    void refresh();

private:
    void addBudgetBlocks(QVBoxLayout& body, const VornCreditsCardSnapshot& snapshot);
    void addAuthBlock(QVBoxLayout& body);

    VornAIUnifiedSettingsModel& m_model;
    QColor m_accent;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
    // Kept across redraws so the caps being typed survive a store update.
    QPointer<VornAppBudgetEditorBlock> m_budgetEditor;
    VornLanguage m_budgetEditorLanguage = VornLanguage::en;
    // Kept likewise, so a pasted connection code and the open disclosures survive.
    QPointer<VornCreditsAuthBlock> m_authBlock;
};
