#include "VornQtTestSupport.h"

#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"

#include <cstdlib>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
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
        model->settingsAndLinks().setLanguage(language);
        for (VaultItemKind kind : VaultItemKinds::allCases) {
            model->editorSheet().beginNewItem(kind);
            VaultItemEditorSheet sheet(model->context(), model->items(), model->editorSheet(), model->settingsAndLinks(),
                                       model->editorSheet().editingItem(), model->editorSheet().draftNewItemKind());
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
            // The draft has changes: leaving asks first, and Discard closes.
            sheet.reject();
            QMessageBox* question = sheet.discardQuestion();
            ASSERT_NE(question, nullptr);
            auto* discard = question->findChild<QPushButton*>(QStringLiteral("editor.discard"));
            ASSERT_NE(discard, nullptr);
            discard->click();
            QCoreApplication::processEvents();
            EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
        }
    }
}

// Turning the wheel over the editor's body scrolls it cleanly: what the X server shows afterwards is what a fresh
// drawing at the same position shows, with no copies of sections left behind.
TEST_F(VaultItemEditorSheetX11Test, WheelScrollingRepaintsTheBody)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    model->editorSheet().beginNewItem(VaultItemKind::login);
    VaultItemEditorSheet sheet(model->context(), model->items(), model->editorSheet(), model->settingsAndLinks(),
                               model->editorSheet().editingItem(), model->editorSheet().draftNewItemKind());
    sheet.resize(760, 560);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.setFocus();
    QTest::qWait(200);
    auto* scroll = sheet.findChild<QScrollArea*>(QStringLiteral("editor.scroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);

    const QPoint at = scroll->viewport()->rect().center();
    for (int notch = 0; notch < 9; ++notch) {
        const QPoint global = scroll->viewport()->mapToGlobal(at);
        QWheelEvent wheel(QPointF(at), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QTest::qWait(30);
    }
    QTest::qWait(300);
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0);

    const QImage shown = sheet.screen()->grabWindow(sheet.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = sheet.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), fresh.size());
    // Only the scrolled body is compared; a blinking caret or a live code may differ by a few pixels.
    const QRect body(scroll->viewport()->mapTo(&sheet, QPoint(0, 0)), scroll->viewport()->size());
    int differing = 0;
    for (int y = body.top(); y <= body.bottom(); ++y) {
        for (int x = body.left(); x <= body.right(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = fresh.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48)
                ++differing;
        }
    }
    if (const char* folder = std::getenv("VORNKELO_SHOTS_DIR")) {
        shown.save(QString::fromUtf8(folder) + QStringLiteral("/editor-scrolled-shown.png"));
        fresh.save(QString::fromUtf8(folder) + QStringLiteral("/editor-scrolled-fresh.png"));
    }
    EXPECT_LT(differing, body.width() * body.height() / 200) << differing << " of " << body.width() * body.height();
    // And the glass lies on the dark ground, not on a filled page.
    EXPECT_LT(qGray(shown.pixel(body.left() + 4, body.center().y())), 128);
}
