/*
 * Runs the language picker and the language menu button as real widgets on Qt's offscreen platform
 * and checks them against the stored preference. The fixture gives each test a home of its own,
 * makes German the system language through the environment, and collects language change
 * notifications. A test then builds a control, acts as the user by emitting a signal or triggering
 * an action, and compares three results: the stored string, what the owner's callback received,
 * and what the widget shows. The environment and the stored value have to be in place before a
 * control is built, because most checks read it straight after construction.
 */
#include <any>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/language/VornLanguageLayout.h"
#include "vornkit/desktop/language/VornLanguageMenuButton.h"
#include "vornkit/desktop/language/VornLanguagePicker.h"
#include "vornkit/desktop/language/VornLanguagePickerState.h"
#include "vornkit/notifications/VornNotificationCenter.h"

namespace {

// The argument variables are static because QApplication keeps references to them for as long as
// it lives. Only the first call constructs the application; later calls return the same object.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_language";
    static char* argv[] = {name, nullptr};
    // Must come before the constructor, which chooses the platform plugin; without it the tests
    // would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// Passes the length along because a string_view need not end in a null character.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Each test in its own home (so its own stored preference), with German as the system's language.
class VornLanguageControlsTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        application();
        // Saves each variable before clearing it, with nullopt for one that was not set, so
        // TearDown can tell "unset" from "set but empty". The value is copied into a string first,
        // as the pointer from getenv may not survive the unsetenv.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            m_savedLocale.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("LANGUAGE", "de_DE:en", 1);
        // The callback captures the fixture, so the token has to be kept and the observer removed
        // before the fixture goes away. The any_cast throws if a notification carries anything
        // other than a VornLanguage.
        m_observer = VornNotificationCenter::defaultCenter().addObserver(
            std::string(vornLanguageDidChange),
            [this](const VornNotification& n) { announced.push_back(std::any_cast<VornLanguage>(n.object)); });
    }

    void TearDown() override
    {
        // Goes first, so that nothing done later in the teardown can reach the callback.
        VornNotificationCenter::defaultCenter().removeObserver(m_observer);
        for (const auto& [name, value] : m_savedLocale) {
            // Puts back the old value, or removes the variable if it had none. This also undoes
            // the German setting from SetUp.
            value ? (void)::setenv(name.c_str(), value->c_str(), 1) : (void)::unsetenv(name.c_str());
        }
        VornTempHomeTest::TearDown();
    }

    static std::optional<std::string> stored()
    {
        return VornUserDefaults::standard().string(VornLanguages::defaultsKey);
    }
    // Writes the raw text without going through a control, which lets a test plant odd spellings
    // such as " SyStEm \n".
    static void store(const std::string& value)
    {
        VornUserDefaults::standard().setString(VornLanguages::defaultsKey, value);
    }
    // Finds the row by its item data, the language's raw value, and not by its text, so it works
    // whatever language the rows are written in. The result is -1 if no row carries that value.
    static int rowOf(const VornLanguagePicker& picker, VornLanguage language)
    {
        return picker.comboBox()->findData(qs(rawValue(language)));
    }
    // Relies on the actions having the same order as sortedCases(): the position of the language
    // there is the index of its action. A language that is not found gives the index one past the
    // end, where at() throws if there is no such action.
    static QAction* actionOf(const VornLanguageMenuButton& button, VornLanguage language)
    {
        const auto& sorted = VornLanguages::sortedCases();
        const auto index = static_cast<std::size_t>(std::find(sorted.begin(), sorted.end(), language) - sorted.begin());
        return button.languageActions().at(index);
    }
    // Looks at the language actions alone, so an empty result is what a button on the system entry
    // should give.
    static std::vector<VornLanguage> checkedLanguages(const VornLanguageMenuButton& button)
    {
        std::vector<VornLanguage> checked;
        for (std::size_t i = 0; i < button.languageActions().size(); ++i) {
            if (button.languageActions()[i]->isChecked()) {
                checked.push_back(VornLanguages::sortedCases()[i]);
            }
        }
        return checked;
    }

    // Languages in the order they were announced. Tests compare the whole vector, so a second
    // announcement of the same language fails too.
    std::vector<VornLanguage> announced;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedLocale;
    VornNotificationCenter::Token m_observer;
};

