/*
 * Each run opens one screen that asks for the master password, types it into the screen's fields,
 * submits, and checks that the fields are empty and their old memory was wiped. The screens are
 * rows of a table of lambdas, so a single test body serves them all: open builds the vault state
 * and the widget, submit triggers the action, received asks the view model whether the right
 * password came through. The lambdas share state through the test object, which owns the widgets.
 * The order matters, because open creates the model and the widget that the other two use.
 */
#include "KeloStudioScreenFixture.h"

#include <functional>
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QPushButton>

#include "VornWipeRecorder.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/tools/KeloSettingsConfirmationSheet.h"
#include "kelo/app/views/tools/KeloSettingsUIState.h"

namespace {

class StudioSecretFieldsTest;

// A screen with master-password fields: what it takes to open it, the fields a submit must empty, the submit,
// and what shows that the password reached the view model intact.
struct SecretScreen {
    // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits or underscores.
    const char* name;
    std::function<std::vector<QLineEdit*>(StudioSecretFieldsTest&)> open;
    std::function<void(StudioSecretFieldsTest&)> submit;
    std::function<bool(StudioSecretFieldsTest&)> received;
};

// The table's lambdas lie outside the class, so the fixture members they call are made public here
// with using declarations.
class StudioSecretFieldsTest : public KeloStudioScreenFixture, public ::testing::WithParamInterface<SecretScreen> {
public:
    using KeloStudioScreenFixture::createVault;
    using KeloStudioScreenFixture::makeModel;
    using KeloStudioScreenFixture::model;
    using KeloStudioScreenFixture::unlock;

    // Mixes ASCII with ö and İ, which take two bytes each in UTF-8: the 15 characters become 17
    // bytes in toStdString(). A path that cut or converted the text wrongly would give another
    // password.
    static inline const QString password = QStringLiteral("correct hörse İ");

