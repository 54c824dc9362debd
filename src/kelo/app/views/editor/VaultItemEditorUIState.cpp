/*
 * Holds an editor's working copy of a vault item and turns form edits, .env pastes, scanned codes
 * and generated keys into changes of that copy. Edits go through one function that alters the
 * draft and then signals the change, while a cleaned snapshot taken at opening serves as the
 * baseline for telling whether anything differs. Slow work leaves this thread by two routes: the
 * object's own pool, which destruction waits for, and a shared pool for child processes, which
 * reaches the object only through a locked mailbox. Results come back as queued calls, so the
 * draft is changed on the object's own thread. Buffers holding secrets are overwritten before they
 * are emptied or dropped.
 */
#include "kelo/app/views/editor/VaultItemEditorUIState.h"

#include <algorithm>

#include <QtCore/QMetaObject>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/QRCodeReaderProcess.h"
#include "kelo/core/services/QRCodeService.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/language/VornText.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace {

void wipeText(std::string& text) noexcept
{
    // Overwriting has to come before `clear()`, which only sets the length to zero and would leave
    // the old characters in memory.
    vornSecureWipe(text.data(), text.size());
    text.clear();
}

// Builds the text that `tagsFromText` splits again: the tags "work" and "home" become "work,
// home". A stored tag that itself holds a comma comes back as two tags.
std::string joinedTags(const std::vector<std::string>& tags)
{
    std::string text;
    for (const std::string& tag : tags) {
        if (!text.empty()) {
            text += ", ";
        }
        text += tag;
    }
    return text;
}

} // namespace

// The members are initialized in the order the class declares them: the baseline `m_unchanged` is
// built from `m_draft` and `m_tagsText`, so both must stay declared before it. The baseline goes
// through the same cleaning as a later save, so tags that are merely re-split, or blank rows that
// are dropped, don't make a freshly opened item look changed.
VaultItemEditorUIState::VaultItemEditorUIState(const std::optional<VaultItem>& existingItem,
                                               VaultItemKind initialKind, const VornClock& clock,
                                               VornRandomSource& random, QObject* parent)
    : QObject(parent)
    , m_random(random)
    , m_draft(existingItem ? *existingItem : makeNewDraft(initialKind, clock, random))
    , m_tagsText(joinedTags(m_draft.tags))
    , m_unchanged(cleanedForSave(m_draft, m_tagsText))
    , m_qrReaderProgram(QRCodeReaderProcess::installedProgram())
    , m_mailbox(std::make_shared<Mailbox>())
    , m_workers(std::make_unique<QThreadPool>())
{
    m_mailbox->owner = this;
    m_workers->setMaxThreadCount(2);
    // Captures nothing of the editor, so a copy of this function can still run on the shared pool
    // after the editor is gone.
    m_sshKeyMaker = [](SSHKeyType type, const std::string& comment) {
        return SSHKeyAndEnvService::generateSSHKeyPair(type, comment, "");
    };
}

VaultItemEditorUIState::~VaultItemEditorUIState()
{
    {
        // A child-process job that finishes from now on drops its result instead of posting it here.
        const std::lock_guard guard(m_mailbox->lock);
        // Clearing the owner under the lock waits for a post already in progress. Jobs on the
        // shared pool are not waited for; they keep the mailbox alive through their own shared
        // pointer and find no owner in it.
        m_mailbox->owner = nullptr;
    }
    // Jobs on this pool may use `this`, so they must end before any member goes away. The wipe
    // follows, when no such job is left running.
    m_workers->waitForDone();
    wipeDraftSecrets();
}

VaultItem VaultItemEditorUIState::makeNewDraft(VaultItemKind kind, const VornClock& clock, VornRandomSource& random)
{
    VaultItem item;
    item.id = VornUUID::random(random);
    item.kind = kind;
    // The SSH and database defaults are filled in whatever `kind` is. As the constructor takes its
    // baseline from this draft, they don't count as changes.
    item.ssh.edit().keyType = std::string(VaultItem::defaultSSHKeyType);
    item.database.edit().host = std::string(VaultItem::defaultDBHost);
    item.database.edit().port = VaultItem::defaultDBPort;
    item.database.edit().engine = std::string(VaultItem::defaultDBEngine);
    item.environment = SecretEnvironment::development;
    item.isFavorite = false;
    item.createdAt = VornISO8601::wholeSeconds(clock.now());
    item.updatedAt = VornISO8601::wholeSeconds(clock.now());
    item.passwordChangedAt = VornISO8601::wholeSeconds(clock.now());
    return item;
}