TEST_F(VornLanguageControlsTest, BothControlsOfferTheSystemEntryADividerAndEveryLanguageByEnglishName)
{
    const VornLanguagePicker picker(std::nullopt, VornLanguage::en, true, {});
    const VornLanguageMenuButton button(VornLanguage::en, {});
    const QComboBox& combo = *picker.comboBox();

    // One system entry, one divider and 37 languages make 39 rows. The language at sorted index i
    // is therefore in row i + 2, and the last one, index 36, in row 38.
    ASSERT_EQ(combo.count(), 39);
    EXPECT_EQ(combo.itemText(0), "System Language (Deutsch)");
    // QComboBox has no query for separators; it marks such a row with this text in the accessible
    // description role.
    EXPECT_EQ(combo.itemData(1, Qt::AccessibleDescriptionRole).toString(), "separator");
    EXPECT_EQ(button.systemAction()->text(), "System Language (Deutsch)");
    ASSERT_GE(button.languageMenu()->actions().size(), 2);
    EXPECT_TRUE(button.languageMenu()->actions()[1]->isSeparator());
    ASSERT_EQ(button.languageActions().size(), 37u);

    const auto& sorted = VornLanguages::sortedCases();
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        SCOPED_TRACE(rawValue(sorted[i]));
        EXPECT_EQ(combo.itemText(static_cast<int>(i) + 2), qs(displayName(sorted[i])));
        EXPECT_EQ(button.languageActions()[i]->text(), qs(displayName(sorted[i])));
    }
    EXPECT_EQ(combo.itemText(2), "العربية (Arabic)");
    EXPECT_EQ(combo.itemText(3), "Azərbaycanca (Azerbaijani)");
    EXPECT_EQ(combo.itemText(6), "简体中文 (Chinese (Simplified))");
    // English has the same name in both forms, so it is written once and not followed by a name in
    // brackets.
    EXPECT_EQ(combo.itemText(rowOf(picker, VornLanguage::en)), "English");
    EXPECT_EQ(combo.itemText(38), "Tiếng Việt (Vietnamese)");
}

TEST_F(VornLanguageControlsTest, TextsAreInTheControlsOwnLanguage)
{
    // The words follow the control's language, but the system language keeps its own name:
    // "Deutsch" stays as it is inside the Turkish text.
    const VornLanguagePicker turkish(std::nullopt, VornLanguage::tr, true, {});
    EXPECT_EQ(turkish.comboBox()->itemText(0), "Sistem Dili (Deutsch)");
    EXPECT_EQ(turkish.titleLabel()->text(), "Dil");
    EXPECT_EQ(VornLanguagePicker(std::nullopt, VornLanguage::en, true, {}).titleLabel()->text(), "Language");
    // A title given by the caller is shown as it is, even in a Turkish picker; only nullopt
    // selects the built-in word.
    EXPECT_EQ(VornLanguagePicker(QString("Interface"), VornLanguage::tr, true, {}).titleLabel()->text(), "Interface");

    const VornLanguageMenuButton button(VornLanguage::tr, {});
    EXPECT_EQ(button.toolTip(), "Dil");
    EXPECT_EQ(button.systemAction()->text(), "Sistem Dili (Deutsch)");
}

TEST_F(VornLanguageControlsTest, WithoutAMatchingSystemLanguageTheSystemEntryNamesEnglish)
{
    ::setenv("LANGUAGE", "sr_RS:xx", 1);
    // Neither sr_RS nor xx leads to an offered language, and the fixture has cleared the other
    // locale variables, so English is what remains.
    const VornLanguagePicker picker(std::nullopt, VornLanguage::en, false, {});
    EXPECT_EQ(picker.comboBox()->itemText(0), "System Language (English)");
}

TEST_F(VornLanguageControlsTest, ANewControlStartsOnTheSystemEntryWhileTheSystemIsFollowed)
{
    struct Case {
        std::optional<std::string> stored;
        bool following;
    };
    // The case with nothing stored has to come first, since the loop only ever overwrites the
    // value. The word "system" counts in any letter case and with blanks around it, and an empty
    // string means the same.
    for (const Case& c : {Case{std::nullopt, true}, Case{"system", true}, Case{" SyStEm \n", true}, Case{"", true},
                          Case{"tr", false}}) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        if (c.stored) {
            store(*c.stored);
        }
        // Both controls get Turkish in every case, so only the stored value can make the
        // difference between row 0 and the Turkish row.
        const VornLanguagePicker picker(std::nullopt, VornLanguage::tr, false, {});
        const VornLanguageMenuButton button(VornLanguage::tr, {});
        EXPECT_EQ(picker.state().isFollowingSystem(), c.following);
        EXPECT_EQ(picker.comboBox()->currentIndex(), c.following ? 0 : rowOf(picker, VornLanguage::tr));
        EXPECT_EQ(picker.selection().isSystem(), c.following);
        EXPECT_EQ(button.systemAction()->isChecked(), c.following);
        EXPECT_EQ(checkedLanguages(button),
                  c.following ? std::vector<VornLanguage>{} : std::vector<VornLanguage>{VornLanguage::tr});
    }
}