    void TearDown() override
    {
        // The widgets hold on to the model and to settingsState, so they go first, while both
        // still exist. Left to the destructor, settingsState would be destroyed before them, since
        // members die in reverse order.
        widgets.clear();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    // Builds the widget, shows it at the smallest window size and keeps it in widgets. The
    // returned reference stays good when the vector grows, because only the owning pointers move.
    template <typename Widget, typename... Arguments>
    Widget& show(Arguments&&... arguments)
    {
        auto widget = std::make_unique<Widget>(std::forward<Arguments>(arguments)...);
        Widget& shown = *widget;
        shown.resize(minimumWidth, minimumHeight);
        shown.show();
        widgets.push_back(std::move(widget));
        VornQtTestSupport::settle();
        return shown;
    }

    void lockedVault()
    {
        makeModel();
        createVault(password.toStdString());
        model->session().lockVault(std::string("test"));
    }

    // Needs a MainKeloStudioView as the first widget shown; with another type in front the
    // reference cast throws std::bad_cast.
    LockAndOnboardingView& lockScreen() { return *dynamic_cast<MainKeloStudioView&>(*widgets.front()).lockScreen(); }

    std::vector<std::unique_ptr<QWidget>> widgets;
    KeloSettingsUIState settingsState;
    QLineEdit* submitted = nullptr;
};

const SecretScreen secretScreens[] = {
    {"LockScreenUnlock",
     [](StudioSecretFieldsTest& t) -> std::vector<QLineEdit*> {
         t.lockedVault();
         t.show<MainKeloStudioView>(*t.model, KeloStudioScreens{});
         return {t.lockScreen().unlockPasswordField()};
     },
     [](StudioSecretFieldsTest& t) { QTest::keyClick(t.lockScreen().unlockPasswordField(), Qt::Key_Return); },
     [](StudioSecretFieldsTest& t) { return waitUntil([&] { return t.model->session().isUnlocked(); }); }},
    {"LockScreenCreate",
     [](StudioSecretFieldsTest& t) -> std::vector<QLineEdit*> {
         t.makeModel();
         t.show<MainKeloStudioView>(*t.model, KeloStudioScreens{});
         t.lockScreen().demoToggle()->setChecked(false);
         return {t.lockScreen().createPasswordField(), t.lockScreen().confirmPasswordField()};
     },
     [](StudioSecretFieldsTest& t) { QTest::mouseClick(t.lockScreen().createButton(), Qt::LeftButton); },
     [](StudioSecretFieldsTest& t) {
         // Being unlocked after creation does not tell which password was stored. Locking and
         // opening again with the expected one does.
         if (!waitUntil([&] { return t.model->session().isUnlocked(); }))
             return false;
         t.model->session().lockVault(std::string("test"));
         t.unlock(StudioSecretFieldsTest::password.toStdString());
         return t.model->session().isUnlocked();
     }},
    {"QuickSearchUnlock",
     [](StudioSecretFieldsTest& t) -> std::vector<QLineEdit*> {
         t.lockedVault();
         return {t.show<QuickSearchHUDView>(t.model->context(), t.model->session(), t.model->items(),
                                            t.model->settingsAndLinks(), [] {}, [] {})
                     .passwordField()};
     },
     [](StudioSecretFieldsTest& t) {
         QTest::keyClick(dynamic_cast<QuickSearchHUDView&>(*t.widgets.front()).passwordField(), Qt::Key_Return);
     },
     [](StudioSecretFieldsTest& t) { return waitUntil([&] { return t.model->session().isUnlocked(); }); }},
    {"SettingsRecoveryConfirmation",
     [](StudioSecretFieldsTest& t) -> std::vector<QLineEdit*> {
         t.makeModel();
         t.createVault(StudioSecretFieldsTest::password.toStdString());
         // Set by hand because the sheet is shown directly. Starting from true gives meaning to
         // the later check that it became false.
         t.settingsState.showRegenerateRecoverySheet = true;
         return {t.show<KeloSettingsConfirmationSheet>(KeloSettingsConfirmationSheet::Kind::regenerateRecoveryKey,
                                                       t.model->session(), t.model->settingsAndLinks(),
                                                       t.settingsState)
                     .passwordField()};
     },
     [](StudioSecretFieldsTest& t) { dynamic_cast<KeloSettingsConfirmationSheet&>(*t.widgets.front()).confirm(); },
     [](StudioSecretFieldsTest& t) {
         // The wait alone would also pass if no regeneration had started; the sheet flag, still
         // true in that case, rules this out.
         return waitUntil([&] { return !t.settingsState.isRegeneratingRecovery; }) && !t.settingsState.recoveryError &&
                !t.settingsState.showRegenerateRecoverySheet;
     }},
};

} // namespace

TEST_P(StudioSecretFieldsTest, ASubmittedPasswordArrivesIntactAndLeavesItsFieldsEmptyAndWiped)
{
    const SecretScreen& screen = GetParam();
    const std::vector<QLineEdit*> fields = screen.open(*this);
    std::vector<const void*> storage;
    for (QLineEdit* field : fields) {
        ASSERT_EQ(field->echoMode(), QLineEdit::Password);
        // A field that wipes what it let go of while the password was typed, not only what it holds at the end.
        EXPECT_NE(dynamic_cast<VornSecretLineEdit*>(field), nullptr);
        // QTest types only ASCII; the rest goes in as an input method commits it.
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("correct"));
        // Skips the seven letters already typed and inserts the rest, beginning with the space.
        field->insert(password.mid(7));
        ASSERT_EQ(field->text(), password);
        // Taken after the last edit, which may move the text to another block. QString copies
        // share their characters, so this is the address of the field's own buffer; it is only
        // compared later, not read.
        storage.push_back(field->text().constData());
    }
    {
        // Starts after the typing, so that wipes made while the text grew are not counted for the
        // submit.
        const VornWipeRecorder recorder;
        screen.submit(*this);
        for (std::size_t at = 0; at < fields.size(); ++at) {
            SCOPED_TRACE(at);
            EXPECT_TRUE(fields[at]->text().isEmpty());
            // An undo step left behind could bring the password back into an empty field.
            EXPECT_FALSE(fields[at]->isUndoAvailable());
            EXPECT_TRUE(recorder.sawWipedBlockAt(storage[at]));
        }
    }
    // Comes after the field checks, because it waits for the unlock, when the screen may replace
    // the widgets the pointers lead to.
    EXPECT_TRUE(screen.received(*this));
}

INSTANTIATE_TEST_SUITE_P(Screens, StudioSecretFieldsTest, ::testing::ValuesIn(secretScreens),
                         [](const ::testing::TestParamInfo<SecretScreen>& info) { return std::string(info.param.name); });
