/*
 * Declares the page that generates passwords and passphrases, which owns its generator state by
 * value and its widgets through Qt's parent tree. Outside code can change the state through
 * uiState() and then has to call refresh(), since the state does not tell the page. The accessors
 * hand out the current widgets, which a language change replaces.
 */
#pragma once

#include <vector>

#include <QWidget>

#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "kelo/app/views/tools/PasswordGeneratorUIState.h"

// These types appear below only as pointers or references, so their names are enough. The state is
// a value member and needs its full header.
class KeloStudioContext;
class KeloStudioEditorSheet;
class KeloStudioSettingsAndLinks;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QTextEdit;
class QVBoxLayout;
class StrengthMeterBar;
class VornGlassButton;
class VornPrimaryButton;

// The generator page: a random password or a word passphrase with its strength, copied concealed or handed to
// the editor as a new login, and the values it replaced this visit (in memory only).
class PasswordGeneratorView : public QWidget {
public:
    PasswordGeneratorView(KeloStudioContext& context, KeloStudioEditorSheet& editorSheet,
                          KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] const PasswordGeneratorUIState& uiState() const noexcept { return m_state; }
    // Changes made through this reference do not show until refresh() is called.
    [[nodiscard]] PasswordGeneratorUIState& uiState() noexcept { return m_state; }
    // After a change made to the state from outside the page's own controls.
    void refresh();

    // The pointers from here on stay owned by the page. A language change builds new widgets, so
    // fetch them again instead of keeping them.
    [[nodiscard]] KeloToolsLook::Segmented* modeSwitch() const noexcept { return m_mode; }
    [[nodiscard]] QTextEdit* valueView() const noexcept { return m_value; }
    [[nodiscard]] StrengthMeterBar* strengthMeter() const noexcept { return m_strength; }
    [[nodiscard]] VornGlassButton* regenerateButton() const noexcept { return m_regenerate; }
    [[nodiscard]] VornPrimaryButton* copyButton() const noexcept { return m_copy; }
    [[nodiscard]] VornGlassButton* saveButton() const noexcept { return m_save; }
    [[nodiscard]] QSlider* lengthSlider() const noexcept { return m_length; }
    [[nodiscard]] QSlider* wordCountSlider() const noexcept { return m_wordCount; }
    // A–Z, a–z, 0–9, symbols, exclude ambiguous.
    [[nodiscard]] QCheckBox* passwordToggle(int index) const { return m_passToggles.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] QComboBox* wordListPicker() const noexcept { return m_wordList; }
    [[nodiscard]] QComboBox* separatorPicker() const noexcept { return m_separator; }
    [[nodiscard]] QWidget* historyCard() const noexcept { return m_historyCard; }
    [[nodiscard]] VornGlassButton* clearHistoryButton() const noexcept { return m_clear; }
    // Refers to the live list, which each refresh() empties and fills again.
    [[nodiscard]] const std::vector<VornGlassButton*>& historyCopyButtons() const noexcept { return m_historyCopies; }

private:
    void build();
    [[nodiscard]] QWidget* passwordControls(QWidget* parent);
    [[nodiscard]] QWidget* passphraseControls(QWidget* parent);
    void regenerate();
    void saveAsVaultItem();
    void refreshOptions();
    void rebuildHistory();
    KeloStudioContext& m_context;
    KeloStudioEditorSheet& m_editorSheet;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    // Outlives the widgets, which is why a language change loses neither the value nor the
    // options.
    PasswordGeneratorUIState m_state;

    // Root of everything build() makes, and null until its first run.
    QWidget* m_content = nullptr;
    KeloToolsLook::Segmented* m_mode = nullptr;
    QTextEdit* m_value = nullptr;
    StrengthMeterBar* m_strength = nullptr;
    VornGlassButton* m_regenerate = nullptr;
    VornPrimaryButton* m_copy = nullptr;
    VornGlassButton* m_save = nullptr;
    QWidget* m_passwordPanel = nullptr;
    QWidget* m_passphrasePanel = nullptr;
    QLabel* m_lengthLabel = nullptr;
    QSlider* m_length = nullptr;
    // The order is fixed and shared by the click handlers, refreshOptions() and passwordToggle().
    std::vector<QCheckBox*> m_passToggles;
    QLabel* m_wordCountLabel = nullptr;
    QSlider* m_wordCount = nullptr;
    QComboBox* m_wordList = nullptr;
    QComboBox* m_separator = nullptr;
    QCheckBox* m_capitalize = nullptr;
    QCheckBox* m_appendNumber = nullptr;
    KeloToolsLook::Card* m_historyCard = nullptr;
    QVBoxLayout* m_historyRows = nullptr;
    VornGlassButton* m_clear = nullptr;
    // One button for each history row, in the same order.
    std::vector<VornGlassButton*> m_historyCopies;
};
