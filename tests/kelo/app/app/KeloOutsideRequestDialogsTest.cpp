/*
 * Builds the question about switching vaults and the notice about a silent instance in English and
 * Turkish, then reads back their wording, buttons and answer. Nothing is shown on screen, but both
 * tests call application() first, because Qt widgets need a QApplication before they are
 * constructed.
 */
#include "kelo/app/app/KeloOutsideRequestDialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <gtest/gtest.h>

#include "VornQtTestSupport.h"

namespace {

// Sorted because the order of a message box's buttons may vary with the platform. Expected lists
// must therefore be written in sorted order too.
QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (const QAbstractButton* button : box.buttons())
        texts.push_back(button->text());
    texts.sort();
    return texts;
}

TEST(KeloOutsideRequestDialogsTest, TheSwitchQuestionSpellsOutThePathInEitherLanguage)
{
    VornQtTestSupport::application();
    // A name that would break the line and turn the text around.
    const std::filesystem::path vault = "/tmp/in\ncoming/\u202Etlavnrov.default.vornvault";
    const QString shown = QString::fromUtf8("/tmp/in\\x0acoming/\\u202etlavnrov.default.vornvault");
    const struct {
        VornLanguage language;
        QString text;
        QString informative;
        QStringList buttons;
    } cases[] = {
        {VornLanguage::en, QStringLiteral("Switch to ") + shown + QStringLiteral("?"),
         QStringLiteral("The item you are editing will be discarded."),
         {QStringLiteral("Keep Editing"), QStringLiteral("Switch")}},
        {VornLanguage::tr, shown + QString::fromUtf8(" kasasına geçilsin mi?"),
         QString::fromUtf8("Düzenlediğiniz öğe kaydedilmeden atılacak."),
         {QString::fromUtf8("Düzenlemeye Devam Et"), QString::fromUtf8("Geç")}},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<QMessageBox> box = KeloOutsideRequestDialogs::switchVaultQuestion(vault, c.language, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(box->informativeText(), c.informative);
        EXPECT_EQ(buttonTexts(*box), c.buttons);
        // Enter and Escape both keep the draft.
        EXPECT_EQ(box->defaultButton(), box->escapeButton());
        // The click gives the box its answer without running a dialog loop; choseToSwitch then
        // reads it from the box.
        box->escapeButton()->click();
        EXPECT_FALSE(KeloOutsideRequestDialogs::choseToSwitch(*box));
    }
}

TEST(KeloOutsideRequestDialogsTest, TheSilentInstanceNoticeSaysWhatToDoAndShowsTheBusErrorAsPlainText)
{
    VornQtTestSupport::application();
    const QString error = QStringLiteral("<b>Did not receive a reply</b>\x1b[2J");
    const std::unique_ptr<QMessageBox> en =
        KeloOutsideRequestDialogs::runningInstanceSilentNotice(error, VornLanguage::en);
    EXPECT_EQ(en->text(), QStringLiteral("VornKelo did not answer"));
    EXPECT_TRUE(en->informativeText().startsWith(QStringLiteral("VornKelo is already running but did not answer")));
    EXPECT_EQ(en->detailedText(), QStringLiteral("<b>Did not receive a reply</b>\\x1b[2J"));
    const std::unique_ptr<QMessageBox> tr =
        KeloOutsideRequestDialogs::runningInstanceSilentNotice(error, VornLanguage::tr);
    EXPECT_EQ(tr->text(), QString::fromUtf8("VornKelo yanıt vermedi"));
    EXPECT_TRUE(tr->informativeText().startsWith(QString::fromUtf8("VornKelo zaten çalışıyor")));
    // An empty error must add no blank line: if it did, the right-hand side would hold the
    // separator twice and the texts would differ.
    EXPECT_EQ(KeloOutsideRequestDialogs::runningInstanceSilentText(error, VornLanguage::en),
              KeloOutsideRequestDialogs::runningInstanceSilentText({}, VornLanguage::en) + QStringLiteral("\n\n") +
                  en->detailedText());
}

} // namespace
