#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QThreadPool>

#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/GeneratedSSHKeyPair.h"
#include "kelo/core/services/SSHKeyType.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/core/VornRandomSource.h"

// The editor's working copy of one item and the little form state around it. The sheet's sections edit it; the
// vault sees nothing until Save hands `cleanedForSave()` to the view model. Every change emits `changed()`.
// Background work of the editor comes back through queued calls bound to it, so a result that arrives after the
// sheet is gone is dropped. Attachment reads run on this object's own pool; work that waits for a child process
// (QR decoding, key generation) runs where closing the editor never waits for it.
// The draft's secrets are wiped when the object is destroyed or `wipeDraftSecrets()` is called.
class VaultItemEditorUIState final : public QObject {
    Q_OBJECT

public:
    // `existingItem` is copied whole; without one a new draft of `initialKind` with the editor's defaults.
    // `clock` and `random` must outlive this object; new entries and fields draw their ids from `random`.
    VaultItemEditorUIState(const std::optional<VaultItem>& existingItem, VaultItemKind initialKind,
                           const VornClock& clock, VornRandomSource& random, QObject* parent = nullptr);
    ~VaultItemEditorUIState() override;

    VaultItemEditorUIState(const VaultItemEditorUIState&) = delete;
    VaultItemEditorUIState& operator=(const VaultItemEditorUIState&) = delete;

    // A new item as the editor starts one: development environment, the SSH and database defaults of every
    // item, every date read from the clock on its own.
    [[nodiscard]] static VaultItem makeNewDraft(VaultItemKind kind, const VornClock& clock, VornRandomSource& random);

    // ---- The seven published fields.
    [[nodiscard]] const VaultItem& draft() const noexcept { return m_draft; }
    // Changes the draft in place and announces it.
    void editDraft(const std::function<void(VaultItem&)>& change);
    [[nodiscard]] const std::string& tagsText() const noexcept { return m_tagsText; }
    void setTagsText(std::string text);
    [[nodiscard]] const std::string& bulkEnvPaste() const noexcept { return m_bulkEnvPaste; }
    void setBulkEnvPaste(std::string text);
    // Why the last paste was not parsed (it was larger than an import takes); cleared when the paste changes.
    [[nodiscard]] const std::optional<std::string>& bulkEnvPasteError() const noexcept { return m_bulkEnvPasteError; }
    [[nodiscard]] bool showBulkEnvBox() const noexcept { return m_showBulkEnvBox; }
    void setShowBulkEnvBox(bool value);
    [[nodiscard]] bool isGeneratingSSH() const noexcept { return m_isGeneratingSSH; }
    void setIsGeneratingSSH(bool value);
    [[nodiscard]] const std::optional<std::string>& qrScanFeedback() const noexcept { return m_qrScanFeedback; }
    [[nodiscard]] bool qrScanIsError() const noexcept { return m_qrScanIsError; }
    void setQRScanFeedback(std::string text, bool isError);

    // ---- Save.
    // Tags from the comma-separated text: pieces trimmed, empty ones dropped, order, case and repeats kept.
    [[nodiscard]] static std::vector<std::string> tagsFromText(std::string_view text);
    // The item Save stores: the draft with tags rebuilt from `tagsText`, .env entries without a key and custom
    // fields without a label dropped. Nothing else is touched (the title stays untrimmed).
    [[nodiscard]] static VaultItem cleanedForSave(const VaultItem& draft, std::string_view tagsText);
    [[nodiscard]] VaultItem cleanedForSave() const { return cleanedForSave(m_draft, m_tagsText); }
    // Save is possible while the title holds more than white space.
    [[nodiscard]] bool canSave() const;
    // Whether Save would now store something other than what the editor opened with, or the paste box holds
    // text: what leaving without saving would lose.
    [[nodiscard]] bool hasChanges() const;
    // Whether Save would now store something other than what the editor opened with.
    [[nodiscard]] bool itemChanged() const;

