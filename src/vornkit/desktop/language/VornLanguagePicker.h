#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "vornkit/desktop/language/VornLanguageBinding.h"
#include "vornkit/desktop/language/VornLanguageChoice.h"
#include "vornkit/localization/VornLanguageSelection.h"

class QComboBox;
class QLabel;
class VornLanguagePickerState;

// A drop-down for forms and settings pages: first "System Language (…)", a divider, then every interface
// language by English name. Choosing changes the program's language and then reports the choice to the owner,
// who is expected to hand the control the new language with setLanguage (the binding form reads it itself).
// Without a title the label reads "Language" / "Dil" in the control's language; with the title hidden the
// control is 190 to 260 points wide.
class VornLanguagePicker : public QWidget {
public:
    using OnSelect = VornLanguageChoice::OnSelect;

    static constexpr int minimumUntitledWidth = 190;
    static constexpr int maximumUntitledWidth = 260;

    VornLanguagePicker(std::optional<QString> title, VornLanguage language, bool showTitle, OnSelect onSelect,
                       QWidget* parent = nullptr);
    VornLanguagePicker(std::optional<QString> title, VornLanguageBinding selection, bool showTitle,
                       QWidget* parent = nullptr);

    [[nodiscard]] VornLanguage language() const;
    void setLanguage(VornLanguage language);
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool showsTitle() const noexcept { return m_showTitle; }

    // `system` while following the system, else the owner's language.
    [[nodiscard]] VornLanguageSelection selection() const;
    // What choosing an entry does.
    void setSelection(const VornLanguageSelection& selection);

    [[nodiscard]] VornLanguagePickerState& state() const noexcept { return *m_state; }
    [[nodiscard]] QComboBox* comboBox() const noexcept { return m_combo; }
    [[nodiscard]] QLabel* titleLabel() const noexcept { return m_titleLabel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void choose(int index);

    std::optional<QString> m_title;
    VornLanguage m_language;
    std::optional<VornLanguageBinding> m_binding;
    bool m_showTitle;
    OnSelect m_onSelect;
    VornLanguagePickerState* m_state = nullptr;
    QLabel* m_titleLabel = nullptr;
    QComboBox* m_combo = nullptr;
};