void VaultItemEditorUIState::editDraft(const std::function<void(VaultItem&)>& change)
{
    // `change` runs once, before this function returns, so callers may capture locals by reference
    // and move from them. Edits grouped in one callback reach listeners as a single signal, with
    // no half-finished state between them.
    change(m_draft);
    emit changed();
}

void VaultItemEditorUIState::setTagsText(std::string text)
{
    m_tagsText = std::move(text);
    emit changed();
}

void VaultItemEditorUIState::setBulkEnvPaste(std::string text)
{
    // The old text is overwritten first, because the assignment below could release its buffer
    // with the characters still in it.
    wipeText(m_bulkEnvPaste);
    m_bulkEnvPaste = std::move(text);
    m_bulkEnvPasteError.reset();
    emit changed();
}

void VaultItemEditorUIState::setShowBulkEnvBox(bool value)
{
    m_showBulkEnvBox = value;
    emit changed();
}

void VaultItemEditorUIState::setIsGeneratingSSH(bool value)
{
    m_isGeneratingSSH = value;
    emit changed();
}

void VaultItemEditorUIState::setQRScanFeedback(std::string text, bool isError)
{
    m_qrScanFeedback = std::move(text);
    m_qrScanIsError = isError;
    emit changed();
}

std::vector<std::string> VaultItemEditorUIState::tagsFromText(std::string_view text)
{
    std::vector<std::string> tags;
    std::size_t start = 0;
    // The `<=` lets a last, empty piece through, which is then dropped; `substr` accepts a start
    // equal to the size. For "a,,b" (size 4) the pieces begin at 0, 2 and 3, giving "a", nothing
    // and "b"; the last search finds no comma, so `comma` is 4, `start` becomes 5 and the loop
    // ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string tag = VornUnicodeText::trimmed(text.substr(start, comma - start));
        if (!tag.empty()) {
            tags.push_back(std::move(tag));
        }
        start = comma + 1;
    }
    return tags;
}

VaultItem VaultItemEditorUIState::cleanedForSave(const VaultItem& draft, std::string_view tagsText)
{
    VaultItem copy = draft;
    copy.tags = tagsFromText(tagsText);
    // Only a blank key drops an entry, even if its value is filled in; an entry with a key and an
    // empty value stays. Custom fields are judged by their label in the same way.
    std::erase_if(copy.envEntries, [](const EnvEntry& entry) { return VornUnicodeText::isBlank(entry.key); });
    std::erase_if(copy.customFields, [](const CustomSecretField& field) { return VornUnicodeText::isBlank(field.label); });
    return copy;
}

bool VaultItemEditorUIState::canSave() const
{
    return KeloStudioEditorSheet::editorWouldSave(m_draft);
}

bool VaultItemEditorUIState::hasChanges() const
{
    // The paste box is checked first, which spares copying and comparing the whole item when it
    // holds text.
    return !m_bulkEnvPaste.empty() || itemChanged();
}

bool VaultItemEditorUIState::itemChanged() const
{
    // This is a full copy of the item, secrets included, so it is wiped once the comparison has
    // its result.
    VaultItem now = cleanedForSave();
    const bool changed = !(now == m_unchanged);
    wipeSecrets(now);
    return changed;
}

void VaultItemEditorUIState::addEnvEntry()
{
    EnvEntry entry;
    entry.id = VornUUID::random(m_random);
    entry.isSecret = true;
    editDraft([&](VaultItem& draft) { draft.envEntries.push_back(std::move(entry)); });
}

void VaultItemEditorUIState::removeEnvEntry(const VornUUID& id)
{
    editDraft([&](VaultItem& draft) {
        // The predicate takes a mutable reference so that it can wipe the value before the entry
        // is erased. An unknown id removes nothing, yet `changed()` is still emitted.
        std::erase_if(draft.envEntries, [&](EnvEntry& entry) {
            if (entry.id != id) {
                return false;
            }
            wipeText(entry.value);
            return true;
        });
    });
}

