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

    // The file's refusal, as the view model reports it.
    void refuse(const std::string& message) const
    {
        context().setToastIsError(true);
        context().setToastMessage(message);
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
    refuse("Somebody else's error");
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
    // A toast that is no error is no answer.
    context().setToastIsError(false);
    context().setToastMessage(std::string("Copied"));
    EXPECT_FALSE(current->errorLabel()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(button->isEnabled());

    button->setFocus();
    refuse("Incorrect master password or vault integrity check failed.");
    EXPECT_TRUE(current->errorLabel()->isVisibleTo(sheet.get()));
    EXPECT_EQ(current->errorLabel()->text(), QStringLiteral("Incorrect master password or vault integrity check failed."));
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
