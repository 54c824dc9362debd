/*
 * Builds a window-modal sheet whose buttons start imports, plain exports and the encrypted backup,
 * and shows their outcome in one status line. An import picks a file on the GUI thread, reads and
 * parses it on the global thread pool, then queues the result back, where it reaches the vault
 * only if the session is still the one it was started in. Plain exports run start to finish on the
 * GUI thread. The busy flag allows one import at a time. Visibility follows a flag in the vault
 * files view model, so closing the sheet and clearing that flag go together.
 */
#include "kelo/app/views/tools/ImportExportSheetView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "kelo/core/services/ImportExportEngineBitwardenExport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace Look = KeloToolsLook;
using Source = ImportExportFileWork::Source;

namespace {

// The import and export cards both take their heading from here, so a change of style reaches
// both.
QLabel* sheetHeading(const QString& text, QWidget* parent)
{
    return Look::label(text, Look::font(Look::caption, QFont::Bold, true), Look::accent(), parent);
}

} // namespace

// The four view models are kept by reference and not owned, so they must outlive the sheet. Labels
// and button texts are set once, in the language current at construction, while later status
// messages ask for the language again.
ImportExportSheetView::ImportExportSheetView(KeloStudioSession& session, KeloStudioVaultFiles& vaultFiles,
                                             KeloStudioItems& items, KeloStudioSettingsAndLinks& settingsAndLinks,
                                             QWidget* parent)
    : QDialog(parent)
    , m_session(session)
    , m_vaultFiles(vaultFiles)
    , m_items(items)
    , m_settingsAndLinks(settingsAndLinks)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setMinimumHeight(sheetHeight);
    setWindowTitle(
        Look::text("Import & Export Vault Data", "Kasa Verisi İçe & Dışa Aktarma", settingsAndLinks.language()));
    build();
    // Locking and unlocking both raise the counter, so a lock followed by an unlock still leaves
    // it changed. Comparing only the unlocked state would miss that pair.
    connect(&session, &KeloStudioSession::isUnlockedChanged, this, [this] { ++m_sessionGeneration; });
    connect(&vaultFiles, &KeloStudioVaultFiles::activeVaultURLChanged, this, [this] { ++m_sessionGeneration; });
    // Locking the vault (or anyone else) clearing the flag closes the sheet.
    connect(&vaultFiles, &KeloStudioVaultFiles::showImportExportSheetChanged, this, [this] {
        // The signal also comes when the flag is set, hence the test for a cleared flag, and a
        // sheet that is already hidden needs no closing. The base class is called by name because
        // this class's reject() would go through dismiss() and write the flag again.
        if (!m_vaultFiles.showImportExportSheet() && isVisible()) {
            QDialog::reject();
        }
    });
}

