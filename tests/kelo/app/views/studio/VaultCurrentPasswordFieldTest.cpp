#include "KeloStudioScreenFixture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "VornWipeRecorder.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/views/kit/KeloSheetFrame.h"
#include "kelo/app/views/studio/VaultCurrentPasswordField.h"

namespace {

// The current-password field as a sheet holds it: a column, the field, the sheet's merge button after it.
class VaultCurrentPasswordFieldTest : public KeloStudioScreenFixture {
protected:
    void SetUp() override
    {
        KeloStudioScreenFixture::SetUp();
        makeModel();
        sheet = std::make_unique<QDialog>();
        QVBoxLayout* column = KeloSheetFrame::column(*sheet, 560);
        current = new VaultCurrentPasswordField(context(), QStringLiteral("Current master password"),
                                                QStringLiteral("sheet"), 516, *column, *sheet);
        button = new QPushButton(QStringLiteral("Merge"), sheet.get());
        column->addWidget(button);
        current->mergeThrough(*button, [this](std::string_view password) { given.emplace_back(password); });
        sheet->show();
        VornQtTestSupport::settle();
    }

    void TearDown() override
    {
        sheet.reset();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    [[nodiscard]] KeloStudioContext& context() const { return model->context(); }

    // A toast as the view model shows one, and the turn of the event loop it is read in.
    void toast(const std::string& message, bool isError) const
    {
        context().showToast(message, isError);
        VornQtTestSupport::settle();
    }

    std::unique_ptr<QDialog> sheet;
    VaultCurrentPasswordField* current = nullptr;
    QPushButton* button = nullptr;
    std::vector<std::string> given;
};

} // namespace

TEST_F(VaultCurrentPasswordFieldTest, TriesOnePasswordAtATimeAndSaysTheFilesRefusalInTheSheet)
{
    QLineEdit* field = current->field();
    EXPECT_EQ(field->objectName(), QStringLiteral("sheet.password"));
    EXPECT_EQ(current->errorLabel()->objectName(), QStringLiteral("sheet.error"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Current master password"));
    EXPECT_FALSE(current->errorLabel()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(button->isEnabled());
    // Nothing is being tried: an error said elsewhere is not this field's.
    toast("Somebody else's error", true);
    EXPECT_FALSE(current->errorLabel()->isVisibleTo(sheet.get()));

    type(field, QStringLiteral("correct horse"));
    ASSERT_TRUE(button->isEnabled());
    const void* storage = field->text().constData();
    {
        const VornWipeRecorder recorder;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(recorder.sawWipedBlockAt(storage));
    }
    EXPECT_EQ(given, std::vector<std::string>{"correct horse"});
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(context().toastMessage().has_value()) << "cleared, so that the same refusal again is new";

    // While it is tried, what is typed waits, by the button and by Return alike.
    type(field, QStringLiteral("new horse"));
    EXPECT_FALSE(button->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(given.size(), 1u);
    // A toast that is no error is no answer, though the toast before it was an error.
    toast("Copied", false);
    EXPECT_FALSE(current->errorLabel()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(button->isEnabled());

    // The refusal, though the toast before it was no error.
    button->setFocus();
    toast("Incorrect master password or vault integrity check failed.", true);
    EXPECT_TRUE(current->errorLabel()->isVisibleTo(sheet.get()));
    EXPECT_EQ(current->errorLabel()->text(),
              QStringLiteral("Incorrect master password or vault integrity check failed."));
    EXPECT_GT(current->errorLabel()->height(), 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(sheet->focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(given, (std::vector<std::string>{"correct horse", "new horse"}));
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(VaultCurrentPasswordFieldTest, WhatWasTypedIsWipedWhenTheSheetGoes)
{
    type(current->field(), QStringLiteral("half a password"));
    const void* storage = current->field()->text().constData();
    const VornWipeRecorder recorder;
    sheet.reset();
    EXPECT_TRUE(recorder.sawWipedBlockAt(storage));
    EXPECT_TRUE(given.empty());
}

TEST_F(VaultCurrentPasswordFieldTest, ARefusalAfterAToastOfAnotherKindIsStillSaid)
{
    toast("Copied", false);
    type(current->field(), QStringLiteral("correct horse"));
    QTest::mouseClick(button, Qt::LeftButton);
    toast("Incorrect master password or vault integrity check failed.", true);
    EXPECT_TRUE(current->errorLabel()->isVisibleTo(sheet.get()));
    type(current->field(), QStringLiteral("new horse"));
    EXPECT_TRUE(button->isEnabled()) << "the sheet takes another password";
}
