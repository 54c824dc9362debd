/*
 * Tests the password generator first as bare state over the system's random source, then as the
 * real page over a view model with an open vault. The page tests click buttons and set sliders,
 * then compare the widgets, the clipboard and the toast with the state object the view exposes
 * through uiState(). Drawn values are random, so they are checked by length, character set and
 * equality between places. A last test checks which screen slots the tool registration fills.
 */
#include "KeloToolsViewFixture.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTextEdit>

#include "SystemSources.h"
#include "kelo/app/views/kit/StrengthMeterBar.h"
#include "kelo/app/views/tools/KeloToolScreens.h"
#include "kelo/app/views/tools/PasswordGeneratorUIState.h"
#include "kelo/app/views/tools/PasswordGeneratorView.h"
#include "kelo/core/crypto/PasswordGenerator.h"
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"

namespace {

using Mode = PasswordGeneratorUIState::Mode;

TEST(PasswordGeneratorHistory, KeepsTwelveReplacedValuesNewestFirstWithoutNeighbouringRepeats)
{
    // The constructor already draws a value, so there is one to show, and to replace, before any
    // call.
    PasswordGeneratorUIState state(systemRandom());
    const std::string first = state.generated();
    EXPECT_EQ(first.size(), 20U);
    EXPECT_EQ(first.find_first_of("0O1lI"), std::string::npos);
    EXPECT_TRUE(state.history().empty());

    state.regenerate();
    ASSERT_EQ(state.history().size(), 1U);
    EXPECT_EQ(state.history().front(), first);

    // One value is stored already, so twelve more make thirteen, one past the limit of twelve, and
    // the oldest, first, drops out.
    for (int i = 0; i < 12; ++i) {
        state.regenerate();
    }
    EXPECT_EQ(state.history().size(), PasswordGeneratorUIState::maxHistory);
    EXPECT_EQ(std::find(state.history().begin(), state.history().end(), first), state.history().end());

    // After the clear, "same" is replaced twice, by itself and by "other", yet it may stand in the
    // history once.
    state.replaceGenerated("same");
    state.clearHistory();
    state.replaceGenerated("same");
    state.replaceGenerated("other");
    EXPECT_EQ(state.history(), (std::vector<std::string>{"same"}));
    // A repeat is dropped only beside its equal: with "other" between them, "same" may appear
    // twice.
    state.replaceGenerated("same");
    state.replaceGenerated("x");
    EXPECT_EQ(state.history(), (std::vector<std::string>{"same", "other", "same"}));
}

TEST(PasswordGeneratorHistory, AllClassesOffDrawsLowercaseAndDigitsAndAModeSwitchKeepsBothOptionRecords)
{
    PasswordGeneratorUIState state(systemRandom());
    PasswordGeneratorOptions none = state.passOptions();
    // With no class chosen the state falls back to lowercase letters and digits. The digits start
    // at 2 because the look-alike 0 and 1 stay out.
    none.includeUppercase = none.includeLowercase = none.includeDigits = none.includeSymbols = false;
    state.setPassOptions(none);
    EXPECT_TRUE(std::all_of(state.generated().begin(), state.generated().end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '2' && c <= '9'); }))
        << state.generated();
    const std::string password = state.generated();
    // A mode switch draws at once, so the password moves into the history. Four hyphens mean five
    // words.
    state.setMode(Mode::passphrase);
    EXPECT_EQ(state.history().front(), password);
    EXPECT_EQ(std::count(state.generated().begin(), state.generated().end(), '-'), 4);
    state.setMode(Mode::password);
    EXPECT_FALSE(state.passOptions().includeUppercase);
}

class PasswordGeneratorViewTest : public KeloToolsViewTest {};

