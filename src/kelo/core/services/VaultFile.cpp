#include "kelo/core/services/VaultFile.h"

#include <utility>

#include <sys/stat.h>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultFileMerge.h"
#include "kelo/core/services/VaultStore.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

VaultFile::VaultFile(Path path, std::shared_ptr<VaultFileOrders> orders)
    : m_path(std::move(path)), m_orders(orders ? std::move(orders) : VaultFileOrders::make())
{
}

VaultFileOrders::Identity VaultFile::orderedFile() const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_held.has_value()) {
            // The session's file, wherever the path leads now: its saves and its lock's write stay in one order.
            return *m_held;
        }
    }
    return VaultFileOrders::Identity::of(m_path);
}

void VaultFile::post(VaultFileSequence::Step step)
{
    m_orders->post(orderedFile(), std::move(step));
}

void VaultFile::postWhereThePathLeads(VaultFileSequence::Step step)
{
    const VaultFileOrders::Identity now = VaultFileOrders::Identity::of(m_path);
    std::optional<VaultFileOrders::Identity> held;
    {
        const std::lock_guard lock(m_mutex);
        held = m_held;
    }
    if (!held.has_value()) {
        m_orders->post(now, std::move(step));
        return;
    }
    m_orders->postAfter(*held, now, m_path, std::move(step));
}

void VaultFile::waitForSteps()
{
    // The held file's order first: a step handed on from there is in the path's order once it has run.
    m_orders->sequenceOf(orderedFile())->waitUntilIdle();
    m_orders->sequenceOf(VaultFileOrders::Identity::of(m_path))->waitUntilIdle();
}

std::size_t VaultFile::stepsWaiting() const
{
    return m_orders->sequenceOf(orderedFile())->waitingCount();
}

namespace {

std::mutex stepHookMutex;
VaultFile::StepHook stepHook;

} // namespace

void VaultFile::setStepHookForTesting(StepHook hook)
{
    const std::lock_guard lock(stepHookMutex);
    stepHook = std::move(hook);
}

void VaultFile::reach(const Path& vault, Step step, Point point)
{
    StepHook hook;
    {
        const std::lock_guard lock(stepHookMutex);
        hook = stepHook;
    }
    if (hook) {
        hook(vault, step, point);
    }
}

VaultFile::Basis VaultFile::basis() const
{
    const std::lock_guard lock(m_mutex);
    return m_basis;
}

VaultFile::Basis VaultFile::newBasis()
{
    const std::lock_guard lock(m_mutex);
    m_basis = ++m_lastBasis;
    return m_basis;
}

std::optional<VaultFileStamp> VaultFile::stamp() const
{
    const std::lock_guard lock(m_mutex);
    return m_stamp;
}

void VaultFile::remember(std::optional<VaultFileStamp> stamp)
{
    static_cast<void>(hold(std::move(stamp)));
}

bool VaultFile::hold(std::optional<VaultFileStamp> stamp, const std::optional<VaultFileStamp>* known)
{
    // Which file it is, found before the lock: it looks at the disk.
    std::optional<VaultFileOrders::Identity> identity;
    if (stamp.has_value()) {
        identity = VaultFileOrders::Identity::of(*stamp, m_path);
    }
    {
        const std::lock_guard lock(m_mutex);
        if (known != nullptr && m_stamp != *known) {
            return false;
        }
        m_stamp = std::move(stamp);
        m_held = identity;
    }
    if (identity.has_value()) {
        // A file just read or written, a new one after each save: the names that reach it find this order.
        m_orders->join(*identity);
    }
    return true;
}

bool VaultFile::hasChangedOnDisk()
{
    const std::optional<VaultFileStamp> known = stamp();
    if (!known.has_value()) {
        return false;
    }
    // Looked at without the lock: a look at a large file reads it whole.
    std::optional<VaultFileStamp> now;
    try {
        now = known->stillDescribing(m_path);
    } catch (const VornPrivateFile::FileError&) {
        // Its links go round in a loop: no other program's change, and nothing to merge or ask about.
        throw VaultStoreError::vaultPathLinkLoop(m_path);
    }
    if (!now.has_value()) {
        return true;
    }
    if (*now != *known) {
        // Only over the stamp that was compared: a save that finished meanwhile stamped what it wrote.
        static_cast<void>(hold(std::move(now), &known));
    }
    return false;
}

