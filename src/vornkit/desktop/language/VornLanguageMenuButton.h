#pragma once

#include <optional>
#include <vector>

#include <QToolButton>

#include "vornkit/desktop/language/VornLanguageBinding.h"
#include "vornkit/desktop/language/VornLanguageChoice.h"

class QAction;
class QMenu;
class VornLanguagePickerState;

// A compact capsule showing a globe and the language's short code ("TR", "PT-PT") that opens a menu of the
// same entries as VornLanguagePicker, with a check mark at the chosen one. Keeps its natural width.
class VornLanguageMenuButton : public QToolButton {
public:
    using OnSelect = VornLanguageChoice::OnSelect;

    static constexpr double fontPointSize = 11;
    static constexpr double horizontalPadding = 8;
    static constexpr double verticalPadding = 4;
    static constexpr double spacing = 4;

    VornLanguageMenuButton(VornLanguage language, OnSelect onSelect, QWidget* parent = nullptr);
    explicit VornLanguageMenuButton(VornLanguageBinding selection, QWidget* parent = nullptr);

    [[nodiscard]] VornLanguage language() const;
    void setLanguage(VornLanguage language);
    // The short code shown beside the globe.
    [[nodiscard]] QString labelText() const;

    [[nodiscard]] VornLanguagePickerState& state() const noexcept { return *m_state; }
    [[nodiscard]] QMenu* languageMenu() const noexcept { return m_menu; }
    [[nodiscard]] QAction* systemAction() const noexcept { return m_systemAction; }
    // One action per language, in the menu's order.
    [[nodiscard]] const std::vector<QAction*>& languageActions() const noexcept { return m_languageActions; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    [[nodiscard]] double globeSize() const;

    VornLanguage m_language;
    std::optional<VornLanguageBinding> m_binding;
    OnSelect m_onSelect;
    VornLanguagePickerState* m_state = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_systemAction = nullptr;
    std::vector<QAction*> m_languageActions;
};