TEST_F(PasswordGeneratorViewTest, RegeneratingFillsTheHistoryAndCopiesGoConcealed)
{
    KeloStudioViewModel& vm = openVault();
    PasswordGeneratorView view(vm.context(), vm.editorSheet(), vm.settingsAndLinks());
    view.show();
    VornQtTestSupport::settle();
    EXPECT_FALSE(view.historyCard()->isVisibleTo(&view));
    const std::string first = view.uiState().generated();
    EXPECT_EQ(view.valueView()->toPlainText().toStdString(), first);
    shotAt(view, "generator-first", 860, 560);

    // One click replaces one value: the card appears with one row, and the meter must describe the
    // new value.
    click(view.regenerateButton());
    EXPECT_TRUE(view.historyCard()->isVisibleTo(&view));
    ASSERT_EQ(view.historyCopyButtons().size(), 1U);
    EXPECT_EQ(view.uiState().history().front(), first);
    EXPECT_EQ(view.strengthMeter()->result(), PasswordStrengthAnalyzer::analyze(view.uiState().generated()));

    // Every value the slider sets makes a new value.
    view.lengthSlider()->setValue(32);
    // One value from the click and two from the slider give three. QSlider signals only changes,
    // so both lengths must differ from the one before.
    view.lengthSlider()->setValue(40);
    EXPECT_EQ(view.uiState().generated().size(), 40U);
    EXPECT_EQ(view.uiState().history().size(), 3U);

    click(view.copyButton());
    EXPECT_EQ(clipboard->text(), view.uiState().generated());
    EXPECT_EQ(vm.context().toastMessage(), "Copied Generated Secret (concealed · auto-clears in 30s)");
    EXPECT_GT(clipboard->types().size(), 1U);

    // In Turkish the two buttons use different labels: a history row keeps "Generated Secret",
    // while the main button's label is translated.
    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    click(view.historyCopyButtons().front());
    EXPECT_EQ(clipboard->text(), view.uiState().history().front());
    EXPECT_EQ(vm.context().toastMessage(), "Generated Secret kopyalandı (gizli · 30sn sonra silinir)");
    click(view.copyButton());
    EXPECT_EQ(vm.context().toastMessage(), "Üretilen Parola kopyalandı (gizli · 30sn sonra silinir)");
    shotAt(view, "generator-history-tr", 860, 900);
    shotAt(view, "generator-narrow-tr", 520, 1000);
    vm.settingsAndLinks().setLanguage(VornLanguage::en);

    click(view.clearHistoryButton());
    EXPECT_FALSE(view.historyCard()->isVisibleTo(&view));
    EXPECT_FALSE(view.uiState().generated().empty());
}

TEST_F(PasswordGeneratorViewTest, PassphraseModeAndSaveHandTheValueToTheEditor)
{
    KeloStudioViewModel& vm = openVault();
    PasswordGeneratorView view(vm.context(), vm.editorSheet(), vm.settingsAndLinks());
    view.show();
    // Password mode is already selected, so this click must not draw a new value.
    click(view.modeSwitch()->segment(0));
    EXPECT_TRUE(view.uiState().history().empty());
    click(view.modeSwitch()->segment(1));
    EXPECT_EQ(view.uiState().mode(), Mode::passphrase);
    EXPECT_EQ(view.uiState().history().size(), 1U);
    EXPECT_FALSE(view.lengthSlider()->isVisibleTo(&view));
    EXPECT_TRUE(view.wordCountSlider()->isVisibleTo(&view));
    // QComboBox sends activated for a user's choice, not for setCurrentIndex, so the test emits
    // it. Index 3 is the space.
    emit view.separatorPicker()->activated(3);
    EXPECT_EQ(view.uiState().phraseOptions().separator, " ");
    EXPECT_EQ(std::count(view.uiState().generated().begin(), view.uiState().generated().end(), ' '), 4);
    shotAt(view, "generator-passphrase", 860, 700);

    // Saving opens the editor with a draft; the document keeps its item count.
    const std::size_t before = vm.items().document().items.size();
    click(view.saveButton());
    EXPECT_TRUE(vm.editorSheet().showItemEditorSheet());
    EXPECT_EQ(vm.editorSheet().draftNewItemKind(), VaultItemKind::login);
    ASSERT_TRUE(vm.editorSheet().editingItem());
    EXPECT_EQ(vm.editorSheet().editingItem()->title, "New Generated Secret");
    EXPECT_EQ(vm.editorSheet().editingItem()->password, view.uiState().generated());
    EXPECT_EQ(vm.editorSheet().editingItem()->environment, SecretEnvironment::personal);
    EXPECT_EQ(vm.items().document().items.size(), before);
}

} // namespace

namespace {

TEST(KeloToolScreensTable, FillsTheToolPagesAndTheImportSheetOnly)
{
    KeloStudioScreens screens;
    addKeloToolScreens(screens);
    // The && chain fails if one tool slot is empty, the || chain if one item slot is filled.
    EXPECT_TRUE(screens.settings && screens.generator && screens.didezoriro && screens.sshAndEnv &&
                screens.importExport);
    EXPECT_FALSE(screens.itemList || screens.itemDetail || screens.itemEditor);
}

} // namespace
