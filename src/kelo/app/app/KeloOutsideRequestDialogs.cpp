/*
 * Builds the message boxes, in English or Turkish, for switching vaults during an edit and for a
 * running instance that stays silent, and reads the answer to the first. The functions return a
 * box without showing it; the caller owns it, runs it and passes the answered question to
 * choseToSwitch. Paths and bus errors go through visible before they are displayed.
 */
#include "kelo/app/app/KeloOutsideRequestDialogs.h"

#include <QPushButton>

#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace KeloOutsideRequestDialogs {
namespace {

QString text(std::string_view en, std::string_view tr, VornLanguage language)
{
    return QString::fromStdString(vornText(en, tr, language));
}

QString visible(const std::string& outside)
{
    return QString::fromStdString(VornVisibleText::line(outside));
}

// Property name shared by switchVaultQuestion, which sets it on one button, and choseToSwitch,
// which reads it, so the answer does not depend on a translated label.
constexpr const char* switchRole = "vornSwitch";

} // namespace

std::unique_ptr<QMessageBox> switchVaultQuestion(const std::filesystem::path& vault, VornLanguage language,
                                                 QWidget* parent)
{
    // The caller's pointer must let go of the box before `parent` is destroyed, since a Qt parent
    // deletes its children too.
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(text("Open Vault File", "Kasa Dosyası Aç", language));
    // Plain text: a file name is never read as markup.
    box->setTextFormat(Qt::PlainText);
    const QString path = visible(vault.string());
    // The path goes in after the language is chosen, because %1 ends the English question but
    // begins the Turkish one.
    box->setText(text("Switch to %1?", "%1 kasasına geçilsin mi?", language).arg(path));
    box->setInformativeText(text("The item you are editing will be discarded.",
                                 "Düzenlediğiniz öğe kaydedilmeden atılacak.", language));
    QPushButton* switchButton = box->addButton(text("Switch", "Geç", language), QMessageBox::AcceptRole);
    switchButton->setProperty(switchRole, true);
    QPushButton* keep = box->addButton(text("Keep Editing", "Düzenlemeye Devam Et", language), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    return box;
}

bool choseToSwitch(const QMessageBox& question)
{
    // Null until a button has been clicked, which counts as not switching. A button without the
    // property yields an invalid variant, and that reads as false, so only the marked button means
    // yes.
    const QAbstractButton* clicked = question.clickedButton();
    return clicked != nullptr && clicked->property(switchRole).toBool();
}

QString runningInstanceSilentText(const QString& busError, VornLanguage language)
{
    QString message = text("VornKelo is already running but did not answer, so this start cannot hand it its "
                           "files and links. Quit the other VornKelo (or the process holding its name on the "
                           "session bus) and try again.",
                           "VornKelo zaten çalışıyor ama yanıt vermedi; bu başlatma dosyalarını ve bağlantılarını "
                           "ona iletemiyor. Diğer VornKelo'yu (ya da oturum veri yolunda adını tutan işlemi) "
                           "kapatıp yeniden deneyin.",
                           language);
    // Without an error the message ends after the explanation, with no empty paragraph;
    // runningInstanceSilentNotice relies on this.
    if (!busError.isEmpty())
        message += QStringLiteral("\n\n") + visible(busError.toStdString());
    return message;
}

std::unique_ptr<QMessageBox> runningInstanceSilentNotice(const QString& busError, VornLanguage language)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("VornKelo"));
    box->setTextFormat(Qt::PlainText);
    box->setText(text("VornKelo did not answer", "VornKelo yanıt vermedi", language));
    // The error is left out here because it goes into the detailed text below; passing it would
    // show it twice.
    box->setInformativeText(runningInstanceSilentText({}, language));
    // The bus's own words, as plain text behind the details button.
    if (!busError.isEmpty())
        box->setDetailedText(visible(busError.toStdString()));
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

} // namespace KeloOutsideRequestDialogs