void VaultItemEditorUIState::appendBulkEnvPaste()
{
    // The limit itself is still accepted; one byte more is refused, with the pasted text left in
    // place.
    if (m_bulkEnvPaste.size() > maxBulkEnvPasteBytes) {
        m_bulkEnvPasteError = vornText("The pasted text is larger than 500 KB, the most a .env file may hold.",
                                       "Yapıştırılan metin, bir .env dosyasının en fazla tutabileceği 500 KB'tan büyük.");
        emit changed();
        return;
    }
    if (m_isParsingBulkEnvPaste) {
        return;
    }
    m_bulkEnvPasteError.reset();
    // The threshold is 256 * 1024 = 262144 bytes: a paste of exactly that size is parsed right
    // here, one of 262145 bytes goes to the pool.
    if (m_bulkEnvPaste.size() <= foregroundPasteBytes) {
        std::vector<EnvEntry> parsed = ImportExportEngine::parseDotEnvLines(m_bulkEnvPaste);
        // The box is emptied before the entries are appended, so listeners told of the new entries
        // already see it empty.
        wipeText(m_bulkEnvPaste);
        appendParsedEnvEntries(std::move(parsed));
        return;
    }
    // A long paste would hold the window still while it is read: it is read on the pool, and both the text and the
    // entries are wiped wherever they end, also when the editor is gone before they arrive.
    const auto wipedText = [](std::string* text) {
        wipeText(*text);
        delete text;
    };
    std::shared_ptr<std::string> paste(new std::string(std::move(m_bulkEnvPaste)), wipedText);
    // A moved-from string has an unspecified value, so it is cleared explicitly for the box to
    // read as empty.
    m_bulkEnvPaste.clear();
    m_isParsingBulkEnvPaste = true;
    emit changed();
    // Capturing `this` works here because the destructor waits for this pool. The job itself only
    // parses its own text; flags, draft and random source are left to the posted body.
    runInBackground([this, paste = std::move(paste)] {
        std::shared_ptr<std::vector<EnvEntry>> parsed(
            new std::vector<EnvEntry>(ImportExportEngine::parseDotEnvLines(*paste)), [](std::vector<EnvEntry>* entries) {
                for (EnvEntry& entry : *entries) {
                    wipeText(entry.value);
                }
                delete entries;
            });
        // Wipes the text as soon as it is parsed instead of waiting for the last shared pointer to
        // go. The deleter then meets an empty string, and still covers the case where this line is
        // not reached.
        wipeText(*paste);
        postToSelf([this, parsed = std::move(parsed)] {
            // Reset before the append, so that the signal sent by the append already shows the
            // parsing as finished.
            m_isParsingBulkEnvPaste = false;
            appendParsedEnvEntries(std::move(*parsed));
        });
    });
}

void VaultItemEditorUIState::appendParsedEnvEntries(std::vector<EnvEntry> parsed)
{
    // The box closes even when the text yielded no entries, and the edit below announces both
    // changes together.
    m_showBulkEnvBox = false;
    editDraft([&](VaultItem& draft) {
        for (EnvEntry& entry : parsed) {
            // Ids are drawn here, not while parsing, which keeps the random source off the pool
            // threads.
            entry.id = VornUUID::random(m_random);
            draft.envEntries.push_back(std::move(entry));
        }
    });
}

void VaultItemEditorUIState::addCustomField()
{
    CustomSecretField field;
    field.id = VornUUID::random(m_random);
    editDraft([&](VaultItem& draft) { draft.customFields.push_back(std::move(field)); });
}

void VaultItemEditorUIState::removeCustomField(const VornUUID& id)
{
    editDraft([&](VaultItem& draft) {
        std::erase_if(draft.customFields, [&](CustomSecretField& field) {
            if (field.id != id) {
                return false;
            }
            wipeText(field.value);
            return true;
        });
    });
}

void VaultItemEditorUIState::appendAttachment(VaultAttachment attachment)
{
    editDraft([&](VaultItem& draft) { draft.attachments.push_back(std::move(attachment)); });
}

