#pragma once

#include <string>
#include <string_view>

#include <QWidget>

#include "vornkit/credits/ui/VornBudgetEditorUIState.h"
#include "vornkit/language/VornLanguage.h"

class QLabel;
class QLineEdit;
class QPushButton;
class VornAIClickableBox;
class VornAIGlassBox;
class VornMiniSpinner;

// The collapsible editor of the running app's daily and monthly caps. It keeps only the texts being edited and
// its two messages; the caps themselves are read from and written to the source. The host calls `refresh` when
// the store publishes a change.
class VornAppBudgetEditorBlock : public QWidget {
    Q_OBJECT

public:
    VornAppBudgetEditorBlock(VornBudgetEditorSource& source, VornLanguage language, QWidget* parent = nullptr);

    [[nodiscard]] const VornBudgetEditorUIState& uiState() const noexcept { return m_state; }
    [[nodiscard]] std::string t(std::string_view en, std::string_view tr) const;
    void refresh();

    void toggle();
    void saveCaps();
    void clearCaps();

private:
    [[nodiscard]] VornBudgetEditorSource::Completion onUIThread(void (VornBudgetEditorUIState::*finish)(bool,
                                                                                                      VornLanguage));

    VornBudgetEditorSource& m_source;
    VornLanguage m_language;
    VornBudgetEditorUIState m_state;

    VornAIClickableBox* m_header = nullptr;
    QLabel* m_chevron = nullptr;
    QLabel* m_headerAction = nullptr;
    VornAIGlassBox* m_panel = nullptr;
    QLineEdit* m_daily = nullptr;
    QLineEdit* m_monthly = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_save = nullptr;
    VornMiniSpinner* m_spinner = nullptr;
    QPushButton* m_clear = nullptr;
};
