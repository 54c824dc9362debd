#include "KeloToolsViewFixture.h"
#include "SystemSources.h"

#include <sys/stat.h>

#include <fstream>

#include <QLabel>

#include "FakeRandomSource.h"
#include "VornTestBytes.h"
#include "kelo/app/views/tools/ImportExportFileWork.h"
#include "kelo/app/views/tools/ImportExportSheetView.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"

namespace {

namespace fs = std::filesystem;
using Source = ImportExportFileWork::Source;

class ImportExportSheetViewTest : public KeloToolsViewTest {
protected:
    fs::path writeFile(const std::string& folder, const std::string& name, const std::string& text)
    {
        const fs::path dir = root() / folder;
        fs::create_directories(dir);
        std::ofstream(dir / name) << text;
        return dir / name;
    }

    void waitForImport(ImportExportSheetView& sheet)
    {
        ASSERT_TRUE(waitUntil([&] { return !sheet.isBusy(); }));
        VornQtTestSupport::settle();
    }
};

TEST(ImportExportFileWorkRules, DotEnvEnvironmentFollowsOnlyTheFilesOwnName)
{
    struct Case {
        const char* path;
        SecretEnvironment environment;
        const char* title;
    };
    const Case cases[] = {
        {"/w/api/.env.production", SecretEnvironment::production, "api (.env.production)"},
        {"/w/api/.env.prod", SecretEnvironment::production, "api (.env.prod)"},
        {"/w/api/prod.env", SecretEnvironment::production, "api (prod.env)"},
        {"/w/api/reproduce.env", SecretEnvironment::production, "api (reproduce.env)"},
        {"/w/api/.env.PROD", SecretEnvironment::development, "api (.env.PROD)"},
        {"/w/api/.env.Production", SecretEnvironment::development, "api (.env.Production)"},
        {"/w/prod-api/.env", SecretEnvironment::development, "prod-api (.env)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const VaultItem item = ImportExportFileWork::makeDotEnvItem(c.path, {}, systemClock(), systemRandom());
        EXPECT_EQ(item.environment, c.environment);
        EXPECT_EQ(item.title, c.title);
        EXPECT_EQ(item.kind, VaultItemKind::envSecret);
        EXPECT_EQ(item.url, c.path);
        EXPECT_EQ(item.tags, (std::vector<std::string>{"dotenv", "imported"}));
    }
}

// Folder and file names are bytes: the title and address hold only text the vault can store.
TEST_F(ImportExportSheetViewTest, ADotEnvFileWhoseNamesAreNotUTF8GivesAnItemTheVaultCanSave)
{
    const VaultItem item =
        ImportExportFileWork::makeDotEnvItem("/w/ap\xffi/.env.\xfeprod", {}, systemClock(), systemRandom());
    EXPECT_EQ(item.title, "ap\uFFFDi (.env.\uFFFDprod)");
    EXPECT_EQ(item.url, "/w/ap\uFFFDi/.env.\uFFFDprod");
    EXPECT_EQ(item.environment, SecretEnvironment::production);
}

TEST_F(ImportExportSheetViewTest, AnImportThroughThePanelLandsInTheVaultAndNamesTheFile)
{
    KeloStudioViewModel& vm = openVault();
    vm.vaultFiles().setShowImportExportSheet(true);
    ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet.show();
    EXPECT_FALSE(sheet.statusLine()->isVisible());
    shotAt(sheet, "import-export", ImportExportSheetView::sheetWidth, sheet.height());

    // A cancelled panel changes nothing.
    click(sheet.importButton(Source::bitwardenJSON));
    EXPECT_FALSE(sheet.statusMessage());

    const fs::path bitwarden = root() / "bitwarden-export.json";
    fs::copy_file(VornTestFiles::dataPath("imports/bitwarden-export.json"), bitwarden);
    dialogs->nextOpen = bitwarden;
    click(sheet.importButton(Source::bitwardenJSON));
    waitForImport(sheet);
    ASSERT_TRUE(sheet.statusMessage());
    EXPECT_FALSE(sheet.isError()) << *sheet.statusMessage();
    const std::size_t imported = vm.items().document().items.size();
    ASSERT_GT(imported, 0U);
    EXPECT_EQ(*sheet.statusMessage(), "Imported " + std::to_string(imported) + " items from bitwarden-export.json.");
    EXPECT_EQ(vm.context().toastMessage(), "Imported " + std::to_string(imported) + " items from Bitwarden JSON");
    EXPECT_EQ(vm.items().selectedItemID(), vm.items().document().items.front().id);
    shotAt(sheet, "import-export-status", ImportExportSheetView::sheetWidth, sheet.height());

    // A .env file: one bundle, titled after its folder.
    dialogs->nextOpen = writeFile("api", ".env", "# token\nAPI_TOKEN=abc123456\nPORT=8080\n");
    click(sheet.dotEnvButton());
    waitForImport(sheet);
    EXPECT_EQ(*sheet.statusMessage(), "Imported 2 keys into 'api (.env)'.");
    EXPECT_EQ(vm.items().document().items.front().title, "api (.env)");

    // Lines a process environment cannot hold are left out, and the status says how many.
    dialogs->nextOpen = writeFile("nul", ".env", std::string("A=1\nB=x\0y\nC\0D=2\n", 16));
    click(sheet.dotEnvButton());
    waitForImport(sheet);
    EXPECT_EQ(*sheet.statusMessage(), "Imported 1 keys into 'nul (.env)'. Left out 2 lines holding a NUL character.");
    shotAt(sheet, "import-export-dotenv-left-out", ImportExportSheetView::sheetWidth, sheet.height());

    // Only comments: an error status and nothing imported.
    const std::size_t before = vm.items().document().items.size();
    dialogs->nextOpen = writeFile("api", "empty.env", "# nothing here\n\n");
    click(sheet.dotEnvButton());
    waitForImport(sheet);
    EXPECT_EQ(*sheet.statusMessage(), "No KEY=VALUE entries found in empty.env.");
    EXPECT_TRUE(sheet.isError());
    EXPECT_EQ(vm.items().document().items.size(), before);

    // Broken input: the parser's description, nothing imported.
    dialogs->nextOpen = writeFile("in", "broken.csv", "just one line");
    click(sheet.importButton(Source::csv));
    waitForImport(sheet);
    EXPECT_EQ(*sheet.statusMessage(), "CSV file has no valid header row.");
    EXPECT_TRUE(sheet.isError());
    EXPECT_EQ(vm.items().document().items.size(), before);
    shotAt(sheet, "import-export-error", ImportExportSheetView::sheetWidth, sheet.height());

    flushSaves();
    EXPECT_EQ(readVaultFile().items.size(), before);
}

// A CSV whose quote never closes still imports, and the status says where the quote opened, in the sheet's language.
TEST_F(ImportExportSheetViewTest, ACSVQuoteLeftOpenIsReportedInTheStatus)
{
    KeloStudioViewModel& vm = openVault();
    const std::size_t before = vm.items().document().items.size();
    const fs::path csv = writeFile("in", "stray.csv", "name,password\nOne,p1\nTwo,\"p2\nThree,p3\n");
    struct Case {
        VornLanguage language;
        std::string status;
        const char* shot;
    };
    const Case cases[] = {
        {VornLanguage::en,
         "Imported 2 logins from stray.csv. Warning: a quote opened on line 3 is never closed, so everything after it "
         "was read as one field. Check the file.",
         "import-export-csv-warning"},
        {VornLanguage::tr,
         "stray.csv dosyasından 2 giriş içe aktarıldı. Uyarı: 3. satırda açılan tırnak hiç kapanmıyor; ondan sonraki her şey tek "
         "bir alan olarak okundu. Dosyayı kontrol edin.",
         "import-export-csv-warning-tr"},
    };
    for (const Case& c : cases) {
        vm.settingsAndLinks().setLanguage(c.language);
        ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
        sheet.show();
        dialogs->nextOpen = csv;
        click(sheet.importButton(Source::csv));
        waitForImport(sheet);
        ASSERT_TRUE(sheet.statusMessage());
        EXPECT_EQ(*sheet.statusMessage(), c.status);
        EXPECT_TRUE(sheet.isError());
        shotAt(sheet, c.shot, ImportExportSheetView::sheetWidth, sheet.height());
    }
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
    EXPECT_EQ(vm.items().document().items.size(), before + 4);
}

// The sheet's work runs on a pool thread, yet it reads the view model's clock and random source, never the
// system's.
TEST_F(ImportExportSheetViewTest, AnImportIsStampedByTheViewModelsClockAndDrawsItsIdsFromItsRandomSource)
{
    // A pattern of prime length: ids drawn from it do not repeat within an import.
    std::vector<std::uint8_t> pattern;
    for (int i = 0; i < 251; ++i) {
        pattern.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    auto seeded = std::make_shared<FakeRandomSource>(pattern);
    random = seeded;
    KeloStudioViewModel& vm = openVault();
    clock->set(std::chrono::system_clock::time_point(std::chrono::seconds(1'650'000'000)) +
               std::chrono::milliseconds(250));
    vm.vaultFiles().setShowImportExportSheet(true);
    ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet.show();

    struct Case {
        Source source;
        const char* file;
    };
    for (const Case& c : {Case {Source::csv, "lastpass-style.csv"}, Case {Source::bitwardenJSON, "bitwarden-export.json"}}) {
        SCOPED_TRACE(c.file);
        const fs::path file = root() / c.file;
        fs::copy_file(VornTestFiles::dataPath(std::string("imports/") + c.file), file);
        const std::size_t drawnBefore = seeded->bytesDrawn();
        const std::size_t before = vm.items().document().items.size();
        dialogs->nextOpen = file;
        click(sheet.importButton(c.source));
        waitForImport(sheet);
        ASSERT_FALSE(sheet.isError()) << sheet.statusMessage().value_or("");
        ASSERT_GT(vm.items().document().items.size(), before);
        const VaultItem& item = vm.items().document().items.front();
        EXPECT_EQ(item.createdAt, std::chrono::system_clock::time_point(std::chrono::seconds(1'650'000'000)));
        EXPECT_EQ(item.updatedAt, item.createdAt);
        EXPECT_GE(seeded->bytesDrawn() - drawnBefore, (vm.items().document().items.size() - before) * 16);
    }

    dialogs->nextOpen = writeFile("api", ".env", "API_TOKEN=abc123456\nPORT=8080\n");
    const std::size_t drawnBefore = seeded->bytesDrawn();
    click(sheet.dotEnvButton());
    waitForImport(sheet);
    const VaultItem& bundle = vm.items().document().items.front();
    ASSERT_EQ(bundle.title, "api (.env)");
    EXPECT_EQ(bundle.createdAt, std::chrono::system_clock::time_point(std::chrono::seconds(1'650'000'000)));
    // One id for the bundle, one for each of its two entries.
    EXPECT_GE(seeded->bytesDrawn() - drawnBefore, 3U * 16U);
}

TEST_F(ImportExportSheetViewTest, OnlyRegularFilesAreReadAndAnArchiveFifoNeverReachesUnzip)
{
    KeloStudioViewModel& vm = openVault();
    vm.vaultFiles().setShowImportExportSheet(true);
    ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet.show();
    const fs::path fifo = root() / "export.1pux";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (Source source : {Source::onePassword, Source::bitwardenJSON}) {
        dialogs->nextOpen = fifo;
        click(sheet.importButton(source));
        waitForImport(sheet);
        ASSERT_TRUE(sheet.statusMessage());
        EXPECT_TRUE(sheet.isError());
    }
    dialogs->nextOpen = makeFolder("a-folder");
    click(sheet.dotEnvButton());
    waitForImport(sheet);
    EXPECT_TRUE(sheet.isError());
    EXPECT_TRUE(vm.items().document().items.empty());
}

// Every status line of the sheet is in the interface language.
TEST_F(ImportExportSheetViewTest, EveryStatusIsTurkishInTurkish)
{
    KeloStudioViewModel& vm = openVault();
    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    vm.vaultFiles().setShowImportExportSheet(true);
    ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet.show();
    const fs::path bitwarden = root() / "bitwarden-export.json";
    fs::copy_file(VornTestFiles::dataPath("imports/bitwarden-export.json"), bitwarden);
    const fs::path keepass = root() / "keepass.xml";
    fs::copy_file(VornTestFiles::dataPath("imports/keepassxc-export.xml"), keepass);
    const auto count = [](Source source, const fs::path& file) {
        return std::to_string(
            ImportExportFileWork::importFile(source, file, systemClock(), systemRandom(), VornLanguage::en).items.size());
    };
    struct Case {
        const char* name;
        fs::path file;
        QAbstractButton* button;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"items", bitwarden, sheet.importButton(Source::bitwardenJSON),
         "bitwarden-export.json dosyasından " + count(Source::bitwardenJSON, bitwarden) + " öğe içe aktarıldı."},
        {"entries", keepass, sheet.importButton(Source::keePassXML),
         "keepass.xml dosyasından " + count(Source::keePassXML, keepass) + " kayıt içe aktarıldı."},
        {"logins", writeFile("tr", "in.csv", "name,password\nOne,p1\n"), sheet.importButton(Source::csv),
         "in.csv dosyasından 1 giriş içe aktarıldı."},
        {"keys", writeFile("api", ".env", "A=1\nB=2\n"), sheet.dotEnvButton(), "'api (.env)' öğesine 2 anahtar aktarıldı."},
        {"left out", writeFile("nul", ".env", std::string("A=1\nB=x\0y\n", 10)), sheet.dotEnvButton(),
         "'nul (.env)' öğesine 1 anahtar aktarıldı. NUL karakteri içeren 1 satır dışarıda bırakıldı."},
        {"nothing", writeFile("tr", "empty.env", "# yok\n"), sheet.dotEnvButton(),
         "empty.env dosyasında KEY=VALUE kaydı bulunamadı."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->nextOpen = c.file;
        click(c.button);
        waitForImport(sheet);
        ASSERT_TRUE(sheet.statusMessage());
        EXPECT_EQ(*sheet.statusMessage(), c.status);
    }
    shotAt(sheet, "import-export-status-tr", ImportExportSheetView::sheetWidth, sheet.height());

    dialogs->nextSave = makeFolder("out-tr") / "export.csv";
    click(sheet.exportCSVButton());
    EXPECT_EQ(*sheet.statusMessage(), "Formül güvenli CSV dışa aktarıldı (0600 izinleri).");
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
}

TEST_F(ImportExportSheetViewTest, PlainExportsAreOwnerOnlyAndHoldTrashedItemsToo)
{
    KeloStudioViewModel& vm = openVault();
    VaultItem kept = VaultItem::makeNew(VaultItemKind::login, "Kept", SecretEnvironment::personal, systemClock(), systemRandom());
    kept.password = "=SUM(A1)";
    vm.items().upsertItem(kept);
    VaultItem trashed = VaultItem::makeNew(VaultItemKind::login, "Trashed", SecretEnvironment::personal, systemClock(), systemRandom());
    vm.items().upsertItem(trashed);
    vm.items().moveToTrash(trashed);
    vm.vaultFiles().setShowImportExportSheet(true);
    ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet.show();

    const fs::path csv = makeFolder("out") / "export.csv";
    {
        std::ofstream(csv) << "old content";
    }
    dialogs->nextSave = csv;
    click(sheet.exportCSVButton());
    EXPECT_EQ(*sheet.statusMessage(), "Exported formula-safe CSV (0600 permissions).");
    EXPECT_FALSE(sheet.isError());
    EXPECT_EQ(dialogs->titles.back(), "Export Unencrypted CSV");
    struct stat status {};
    ASSERT_EQ(::stat(csv.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    const std::string text = VornTestFiles::readText(csv);
    EXPECT_TRUE(text.starts_with(std::string(ImportExportEngine::csvExportHeader)));
    EXPECT_NE(text.find("Trashed"), std::string::npos);
    EXPECT_NE(text.find("'=SUM(A1)"), std::string::npos);

    const fs::path json = root() / "out" / "export.json";
    dialogs->nextSave = json;
    click(sheet.exportBitwardenButton());
    EXPECT_EQ(*sheet.statusMessage(), "Exported Bitwarden JSON (0600 permissions).");
    EXPECT_NE(VornTestFiles::readText(json).find("\"Kept\""), std::string::npos);

    // A target that cannot be written: the error, and the status says so.
    dialogs->nextSave = root() / "missing-folder" / "x.csv";
    click(sheet.exportCSVButton());
    EXPECT_TRUE(sheet.isError());

    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    ImportExportSheetView turkish(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    turkish.show();
    EXPECT_EQ(turkish.doneButton()->accessibleName().toStdString(), "Tamam");
    EXPECT_EQ(turkish.importButton(Source::csv)->accessibleName().toStdString(), "1Password / Chrome / Safari CSV");
    shotAt(turkish, "import-export-tr", ImportExportSheetView::sheetWidth, turkish.height());
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
}

TEST_F(ImportExportSheetViewTest, ABitwardenExportSaysWhatItLeftOutWithCounts)
{
    KeloStudioViewModel& vm = openVault();
    const auto add = [&](VaultItemKind kind, const std::string& title, const std::function<void(VaultItem&)>& fill) {
        VaultItem item = VaultItem::makeNew(kind, title, SecretEnvironment::personal, systemClock(), systemRandom());
        fill(item);
        vm.items().upsertItem(item);
    };
    add(VaultItemKind::sshKey, "Deploy key", [](VaultItem& i) { i.ssh.edit().privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----"; });
    add(VaultItemKind::sshKey, "Public only", [](VaultItem& i) { i.ssh.edit().publicKey = "ssh-ed25519 AAAA"; });
    add(VaultItemKind::database, "Orders", [](VaultItem& i) { i.database.edit().name = "orders"; });
    add(VaultItemKind::database, "Analytics", [](VaultItem& i) { i.database.edit().name = "analytics"; });
    add(VaultItemKind::passkey, "Forge", [](VaultItem& i) { i.passkey.edit().rpID = "forge.example"; });
    vm.vaultFiles().setShowImportExportSheet(true);
    ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet.show();

    dialogs->nextSave = makeFolder("out") / "export.json";
    click(sheet.exportBitwardenButton());
    EXPECT_FALSE(sheet.isError());
    EXPECT_EQ(*sheet.statusMessage(), "Exported Bitwarden JSON (0600 permissions). Not included, Bitwarden has no "
                                      "place for them: 1 SSH private key, 2 database connections, 1 passkey.");
    shotAt(sheet, "import-export-bitwarden-left-out", ImportExportSheetView::sheetWidth, sheet.height());

    struct Case {
        BitwardenExportOmissions omissions;
        VornLanguage language;
        std::string status;
    };
    for (const Case& c : {
             Case {{}, VornLanguage::en, "Exported Bitwarden JSON (0600 permissions)."},
             Case {{0, 0, 3}, VornLanguage::en,
                   "Exported Bitwarden JSON (0600 permissions). Not included, Bitwarden has no place for them: "
                   "3 passkeys."},
             Case {{2, 1, 0}, VornLanguage::tr,
                   "Bitwarden JSON dışa aktarıldı (0600 izinleri). Bitwarden'da yerleri olmadığı için dahil "
                   "edilmedi: 2 SSH özel anahtarı, 1 veritabanı bağlantısı."},
         }) {
        EXPECT_EQ(ImportExportSheetView::bitwardenExportStatus(c.omissions, c.language), c.status);
    }
}

TEST_F(ImportExportSheetViewTest, AnImportWhoseSheetClosedMeanwhileImportsNothing)
{
    KeloStudioViewModel& vm = openVault();
    vm.vaultFiles().setShowImportExportSheet(true);
    auto* sheet = new ImportExportSheetView(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet->show();
    const fs::path bitwarden = root() / "bitwarden-export.json";
    fs::copy_file(VornTestFiles::dataPath("imports/bitwarden-export.json"), bitwarden);
    dialogs->nextOpen = bitwarden;
    // No events between the click and the close: the file is still being read when the sheet goes.
    sheet->importButton(Source::bitwardenJSON)->click();
    EXPECT_TRUE(sheet->isBusy());
    delete sheet;
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_TRUE(vm.items().document().items.empty());
}

TEST_F(ImportExportSheetViewTest, DoneClearsTheFlagAndALockClosesTheSheet)
{
    KeloStudioViewModel& vm = openVault();
    vm.vaultFiles().setShowImportExportSheet(true);
    ImportExportSheetView sheet(vm.session(), vm.vaultFiles(), vm.items(), vm.settingsAndLinks());
    sheet.show();
    click(sheet.doneButton());
    EXPECT_FALSE(vm.vaultFiles().showImportExportSheet());
    EXPECT_FALSE(sheet.isVisible());

    vm.vaultFiles().setShowImportExportSheet(true);
    sheet.show();
    vm.session().lockVault(std::string("test"));
    VornQtTestSupport::settle();
    EXPECT_FALSE(sheet.isVisible());
}

} // namespace