// Runs once, from the constructor. It fills the button and label pointers that setBusy(),
// setStatus() and importButton() use without a null check, so it must finish before any of them is
// called.
void ImportExportSheetView::build()
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = Look::row(8);
    header->addWidget(Look::label(Look::withSymbol("arrow.up.arrow.down.circle.fill",
                                                   Look::text("Import & Export Vault Data",
                                                              "Kasa Verisi İçe & Dışa Aktarma", language)),
                                  Look::font(Look::headline, QFont::DemiBold), VornGlassTokens::textPrimary(), this));
    header->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could then
    // trigger one. It is switched off on each button of the sheet, so a stray Enter starts no
    // import or export.
    close->setAutoDefault(false);
    // The visible text is only a cross sign, so assistive technology needs a spoken name.
    close->setAccessibleName(Look::text("Close", "Kapat", language));
    close->setFont(Look::font(Look::title3));
    close->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                             .arg(Look::css(VornGlassTokens::textSecondary())));
    connect(close, &QPushButton::clicked, this, [this] { dismiss(); });
    header->addWidget(close);
    column->addLayout(header);

    auto* importCard = new Look::Card(16, 10, this);
    importCard->column()->addWidget(
        sheetHeading(Look::text("IMPORT INTO CURRENT VAULT", "MEVCUT KASAYA İÇE AKTAR", language), importCard));
    auto* importFlowHost = new QWidget(importCard);
    auto* importFlow = new VornRiverLayout(importFlowHost, 8, 8);
    importFlow->setContentsMargins(0, 0, 0, 0);
    // The format names are the same in every language.
    const struct {
        const char* symbol;
        const char* label;
        void (ImportExportSheetView::*action)();
    } imports[] = {
        {"doc.badge.plus", "Bitwarden JSON", &ImportExportSheetView::importBitwarden},
        {"chevron.left.forwardslash.chevron.right", "KeePassXC 2.x XML", &ImportExportSheetView::importKeePassXML},
        {"archivebox.fill", "1Password .1pux / JSON", &ImportExportSheetView::importOnePassword1PUX},
        {"tablecells", "1Password / Chrome / Safari CSV", &ImportExportSheetView::importCSV},
        {"terminal", ".env Secret File", &ImportExportSheetView::importDotEnv},
    };
    // The order of the table matters: its first four rows must follow the order of the Source
    // enum, because a button's position in m_importButtons is later looked up by enum value.
    for (std::size_t i = 0; i < std::size(imports); ++i) {
        VornGlassButton* button = Look::glassButton(
            Look::withSymbol(imports[i].symbol, QString::fromUtf8(imports[i].label)), true, importFlowHost);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, action = imports[i].action] { (this->*action)(); });
        importFlow->addWidget(button);
        // Rows 0 to 3 have a Source value and go into the four-slot array. Row 4, the .env import,
        // has none and is kept in its own pointer. A new format with a Source value must go before
        // the .env row, with this limit and the array size raised together.
        if (i < 4) {
            m_importButtons[i] = button;
        } else {
            m_dotEnv = button;
        }
    }
    importCard->column()->addWidget(importFlowHost);
    column->addWidget(importCard);

    auto* exportCard = new Look::Card(16, 10, this);
    exportCard->column()->addWidget(
        sheetHeading(Look::text("EXPORT & ENCRYPTED BACKUP", "DIŞA AKTARMA & ŞİFRELİ YEDEK", language), exportCard));
    auto* exportFlowHost = new QWidget(exportCard);
    auto* exportFlow = new VornRiverLayout(exportFlowHost, 8, 8);
    exportFlow->setContentsMargins(0, 0, 0, 0);
    m_backup = Look::primaryButton(
        Look::withSymbol("lock.shield.fill", Look::text("Encrypted .vornvault Backup", "Şifreli .vornvault Yedek", language)),
        exportFlowHost);
    m_backup->setAutoDefault(false);
    // The view model handles the whole backup. This handler sets no status, so the sheet's line
    // keeps whatever it showed before.
    connect(m_backup, &QPushButton::clicked, this, [this] { m_vaultFiles.exportEncryptedBackup(); });
    m_exportBitwarden = Look::glassButton(Look::withSymbol("square.and.arrow.up", QStringLiteral("Bitwarden JSON")),
                                          false, exportFlowHost);
    m_exportBitwarden->setAutoDefault(false);
    connect(m_exportBitwarden, &QPushButton::clicked, this, [this] { exportBitwarden(); });
    m_exportCSV = Look::glassButton(Look::withSymbol("tablecells", QStringLiteral("Formula-Safe CSV")), false,
                                    exportFlowHost);
    m_exportCSV->setAutoDefault(false);
    connect(m_exportCSV, &QPushButton::clicked, this, [this] { exportCSV(); });
    exportFlow->addWidget(m_backup);
    exportFlow->addWidget(m_exportBitwarden);
    exportFlow->addWidget(m_exportCSV);
    exportCard->column()->addWidget(exportFlowHost);
    exportCard->column()->addWidget(Look::wrappingLabel(
        Look::text("Warning: Plain JSON and CSV exports are unencrypted. Prefer encrypted .vornvault backups whenever "
                   "storing off-device.",
                   "Uyarı: Düz JSON ve CSV dışa aktarımları şifresizdir. Cihaz dışı saklamada daima şifreli .vornvault "
                   "yedeğini tercih edin.",
                   language),
        Look::font(Look::caption2), VornGlassTokens::warning(), exportCard));
    column->addWidget(exportCard);

    m_status = Look::wrappingLabel(QString(), Look::font(Look::caption), VornGlassTokens::success(), this);
    // Hidden until the first message, so the empty label takes no room in the column. setStatus()
    // shows it and nothing hides it again.
    m_status->setVisible(false);
    column->addWidget(m_status);
    column->addStretch(1);

    auto* footer = Look::row(8);
    footer->addStretch(1);
    m_done = Look::primaryButton(Look::text("Done", "Tamam", language), this);
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, [this] { dismiss(); });
    footer->addWidget(m_done);
    column->addLayout(footer);
}