void VaultFile::checkUnchanged(std::optional<Basis> basis)
{
    if ((basis.has_value() && *basis != this->basis()) || hasChangedOnDisk()) {
        throw VaultStoreError::vaultChangedOnDisk(m_path);
    }
}

VaultFile::Action VaultFile::decide(Found found, Held held) noexcept
{
    switch (found) {
    case Found::unchanged:
        return Action::nothing;
    case Found::opensWithKey:
        // An open editor's draft is no change to the document: the editor itself keeps both versions of an item
        // changed under it.
        return held == Held::change ? Action::merge : Action::reload;
    case Found::needsAnotherPassword:
        // A lock now would lose what is held: only the user can give the password the file takes now.
        return held == Held::nothing ? Action::lockForPassword : Action::askForPassword;
    case Found::unreadable:
        // Nothing is taken in over the session's document; a held change is tried, so the user hears why not.
        return held == Held::change ? Action::merge : Action::nothing;
    }
    return Action::nothing;
}

VaultFile::Look VaultFile::look(const VaultStore& store, const VaultSessionKey& key, std::optional<Basis> basis)
{
    reach(m_path, Step::look, Point::start);
    try {
        // Another basis: the program's own merge wrote a document the session never took in.
        if ((!basis.has_value() || *basis == this->basis()) && !hasChangedOnDisk()) {
            return {};
        }
    } catch (...) {
        // Not even its place can be read now (a loop of links): nothing is taken in, and a save says why.
        return {};
    }
    try {
        reach(m_path, Step::look, Point::read);
        return Look{Found::opensWithKey, store.readVaultWithKey(m_path, key)};
    } catch (const VaultCryptoError& error) {
        if (error.errorCase() == VaultCryptoError::Case::authenticationFailed) {
            return Look{Found::needsAnotherPassword, std::nullopt};
        }
    } catch (const VaultStoreError& error) {
        if (error.errorCase() == VaultStoreError::Case::vaultNotFound) {
            return {}; // gone since: nothing of it can be lost
        }
    } catch (...) {
    }
    return Look{Found::unreadable, std::nullopt};
}

VaultFile::MergeAnswer VaultFile::merge(const VaultStore& store, const VaultDocument& session,
                                        const VaultDocumentChanges& changes,
                                        const std::shared_ptr<VaultSessionKey>& sessionKey,
                                        std::optional<std::string_view> password, std::string_view keptCopySuffix,
                                        std::optional<ReadBack> read)
{
    try {
        VaultFileMerge::Outcome outcome =
            VaultFileMerge::mergeOntoFile(store, m_path, session, changes, sessionKey, password, keptCopySuffix,
                                          password ? std::nullopt : std::move(read));
        reach(m_path, Step::merge, Point::remember);
        const Basis written = newBasis();
        return MergeAnswer{Merged{std::move(outcome.merged), std::move(outcome.sessionKey), written}};
    } catch (const VaultCryptoError& error) {
        if (error.errorCase() == VaultCryptoError::Case::authenticationFailed && !password) {
            return MergeAnswer{};
        }
        throw;
    }
}

std::optional<VaultFile::KeptCopy> VaultFile::keepCopy(const VaultStore& store, const VaultDocument& document,
                                                       const VaultSessionKey& key, std::string_view suffix)
{
    Path copy;
    try {
        // Sealed only under the secret the file on disk still uses, decided with the copy's rename under the
        // folder's lock.
        copy = store.saveCopyBeside(document, key, m_path, suffix);
    } catch (const VaultCryptoError& error) {
        if (error.errorCase() != VaultCryptoError::Case::authenticationFailed) {
            throw;
        }
        return std::nullopt;
    }
    return KeptCopy{std::move(copy), store.readVaultWithKey(m_path, key)};
}