TEST_F(VornLanguageControlsTest, ChoosingALanguageInThePickerStoresItAndReportsItOnce)
{
    std::vector<VornLanguage> selected;
    VornLanguagePicker picker(std::nullopt, VornLanguage::en, false, [&](VornLanguage l) { selected.push_back(l); });
    ASSERT_TRUE(picker.state().isFollowingSystem());

    // QComboBox emits this signal for a choice by the user, not for a change made by the program.
    // Emitting it by hand does not move the current row.
    emit picker.comboBox()->activated(rowOf(picker, VornLanguage::tr));

    EXPECT_EQ(stored(), std::optional<std::string>("tr"));
    EXPECT_FALSE(picker.state().isFollowingSystem());
    EXPECT_EQ(selected, std::vector<VornLanguage>{VornLanguage::tr});
    EXPECT_EQ(announced, std::vector<VornLanguage>{VornLanguage::tr});
    // Plays the owner, who hands the new language back to the picker; after that the row and the
    // texts are checked in Turkish.
    picker.setLanguage(VornLanguage::tr);
    EXPECT_EQ(picker.comboBox()->currentIndex(), rowOf(picker, VornLanguage::tr));
    EXPECT_EQ(picker.comboBox()->itemText(0), "Sistem Dili (Deutsch)");
}

TEST_F(VornLanguageControlsTest, ChoosingALanguageInTheMenuMovesTheCheckMark)
{
    VornLanguage owned = VornLanguage::en;
    std::vector<VornLanguage> selected;
    // The binding reads and writes the variable owned. The setter changes it, so the button finds
    // Turkish when it reads the language again, and no setLanguage call is needed here.
    VornLanguageMenuButton button(VornLanguageBinding{[&] { return owned; }, [&](VornLanguage l) {
                                                          owned = l;
                                                          selected.push_back(l);
                                                      }});
    ASSERT_TRUE(button.systemAction()->isChecked());

    actionOf(button, VornLanguage::tr)->trigger();

    EXPECT_EQ(stored(), std::optional<std::string>("tr"));
    EXPECT_EQ(selected, std::vector<VornLanguage>{VornLanguage::tr});
    EXPECT_FALSE(button.systemAction()->isChecked());
    EXPECT_EQ(checkedLanguages(button), std::vector<VornLanguage>{VornLanguage::tr});
    EXPECT_EQ(button.labelText(), "TR");
    EXPECT_EQ(button.toolTip(), "Dil");
}

TEST_F(VornLanguageControlsTest, ChoosingTheSystemEntryKeepsSystemStoredWhileTheOwnerAppliesTheLanguage)
{
    store("fr");
    std::vector<VornLanguage> selected;
    // An owner that applies the language through setCurrent ends the following of the system. The
    // control therefore has to leave "system" stored after this callback has run, although the
    // callback is given the resolved language, German.
    const auto ownerApplies = [&](VornLanguage l) {
        VornLanguages::setCurrent(l);
        selected.push_back(l);
    };
    VornLanguagePicker picker(std::nullopt, VornLanguage::fr, false, ownerApplies);
    ASSERT_FALSE(picker.state().isFollowingSystem());

    emit picker.comboBox()->activated(0);
    EXPECT_EQ(stored(), std::optional<std::string>("system"));
    EXPECT_EQ(selected, std::vector<VornLanguage>{VornLanguage::de});
    EXPECT_TRUE(picker.state().isFollowingSystem());
    EXPECT_EQ(picker.comboBox()->currentIndex(), 0);

    // The first half left "system" stored. Going back to French makes the button start away from
    // the system entry, so that the trigger has something to change.
    store("fr");
    selected.clear();
    VornLanguageMenuButton button(VornLanguage::fr, ownerApplies);
    button.systemAction()->trigger();
    EXPECT_EQ(stored(), std::optional<std::string>("system"));
    EXPECT_EQ(selected, std::vector<VornLanguage>{VornLanguage::de});
    EXPECT_TRUE(button.systemAction()->isChecked());
    EXPECT_TRUE(checkedLanguages(button).empty());
}

TEST_F(VornLanguageControlsTest, AnUntitledPickerHidesItsLabelAndStaysBetween190And260Wide)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* untitled = new VornLanguagePicker(std::nullopt, VornLanguage::en, false, {});
    layout->addWidget(untitled);
    window.resize(900, 80);
    window.show();
    EXPECT_FALSE(untitled->titleLabel()->isVisible());
    EXPECT_GE(untitled->width(), 190);
    EXPECT_LE(untitled->width(), 260);
    // Narrower than the lower limit of 190, while the 900 before was far above the upper limit of
    // 260. The layout reacts through events, which have to be processed before the width is read.
    window.resize(100, 80);
    QApplication::processEvents();
    EXPECT_GE(untitled->width(), 190);

    VornLanguagePicker titled(std::nullopt, VornLanguage::tr, true, {});
    titled.show();
    EXPECT_TRUE(titled.titleLabel()->isVisible());
    EXPECT_EQ(titled.titleLabel()->text(), "Dil");
}