// The enum value is the array index: bitwardenJSON gives 0 and csv gives 3. There is no range
// check, so a value added to the enum needs a slot in the array as well.
VornGlassButton* ImportExportSheetView::importButton(Source source) const
{
    return m_importButtons[static_cast<std::size_t>(source)];
}

// The single way to report an outcome; each call replaces the previous message and its colour. It
// touches widgets, so it must run on the GUI thread.
void ImportExportSheetView::setStatus(std::string message, bool isError)
{
    // The raw message is stored for statusMessage(), and only the label gets the converted text.
    // After this move the parameter is spent, which is why the label is filled from the member.
    m_statusMessage = std::move(message);
    m_isError = isError;
    // The message names imported files and items: spelled out, as every outside text is.
    m_status->setText(VornWidgetText::itemText(*m_statusMessage));
    Look::setTextColour(m_status, isError ? VornGlassTokens::danger() : VornGlassTokens::success());
    m_status->setVisible(true);
    // A longer message may wrap onto more lines, so the height is worked out again once the text
    // is set and the label is visible.
    fitHeight();
}

// The width is fixed, so only the height can give way. If the layout needs 450 at width 560, the
// minimum becomes 450 and a sheet 420 high is resized to it; if it needs 380, the minimum stays at
// 420. The sheet is never shrunk here, so a shorter message later leaves its height as it is.
void ImportExportSheetView::fitHeight()
{
    // The system font draws larger than the size the sheet was drawn for; rather than clip its buttons the sheet
    // grows below its usual height when its content needs it.
    const int needed = std::max(sheetHeight, layout()->totalHeightForWidth(sheetWidth));
    setMinimumHeight(needed);
    if (height() < needed) {
        resize(sheetWidth, needed);
    }
}

// Measures again on every show, after the base class has handled the event, so the sheet fits its
// content even when no status was ever set.
void ImportExportSheetView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitHeight();
}

// Covers the five import buttons only; backup, exports and closing stay available during an
// import. runImport() pairs each call with true with one with false on the way back.
void ImportExportSheetView::setBusy(bool busy)
{
    m_busy = busy;
    for (VornGlassButton* button : m_importButtons) {
        button->setEnabled(!busy);
    }
    m_dotEnv->setEnabled(!busy);
}

// Returns nothing when an import is running or the user cancels, and callers treat both alike by
// doing nothing. The busy test is needed besides the disabled buttons because the import methods
// are public and can be called without a click.
std::optional<std::filesystem::path> ImportExportSheetView::chooseImportFile(std::vector<std::string> nameFilters)
{
    if (m_busy) {
        return std::nullopt;
    }
    VornFileDialogs::OpenRequest request;
    request.nameFilters = std::move(nameFilters);
    return m_settingsAndLinks.chooseFileToOpen(request);
}

