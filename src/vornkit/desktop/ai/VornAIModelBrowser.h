#pragma once

#include <QColor>
#include <QWidget>

#include <string>
#include <vector>

#include "vornkit/ai/ui/VornAIUnifiedSettingsModel.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The AI settings card's list of every model: the search field, the category chips and the matching rows. A
// chosen row or filter goes to the settings model; `changed` then asks the card to redraw around it.
class VornAIModelBrowser : public QWidget {
    Q_OBJECT

public:
    VornAIModelBrowser(VornAIUnifiedSettingsModel& model, QColor accentColor, QWidget* parent = nullptr);

    // Redraws from the model's search, category and rows; the chips and rows only while the list is shown.
    void refresh(const std::vector<VornUnifiedModelRowItem>& rows);

signals:
    // The search, the category or the chosen model changed in the settings model.
    void changed();

private:
    // Adds the next rows of the list; rows are built as the list scrolls toward them, since the list may hold the
    // whole catalog.
    void buildMoreRows(std::size_t count);
    QWidget* modelRow(const VornUnifiedModelRowItem& row);
    [[nodiscard]] QString t(std::string_view en, std::string_view tr) const;

    VornAIUnifiedSettingsModel& m_model;
    QColor m_accent;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchClear = nullptr;
    QWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    std::vector<VornUnifiedModelRowItem> m_rows; // the filtered rows; the first m_built have widgets
    std::size_t m_built = 0;
    int m_pendingScroll = 0; // a place to go back to once the rebuilt list is long enough
    std::string m_query;
    VornAIModelFilterCategory m_category = VornAIModelFilterCategory::all;
};