void VaultItemEditorUIState::removeAttachment(const VornUUID& id)
{
    editDraft([&](VaultItem& draft) {
        std::erase_if(draft.attachments, [&](VaultAttachment& attachment) {
            if (attachment.id != id) {
                return false;
            }
            // The bytes are overwritten while the attachment still owns them; erasing it
            // afterwards releases the buffer.
            vornSecureWipe(attachment.data.data(), attachment.data.size());
            return true;
        });
    });
}

void VaultItemEditorUIState::editPublicKey(std::string publicKey)
{
    editDraft([&](VaultItem& draft) {
        // The fingerprint must be computed before the next statement moves `publicKey` away.
        draft.ssh.edit().fingerprint = SSHKeyAndEnvService::computeOpenSSHFingerprint(publicKey).value_or(std::string());
        draft.ssh.edit().publicKey = std::move(publicKey);
    });
}

void VaultItemEditorUIState::applyScannedOTPPayloads(const std::vector<std::string>& payloads, VornLanguage language)
{
    QRCodeService::OTPPayload chosen;
    try {
        // Throws when it finds no payload to use; the draft is untouched then, and only the
        // feedback line changes.
        chosen = QRCodeService::extractFirstOTPURI(payloads);
    } catch (...) {
        setQRScanFeedback(KeloErrorText::describe(std::current_exception(), language), true);
        return;
    }
    const OTPConfiguration& config = chosen.config;
    // Title and user name are one-line fields; a scanned label may carry any percent-encoded bytes.
    const std::string issuer = VornVisibleText::withoutControls(config.issuer);
    const std::string accountName = VornVisibleText::withoutControls(config.accountName);
    editDraft([&](VaultItem& draft) {
        // The previous seed is wiped before the new one is assigned, since the assignment may free
        // its buffer.
        wipeText(draft.totpURI);
        draft.totpURI = chosen.raw;
        // The issuer is preferred as title. With issuer "Example" and account "bob", a blank draft
        // gets the title "Example" and user name "bob"; without an issuer both become "bob". Text
        // the user already typed is kept.
        if (VornUnicodeText::isBlank(draft.title)) {
            if (!issuer.empty()) {
                draft.title = issuer;
            } else if (!accountName.empty()) {
                draft.title = accountName;
            }
        }
        if (VornUnicodeText::isBlank(draft.username) && !accountName.empty()) {
            draft.username = accountName;
        }
    });
    // The draft received a copy, so this second copy of the seed URI is wiped separately.
    wipeText(chosen.raw);
    const std::string issuerEN = issuer.empty() ? std::string("Verified") : issuer;
    const std::string issuerTR = issuer.empty() ? std::string("Doğrulandı") : issuer;
    setQRScanFeedback(vornText("Imported 2FA TOTP (" + issuerEN + ")", "2FA TOTP içe aktarıldı (" + issuerTR + ")",
                               std::nullopt, language),
                      false);
}

void VaultItemEditorUIState::applyGeneratedSSHKey(GeneratedSSHKeyPair pair, SSHKeyType requestedType)
{
    editDraft([&](VaultItem& draft) {
        wipeText(draft.ssh.edit().privateKey);
        draft.ssh.edit().privateKey = std::move(pair.privateKeyPEM);
        draft.ssh.edit().publicKey = std::move(pair.publicKeyOpenSSH);
        draft.ssh.edit().fingerprint = std::move(pair.fingerprintSHA256);
        // The stored type comes from the finished pair, while the title below is made from the
        // requested type.
        draft.ssh.edit().keyType = pair.keyType == SSHKeyType::rsa4096 ? "rsa4096" : "ed25519";
        if (draft.title.empty()) {
            draft.title = "SSH Key (" + VornUnicodeText::uppercased(rawValue(requestedType)) + ")";
        }
    });
    wipeText(pair.privateKeyPEM);
    // The flag drops after the edit, so listeners are signalled twice: first with the new key
    // while still busy, then as idle.
    m_isGeneratingSSH = false;
    emit changed();
}

