#include "KeloStudioScreenFixture.h"

#include <cstdlib>

#include <QDialog>

#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"

// Pictures of the studio's screens at the window's smallest size, in English and Turkish, saved only when
// VORNKELO_SHOTS_DIR names a folder. They also prove each screen builds and lays out at that size.
class StudioShotsTest : public KeloStudioScreenFixture, public ::testing::WithParamInterface<VornLanguage> {
protected:
    void TearDown() override
    {
        view.reset();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    void showStudio()
    {
        model->setLanguage(GetParam());
        view = std::make_unique<MainKeloStudioView>(*model, KeloStudioScreens{});
        view->resize(minimumWidth, minimumHeight);
        view->show();
        VornQtTestSupport::settle();
    }

    void save(QWidget& widget, const std::string& name)
    {
        VornQtTestSupport::settle();
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
        if (dir == nullptr) {
            return;
        }
        std::filesystem::create_directories(dir);
        const std::string suffix = GetParam() == VornLanguage::tr ? "-tr" : "-en";
        image.save(QString::fromStdString(std::string(dir) + "/" + name + suffix + ".png"));
    }

    std::unique_ptr<MainKeloStudioView> view;
};

TEST_P(StudioShotsTest, CreateFormAndInstantDemoStudio)
{
    makeModel();
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    ASSERT_NE(lock, nullptr);
    type(lock->createPasswordField(), QStringLiteral("Tr0ub4dor&3"));
    type(lock->confirmPasswordField(), QStringLiteral("Tr0ub4dor&"));
    save(*view, "create-form");
    model->createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return view->unlockedStudio() != nullptr; }));
    model->setToastMessage(std::nullopt);
    model->copySecret("secret", "GitHub Password");
    QTest::qWait(MainKeloStudioView::toastAnimationMs + 100);
    save(*view, "unlocked-demo");
}

TEST_P(StudioShotsTest, LockScreenWithErrorAndRecoverySheet)
{
    makeModel();
    createVault();
    model->lockVault(std::string("test"));
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    type(lock->unlockPasswordField(), QStringLiteral("wrong"));
    QTest::keyClick(lock->unlockPasswordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !model->isUnlocking(); }));
    save(*view, "lock-screen");
    lock->openRecoverySheet();
    RecoveryKeyUnlockSheet* sheet = lock->recoverySheet();
    type(sheet->recoveryKeyField(), QStringLiteral("VORN-ABCD"));
    type(sheet->newPasswordField(), QStringLiteral("new-pass"));
    save(*sheet, "recovery-sheet");
}

TEST_P(StudioShotsTest, RotateSheet)
{
    makeModel();
    createVault();
    showStudio();
    model->setShowRotatePasswordSheet(true);
    VornQtTestSupport::settle();
    ASSERT_NE(view->rotatePasswordSheet(), nullptr);
    QDialog& sheet = *view->rotatePasswordSheet();
    save(sheet, "rotate-sheet");
}

INSTANTIATE_TEST_SUITE_P(Languages, StudioShotsTest, ::testing::Values(VornLanguage::en, VornLanguage::tr),
                         [](const ::testing::TestParamInfo<VornLanguage>& info) {
                             return info.param == VornLanguage::tr ? std::string("Turkish") : std::string("English");
                         });
