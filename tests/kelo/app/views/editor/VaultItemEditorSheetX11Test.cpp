#include "VornQtTestSupport.h"

#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "kelo/app/views/editor/VaultItemEditorUIState.h"

// The sheet on a real X server, as a window: the platform's own check boxes, pop-ups and fonts. Pictures are
// saved when VORNKELO_SHOTS_DIR names a folder.
class VaultItemEditorSheetX11Test : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        VornQtTestSupport::application();
        KeloStudioViewModelFixture::SetUp();
        makeModel();
        createVault();
    }
};

TEST_F(VaultItemEditorSheetX11Test, ShowsEveryKindAsAWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const char* folder = std::getenv("VORNKELO_SHOTS_DIR");
    for (VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        model->setLanguage(language);
        for (VaultItemKind kind : VaultItemKinds::allCases) {
            model->beginNewItem(kind);
            VaultItemEditorSheet sheet(*model, model->editingItem(), model->draftNewItemKind());
            sheet.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
            auto* title = sheet.findChild<QLineEdit*>(QStringLiteral("editor.title"));
            ASSERT_NE(title, nullptr);
            QTest::keyClicks(title, QStringLiteral("Deploy key for build farm"));
            sheet.uiState().editDraft([](VaultItem& draft) {
                draft.isFavorite = true;
                draft.password = "correct horse battery staple";
            });
            QTest::qWait(300);
            EXPECT_TRUE(sheet.saveButton()->isEnabled());
            const QImage image = sheet.grab().toImage();
            EXPECT_EQ(image.size(), sheet.size() * sheet.devicePixelRatio());
            if (folder != nullptr) {
                const std::string name = std::string(folder) + "/x11-" + std::string(rawValue(kind)) +
                                         (language == VornLanguage::tr ? "-tr" : "") + ".png";
                image.save(QString::fromStdString(name));
            }
            sheet.reject();
            EXPECT_FALSE(model->showItemEditorSheet());
        }
    }
}