// The work reads the program's clock and random source; both belong to the program and outlive any import.
void ImportExportSheetView::runImport(std::function<ImportExportFileWork::Imported()> work)
{
    // Set before the worker starts, so no second import can begin in between.
    setBusy(true);
    QPointer<ImportExportSheetView> guard(this);
    // Remembers the session the file was chosen in. If the counter is 4 here and the vault is
    // locked and unlocked while the worker reads, it is 6 on return and the result is dropped
    // although the vault is open again.
    const std::uint64_t generation = m_sessionGeneration;
    // Read here so that the worker uses its own copy and does not touch the settings view model
    // from another thread.
    const VornLanguage language = m_settingsAndLinks.language();
    vornStartWorker(*QThreadPool::globalInstance(), [guard, generation, language, work = std::move(work)] {
        std::optional<ImportExportFileWork::Imported> imported;
        std::string failure;
        try {
            imported = work();
        } catch (...) {
            // Every exception is turned into text on the worker: one that left the pool's task
            // would end the program, and the sheet needs only the message.
            failure = KeloErrorText::describe(std::current_exception(), language);
        }
        // Back on the GUI thread, and only to a sheet that still exists.
        vornPostQueued(
            qApp,
            [guard, generation, imported = std::move(imported), failure = std::move(failure)]() mutable {
                if (!guard) {
                    return;
                }
                // Comes before the session check, so the buttons work again even when the result
                // is thrown away.
                guard->setBusy(false);
                // A lock or another vault since the file was chosen: these items belong to nobody now.
                if (generation != guard->m_sessionGeneration || !guard->m_session.isUnlocked()) {
                    // Dropped silently: neither the items nor an error text reach the sheet, and
                    // the status line keeps its earlier content.
                    return;
                }
                if (!imported) {
                    guard->setStatus(std::move(failure), true);
                    return;
                }
                // An .env file without entries is not an exception but a normal result with a
                // status and no items. It is shown in the error colour all the same, since nothing
                // was imported. For the other sources, needsAttention alone decides the colour.
                const bool nothingFound = imported->sourceLabel == ".env" && imported->items.empty();
                guard->m_vaultFiles.importItems(imported->items, imported->sourceLabel);
                guard->setStatus(std::move(imported->status), nothingFound || imported->needsAttention);
            });
    });
}

// Everything the worker needs is captured by value or as a pointer to a program-wide object. The
// sheet itself is not captured, so the work can finish after the sheet has been destroyed.
void ImportExportSheetView::importFileOf(Source source, std::vector<std::string> nameFilters)
{
    if (auto file = chooseImportFile(std::move(nameFilters))) {
        runImport([source, file = *file, clock = &m_vaultFiles.clock(), random = &m_vaultFiles.randomSource(),
                   language = m_settingsAndLinks.language()] {
            return ImportExportFileWork::importFile(source, file, *clock, *random, language);
        });
    }
}

void ImportExportSheetView::importBitwarden()
{
    importFileOf(Source::bitwardenJSON, {"*.json"});
}

void ImportExportSheetView::importKeePassXML()
{
    importFileOf(Source::keePassXML, {"*.xml"});
}

void ImportExportSheetView::importOnePassword1PUX()
{
    // Any file may be chosen: the generic data type is among the panel's types.
    importFileOf(Source::onePassword, {"*.1pux", "*.json", "*"});
}

void ImportExportSheetView::importCSV()
{
    importFileOf(Source::csv, {"*.csv", "*.txt"});
}

// Has its own path because .env has no Source value and goes to a different parser. No name filter
// is passed to the file dialog.
void ImportExportSheetView::importDotEnv()
{
    if (auto file = chooseImportFile({})) {
        runImport([file = *file, clock = &m_vaultFiles.clock(), random = &m_vaultFiles.randomSource(),
                   language = m_settingsAndLinks.language()] {
            return ImportExportFileWork::importDotEnv(file, *clock, *random, language);
        });
    }
}

// Shared by both plain exports. `write` gets the chosen path and reports failure by throwing;
// `success` is prepared by the caller and shown only if `write` returns. It all runs on the GUI
// thread, so the sheet does not respond while the file is written.
void ImportExportSheetView::exportTo(const std::string& proposedName, const char* titleEN, const char* titleTR,
                                     const std::function<void(const std::filesystem::path&)>& write,
                                     const std::string& success)
{
    VornFileDialogs::SaveRequest request;
    // The panel says what the file will be: readable by anyone who gets it.
    request.title = Look::text(titleEN, titleTR, m_settingsAndLinks.language()).toStdString();
    request.proposedName = proposedName;
    const std::optional<std::filesystem::path> target = m_settingsAndLinks.chooseFileToSave(request);
    // Cancelling is no error, and the previous status stays in place.
    if (!target) {
        return;
    }
    try {
        write(*target);
    } catch (...) {
        setStatus(KeloErrorText::describe(std::current_exception(), m_settingsAndLinks.language()), true);
        return;
    }
    setStatus(success, false);
}