namespace {

// The file the session opened, when its path now leads to another one (a link re-pointed, the file replaced by a
// link).
[[nodiscard]] std::optional<std::filesystem::path> fileLeftBehind(const std::filesystem::path& url,
                                                                  const std::optional<VaultFileStamp>& held)
{
    if (!held.has_value() || held->file.empty()) {
        return std::nullopt;
    }
    std::filesystem::path now;
    try {
        now = VornPrivateFile::followLinks(url);
    } catch (const VornPrivateFile::FileError&) {
    }
    if (now == held->file) {
        return std::nullopt;
    }
    return held->file;
}

// Beside the vault file; when the path now leads to another file, where the session's own file was.
[[nodiscard]] std::filesystem::path saveCopyAtLock(const VaultStore& store, const VaultDocument& document,
                                                   const VaultSessionKey& key, const std::filesystem::path& url,
                                                   const std::optional<VaultFileStamp>& held, std::string_view suffix)
{
    if (const std::optional<std::filesystem::path> own = fileLeftBehind(url, held)) {
        return store.saveCopyBeside(document, key, *own, suffix, VaultStore::CopyPlace::whereItWas);
    }
    return store.saveCopyBeside(document, key, url, suffix);
}

} // namespace

VaultFile::LockWrite VaultFile::writeBeforeLock(const VaultStore& store, const VaultDocument& document,
                                                const VaultDocumentChanges& changes,
                                                const std::shared_ptr<VaultSessionKey>& key, std::string_view suffix,
                                                std::optional<Basis> basis)
{
    LockWrite written;
    try {
        // The file as the session left it takes the change as any save would.
        reach(m_path, Step::lockWrite, Point::write);
        store.saveVault(document, *key, m_path, false, basis);
        return written;
    } catch (const VaultCryptoError& error) {
        if (error.errorCase() == VaultCryptoError::Case::sessionKeyZeroized) {
            return written; // a rotation took the document in under its new key
        }
        written.where = LockWrite::Where::lost;
        written.error = std::current_exception();
        return written;
    } catch (const VaultStoreError& error) {
        if (error.errorCase() != VaultStoreError::Case::vaultChangedOnDisk) {
            written.where = LockWrite::Where::lost;
            written.error = std::current_exception();
            return written;
        }
    } catch (...) {
        written.where = LockWrite::Where::lost;
        written.error = std::current_exception();
        return written;
    }
    const std::optional<VaultFileStamp> held = stamp();
    // Where the path now leads to another file (a link re-pointed, the file replaced by a link), that file is
    // another vault, with work of its own in its own order: nothing of this session is written into it, and the
    // change goes beside the session's own file.
    if (!fileLeftBehind(m_path, held).has_value()) {
        try {
            // Carried onto the file as another program left it, under the key it still opens with.
            VaultFileMerge::Outcome merged =
                VaultFileMerge::mergeOntoFile(store, m_path, document, changes, key, std::nullopt, suffix);
            static_cast<void>(newBasis());
            written.where = LockWrite::Where::merged;
            written.report = std::move(merged.merged.report);
            return written;
        } catch (...) {
            // Not under the session's key, or changed again: the copy below.
        }
    }
    try {
        written.copy = saveCopyAtLock(store, document, *key, m_path, held, suffix);
        written.where = LockWrite::Where::copy;
    } catch (const VaultCryptoError& error) {
        written.where = LockWrite::Where::lost;
        written.passwordChanged = error.errorCase() == VaultCryptoError::Case::authenticationFailed;
        written.error = std::current_exception();
    } catch (...) {
        written.where = LockWrite::Where::lost;
        written.error = std::current_exception();
    }
    return written;
}

bool VaultFile::canTakeChange(const VaultStore& store, const VaultSessionKey& key) const
{
    // Where the path now leads to another file, the change goes as the copy where the session's own file was:
    // writable while that file still takes the key or is gone.
    if (const std::optional<std::filesystem::path> own = fileLeftBehind(m_path, stamp())) {
        struct stat info {};
        const bool stillThere = ::lstat(own->c_str(), &info) == 0 && S_ISREG(info.st_mode);
        return !stillThere || store.isSealedUnder(*own, key);
    }
    return !store.vaultExists(m_path) || store.isSealedUnder(m_path, key);
}

bool VaultFile::opensWith(const VaultStore& store, const VaultSessionKey& key) const
{
    return store.isSealedUnder(m_path, key);
}