TEST_F(VornLanguageControlsTest, TheMenuButtonShowsShortCodesAndKeepsItsNaturalWidth)
{
    struct Case {
        VornLanguage language;
        const char* code;
    };
    // One variant of Portuguese and one of Chinese get the bare code; the other needs a region to
    // stay distinct, as in "PT" and "PT-PT".
    for (const Case c : {Case{VornLanguage::ptBR, "PT"}, Case{VornLanguage::ptPT, "PT-PT"},
                         Case{VornLanguage::zhHans, "ZH"}, Case{VornLanguage::zhHant, "ZH-TW"},
                         Case{VornLanguage::nb, "NB"}, Case{VornLanguage::de, "DE"}}) {
        EXPECT_EQ(VornLanguageMenuButton(c.language, {}).labelText(), c.code);
    }

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new VornLanguageMenuButton(VornLanguage::ptPT, {});
    layout->addWidget(button);
    window.resize(600, 60);
    window.show();
    EXPECT_EQ(button->width(), button->sizeHint().width());
    EXPECT_EQ(button->menu(), button->languageMenu());
}

TEST_F(VornLanguageControlsTest, AControlReadsTheStoredChoiceAgainWhenItAppears)
{
    VornLanguageMenuButton button(VornLanguage::en, {});
    VornLanguagePicker picker(std::nullopt, VornLanguage::en, false, {});
    ASSERT_TRUE(button.systemAction()->isChecked());

    VornLanguages::setCurrent(VornLanguage::fr);
    // The change made outside the control is not noticed yet: the state is still the one read at
    // construction, and showing the widget is what refreshes it.
    EXPECT_TRUE(button.state().isFollowingSystem());
    button.show();
    picker.show();
    EXPECT_FALSE(button.state().isFollowingSystem());
    EXPECT_FALSE(button.systemAction()->isChecked());
    EXPECT_FALSE(picker.state().isFollowingSystem());
}

TEST_F(VornLanguageControlsTest, ArabicPersianAndHebrewLayContentOutRightToLeft)
{
    for (const VornLanguage language : VornLanguages::allCases()) {
        const bool rtl = language == VornLanguage::ar || language == VornLanguage::fa || language == VornLanguage::he;
        EXPECT_EQ(vornLayoutDirection(language), rtl ? Qt::RightToLeft : Qt::LeftToRight) << rawValue(language);
    }

    QWidget container;
    auto* layout = new QHBoxLayout(&container);
    auto* picker = new VornLanguagePicker(std::nullopt, VornLanguage::ar, true, {});
    layout->addWidget(picker);
    // Direction and locale are set on the container alone and reach the picker by Qt's inheritance
    // from parent to child. Using two different languages shows that the locale does not decide
    // the direction.
    vornContentLayoutDirection(container, VornLanguage::ar);
    vornLocaleEnvironment(container, VornLanguage::ptBR);
    container.resize(500, 60);
    container.show();

    EXPECT_EQ(picker->layoutDirection(), Qt::RightToLeft);
    // The label comes first in the row, which is the right end when laid out right to left, so its
    // left edge is the larger one.
    EXPECT_GT(picker->titleLabel()->geometry().left(), picker->comboBox()->geometry().left());
    EXPECT_EQ(picker->locale().name(), "pt_BR");

    vornContentLayoutDirection(container, VornLanguage::de);
    QApplication::processEvents();
    EXPECT_EQ(picker->layoutDirection(), Qt::LeftToRight);
    EXPECT_LT(picker->titleLabel()->geometry().left(), picker->comboBox()->geometry().left());
}

TEST_F(VornLanguageControlsTest, TheMenuButtonIsAGlassCapsuleWithPrimaryText)
{
    VornLanguageMenuButton button(VornLanguage::de, {});
    button.resize(button.sizeHint());
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Draws without the window background, which would otherwise fill the image and hide the
    // transparent corners.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const QColor fill = image.pixelColor(4, image.height() / 2);
    // The sample lies near the left edge at half height, inside the capsule. The tolerance leaves
    // room for rounding to 8-bit alpha.
    EXPECT_NEAR(fill.alphaF(), VornGlassTokens::surface2().alphaF(), 0.02);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, image.pixelColor(x, y).alpha());
        }
    }
    // The fill is translucent, so a nearly opaque pixel must come from the text. Above 0.9 means
    // an alpha of at least 230 out of 255.
    EXPECT_GT(strongest / 255.0, 0.9);
}

} // namespace