void ImportExportSheetView::exportBitwarden()
{
    const std::vector<VaultItem>& items = m_items.document().items;
    exportTo(
        "VornKelo-Bitwarden-Export.json", "Export Unencrypted Bitwarden JSON", "Şifresiz Bitwarden JSON Dışa Aktar",
        [this](const std::filesystem::path& target) {
            ImportExportEngine::exportBitwardenJSONFile(m_items.document().items, target);
        },
        bitwardenExportStatus(BitwardenExportOmissions::of(items), m_settingsAndLinks.language()));
}

// Counts per category, not per item: a database item that also holds an SSH private key adds one
// to both counters.
BitwardenExportOmissions BitwardenExportOmissions::of(const std::vector<VaultItem>& items)
{
    BitwardenExportOmissions omissions;
    for (const VaultItem& item : items) {
        // A key made only of blanks counts as no key, so an untouched field causes no warning.
        if (!VornUnicodeText::isBlank(item.ssh->privateKey)) {
            ++omissions.sshPrivateKeys;
        }
        // Decided by the item's kind alone, even if its connection fields are empty.
        if (item.kind == VaultItemKind::database) {
            ++omissions.databaseConnections;
        }
        // A passkey item counts whatever its fields hold; an item of another kind counts once when
        // either identifier is filled, and still once when both are.
        if (item.kind == VaultItemKind::passkey || !item.passkey->rpID.empty() || !item.passkey->credentialID.empty()) {
            ++omissions.passkeys;
        }
    }
    return omissions;
}

// Builds the text from the counts alone. With 1 SSH key, 0 databases and 2 passkeys, the sentence
// about what was left out ends in "1 SSH private key, 2 passkeys."; with all counts zero only the
// first sentence is returned.
std::string ImportExportSheetView::bitwardenExportStatus(const BitwardenExportOmissions& omissions,
                                                         VornLanguage language)
{
    std::string status = vornText("Exported Bitwarden JSON (0600 permissions).",
                                  "Bitwarden JSON dışa aktarıldı (0600 izinleri).", language);
    if (omissions.isEmpty()) {
        return status;
    }
    // The format has no place for these: the user must know they are not in the file.
    std::vector<std::string> parts;
    // Categories with a zero count are skipped. English needs a singular and a plural, while
    // Turkish keeps the noun singular after a number, so one form is enough.
    const auto add = [&](std::size_t count, std::string_view one, std::string_view many, std::string_view turkish) {
        if (count > 0) {
            parts.push_back(std::to_string(count) + " " +
                            vornText(count == 1 ? one : many, turkish, language));
        }
    };
    add(omissions.sshPrivateKeys, "SSH private key", "SSH private keys", "SSH özel anahtarı");
    add(omissions.databaseConnections, "database connection", "database connections", "veritabanı bağlantısı");
    add(omissions.passkeys, "passkey", "passkeys", "geçiş anahtarı");
    std::string list;
    for (const std::string& part : parts) {
        list += list.empty() ? part : ", " + part;
    }
    return status + " " + vornText("Not included, Bitwarden has no place for them: ",
                                   "Bitwarden'da yerleri olmadığı için dahil edilmedi: ", language) + list + ".";
}

void ImportExportSheetView::exportCSV()
{
    exportTo(
        "VornKelo-Export.csv", "Export Unencrypted CSV", "Şifresiz CSV Dışa Aktar",
        [this](const std::filesystem::path& target) {
            ImportExportEngine::exportCSVFile(m_items.document().items, target);
        },
        vornText("Exported formula-safe CSV (0600 permissions).",
                 "Formül güvenli CSV dışa aktarıldı (0600 izinleri).", m_settingsAndLinks.language()));
}

// Clears the flag and then closes the dialog. The call names QDialog because a plain reject()
// would land in the override below, which calls this method again without end.
void ImportExportSheetView::dismiss()
{
    m_vaultFiles.setShowImportExportSheet(false);
    QDialog::reject();
}

// QDialog calls this for Escape and for closing the window. Sending it through dismiss() makes
// those routes clear the flag just as the buttons do; otherwise the view model would still regard
// the sheet as open.
void ImportExportSheetView::reject()
{
    dismiss();
}

// Fills the whole sheet with the ground; the child widgets are painted afterwards, on top of it.
void ImportExportSheetView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    VornGroundBackground::paint(painter, QRectF(rect()), VornProductPalette::deepEmerald);
}