    // ---- Edits the sections make.
    void addEnvEntry();
    void removeEnvEntry(const VornUUID& id);
    // Parses the paste box as .env text, appends what it yields, empties and closes the box. A paste larger than
    // a .env file import takes (`maxBulkEnvPasteBytes`) is not parsed: the box stays as it is and
    // `bulkEnvPasteError` says why. A paste above `foregroundPasteBytes` is parsed on the
    // pool: the box empties at once, `isParsingBulkEnvPaste` holds until the entries are appended, and a further
    // call meanwhile does nothing.
    void appendBulkEnvPaste();
    [[nodiscard]] bool isParsingBulkEnvPaste() const noexcept { return m_isParsingBulkEnvPaste; }
    static constexpr std::size_t foregroundPasteBytes = std::size_t{256} * 1024;
    // Pasted .env text is read up to the size of a .env file: tiny lines make entries of many times their size.
    static constexpr std::size_t maxBulkEnvPasteBytes = SSHKeyAndEnvService::maximumEnvFileBytes;
    void addCustomField();
    void removeCustomField(const VornUUID& id);
    void appendAttachment(VaultAttachment attachment);
    void removeAttachment(const VornUUID& id);
    // The user changed the public key: the fingerprint follows it, and a line that does not parse clears it
    // rather than leave the fingerprint of the key that was there before.
    void editPublicKey(std::string publicKey);
    // Picks the first usable one-time-code payload of a scan and writes it into the draft, filling an empty
    // title and user name; the feedback line says what happened, in `language`.
    void applyScannedOTPPayloads(const std::vector<std::string>& payloads, VornLanguage language);
    // A finished inline key generation: the key material replaces what the draft held, an untitled draft gets
    // "SSH Key (ED25519)" or "(RSA4096)".
    void applyGeneratedSSHKey(GeneratedSSHKeyPair pair, SSHKeyType requestedType);
    // Makes a key pair; blocks its caller. The real one runs ssh-keygen with an empty passphrase.
    using SSHKeyMaker = std::function<GeneratedSSHKeyPair(SSHKeyType type, const std::string& comment)>;
    void setSSHKeyMaker(SSHKeyMaker maker) { m_sshKeyMaker = std::move(maker); }
    // Generates a key pair on the pool and applies it when it is done; `isGeneratingSSH` is set meanwhile. A
    // failure leaves the draft as it was, clears the busy flag and goes to `onFailure` (on this thread).
    void generateInlineSSHKey(SSHKeyType type, std::function<void(std::exception_ptr)> onFailure);
    // The comment of an inline key: the user name as typed, else "vornkelo@mac".
    [[nodiscard]] std::string sshKeyComment() const;

    // Overwrites and empties every secret the draft and the paste box hold (passwords, keys, card data, seeds,
    // values, notes, attachment bytes). Used when the sheet is dismissed without saving, and on destruction.
    void wipeDraftSecrets() noexcept;
    // The same for any copy of an item the editor made (the item handed to the view model on Save).
    static void wipeSecrets(VaultItem& item) noexcept;

    // ---- Background work.
    // Runs `job` on this object's pool; the destructor waits for jobs that are running.
    void runInBackground(std::function<void()> job);
    // Runs `body` on this object's thread later, unless this object is gone by then.
    void postToSelf(std::function<void()> body);
    // Runs `job`, which waits for a child process, on a pool that neither this object nor the application waits
    // for. The job must not touch this object: it hands its result to `post`, which runs the body on this
    // object's thread later, or drops it once this object is gone.
    using Post = std::function<void(std::function<void()> body)>;
    void runChildProcessJob(std::function<void(const Post& post)> job);

    // The QR reader program the scans run; the one installed beside the application unless a test names another.
    [[nodiscard]] const std::filesystem::path& qrReaderProgram() const noexcept { return m_qrReaderProgram; }
    void setQRReaderProgram(std::filesystem::path program) { m_qrReaderProgram = std::move(program); }

    static constexpr std::string_view defaultSSHKeyComment = "vornkelo@mac";

signals:
    void changed();

private:
    void appendParsedEnvEntries(std::vector<EnvEntry> parsed);

    VornRandomSource& m_random;
    VaultItem m_draft;
    std::string m_tagsText;
    // What Save would have stored right after opening; wiped with the draft.
    VaultItem m_unchanged;
    std::string m_bulkEnvPaste;
    std::optional<std::string> m_bulkEnvPasteError;
    bool m_showBulkEnvBox = false;
    bool m_isParsingBulkEnvPaste = false;
    bool m_isGeneratingSSH = false;
    std::optional<std::string> m_qrScanFeedback;
    bool m_qrScanIsError = false;
    SSHKeyMaker m_sshKeyMaker;
    std::filesystem::path m_qrReaderProgram;
    // Where child-process jobs post their results: this object while it lives, nothing after.
    struct Mailbox {
        std::mutex lock;
        VaultItemEditorUIState* owner = nullptr;
    };
    std::shared_ptr<Mailbox> m_mailbox;
    // Declared last: destroyed first, waiting for the jobs still running.
    std::unique_ptr<QThreadPool> m_workers;
};
