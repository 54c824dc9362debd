#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "kelo/app/views/tools/ImportExportFileWork.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/language/VornLanguage.h"

class KeloStudioSession;
class KeloStudioVaultFiles;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;
class QLabel;
class VornGlassButton;
class VornPrimaryButton;

// What a Bitwarden JSON export leaves out because the format has no place for it, counted in items, so the user
// learns which secrets did not go into the file.
struct BitwardenExportOmissions {
    std::size_t sshPrivateKeys = 0;
    std::size_t databaseConnections = 0;
    std::size_t passkeys = 0;

    [[nodiscard]] bool isEmpty() const noexcept { return sshPrivateKeys == 0 && databaseConnections == 0 && passkeys == 0; }
    // Over every item the export is given: an SSH private key, a database item's connection (host, port,
    // database, engine), a passkey's relying party or credential.
    [[nodiscard]] static BitwardenExportOmissions of(const std::vector<VaultItem>& items);
};

// The sheet that moves secrets into and out of the open vault: five imports (read and parsed off the GUI thread,
// then handed to the view model), two plain exports written owner-only, and the encrypted backup. One status
// line reports the last import or export. Closing it clears the view model's flag.
class ImportExportSheetView : public QDialog {
public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 420;

    ImportExportSheetView(KeloStudioSession& session, KeloStudioVaultFiles& vaultFiles, KeloStudioItems& items,
                          KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<std::string>& statusMessage() const noexcept { return m_statusMessage; }
    [[nodiscard]] bool isError() const noexcept { return m_isError; }
    // An import is being read or parsed.
    [[nodiscard]] bool isBusy() const noexcept { return m_busy; }

    void importBitwarden();
    void importKeePassXML();
    void importOnePassword1PUX();
    void importCSV();
    void importDotEnv();
    void exportBitwarden();
    void exportCSV();
    void dismiss();

    [[nodiscard]] VornGlassButton* importButton(ImportExportFileWork::Source source) const;
    [[nodiscard]] VornGlassButton* dotEnvButton() const noexcept { return m_dotEnv; }
    [[nodiscard]] VornPrimaryButton* backupButton() const noexcept { return m_backup; }
    [[nodiscard]] VornGlassButton* exportBitwardenButton() const noexcept { return m_exportBitwarden; }
    [[nodiscard]] VornGlassButton* exportCSVButton() const noexcept { return m_exportCSV; }
    [[nodiscard]] VornPrimaryButton* doneButton() const noexcept { return m_done; }
    [[nodiscard]] QLabel* statusLine() const noexcept { return m_status; }

    // The status after a Bitwarden export: what the file holds, then what it left out, with counts.
    [[nodiscard]] static std::string bitwardenExportStatus(const BitwardenExportOmissions& omissions,
                                                           VornLanguage language);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void build();
    void setStatus(std::string message, bool isError);
    void setBusy(bool busy);
    void fitHeight();
    [[nodiscard]] std::optional<std::filesystem::path> chooseImportFile(std::vector<std::string> nameFilters);
    // Runs `work` on the thread pool; its result comes back here unless the sheet is gone or the session changed.
    void runImport(std::function<ImportExportFileWork::Imported()> work);
    // Asks for a file of one of these names and imports it as `source` on the worker.
    void importFileOf(ImportExportFileWork::Source source, std::vector<std::string> nameFilters);
    void exportTo(const std::string& proposedName, const char* titleEN, const char* titleTR,
                  const std::function<void(const std::filesystem::path&)>& write, const std::string& success);
    KeloStudioSession& m_session;
    KeloStudioVaultFiles& m_vaultFiles;
    KeloStudioItems& m_items;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::optional<std::string> m_statusMessage;
    bool m_isError = false;
    bool m_busy = false;
    // Raised by every lock, unlock and vault switch: an import read for one session never lands in another.
    std::uint64_t m_sessionGeneration = 0;

    VornGlassButton* m_importButtons[4] = {};
    VornGlassButton* m_dotEnv = nullptr;
    VornPrimaryButton* m_backup = nullptr;
    VornGlassButton* m_exportBitwarden = nullptr;
    VornGlassButton* m_exportCSV = nullptr;
    VornPrimaryButton* m_done = nullptr;
    QLabel* m_status = nullptr;
};