void VaultItemEditorUIState::generateInlineSSHKey(SSHKeyType type,
                                                  std::function<void(std::exception_ptr)> onFailure)
{
    setIsGeneratingSSH(true);
    // The comment and a copy of the maker are taken now, on the calling thread, because the job
    // may outlive the editor. Inside the job `this` is only passed on to the posted bodies, which
    // run while the editor exists.
    runChildProcessJob([this, type, comment = sshKeyComment(), maker = m_sshKeyMaker,
                        onFailure = std::move(onFailure)](const Post& post) mutable {
        try {
            // A result that never gets applied (the sheet closed meanwhile) is still wiped.
            std::shared_ptr<GeneratedSSHKeyPair> pair(new GeneratedSSHKeyPair(maker(type, comment)),
                                                      [](GeneratedSSHKeyPair* p) {
                                                          wipeText(p->privateKeyPEM);
                                                          delete p;
                                                      });
            // The shared pointer makes the body copyable, as `std::function` requires, and its
            // deleter wipes the private key if the body is dropped.
            post([this, pair, type] { applyGeneratedSSHKey(std::move(*pair), type); });
        } catch (...) {
            post([this, error = std::current_exception(), onFailure = std::move(onFailure)] {
                // The busy flag is cleared before the callback runs, so `onFailure` finds the
                // editor idle and may start another generation.
                setIsGeneratingSSH(false);
                if (onFailure) {
                    onFailure(error);
                }
            });
        }
    });
}

std::string VaultItemEditorUIState::sshKeyComment() const
{
    const std::string oneLine = VornVisibleText::withoutControls(m_draft.username);
    return oneLine.empty() ? std::string(defaultSSHKeyComment) : oneLine;
}

void VaultItemEditorUIState::wipeDraftSecrets() noexcept
{
    // The baseline holds the same kinds of secrets as the draft, so both are wiped. No `changed()`
    // is emitted here.
    wipeSecrets(m_draft);
    wipeSecrets(m_unchanged);
    wipeText(m_bulkEnvPaste);
}

void VaultItemEditorUIState::wipeSecrets(VaultItem& item) noexcept
{
    wipeText(item.password);
    wipeText(item.totpURI);
    // An empty part holds nothing to wipe.
    if (item.ssh.isStored()) {
        wipeText(item.ssh.edit().privateKey);
    }
    if (item.card.isStored()) {
        wipeText(item.card.edit().number);
        wipeText(item.card.edit().cvv);
    }
    if (item.passkey.isStored()) {
        wipeText(item.passkey.edit().credentialID);
    }
    wipeText(item.notes);
    // Values are overwritten one by one before the lists are cleared below, because clearing
    // destroys the strings without overwriting them.
    for (EnvEntry& entry : item.envEntries) {
        wipeText(entry.value);
    }
    for (CustomSecretField& field : item.customFields) {
        wipeText(field.value);
    }
    for (PasswordHistoryEntry& entry : item.passwordHistory) {
        wipeText(entry.value);
    }
    for (VaultAttachment& attachment : item.attachments) {
        vornSecureWipe(attachment.data.data(), attachment.data.size());
        attachment.data.clear();
    }
    item.envEntries.clear();
    item.customFields.clear();
    item.passwordHistory.clear();
    item.attachments.clear();
}

void VaultItemEditorUIState::runInBackground(std::function<void()> job)
{
    vornStartWorker(*m_workers, std::move(job));
}

void VaultItemEditorUIState::postToSelf(std::function<void()> body)
{
    vornPostQueued(this, std::move(body));
}

void VaultItemEditorUIState::runChildProcessJob(std::function<void(const Post& post)> job)
{
    // Shared by every editor and never destroyed: its threads may still wait for a reader when the program ends.
    static QThreadPool* const childProcessWorkers = [] {
        auto* pool = new QThreadPool();
        pool->setMaxThreadCount(4);
        return pool;
    }();
    vornStartWorker(*childProcessWorkers, [job = std::move(job), mailbox = m_mailbox] {
        // `post` refers to the mailbox held by the running worker, so a job must call it before
        // returning and must not keep it for later.
        job([&mailbox](std::function<void()> body) {
            // Held while posting, so the owner cannot be destroyed between the check and the post.
            const std::lock_guard guard(mailbox->lock);
            if (mailbox->owner != nullptr) {
                vornPostQueued(mailbox->owner, std::move(body));
            }
        });
    });
}
