#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornPrivateFile.h"

// How long one save may wait, all its steps together, for another writer in the vault's folder, and who hears
// (on the save worker, once per save) that it waits.
struct VaultSaveFolderWaits {
    std::chrono::milliseconds limit = VornPrivateFile::defaultFolderWait;
    VornPrivateFile::FolderWaitScope::Observer onWaiting;
    // Ends the wait early once cut: the session ended with the change kept elsewhere, and the save lets go of it.
    std::shared_ptr<const VornPrivateFile::FolderWaitCut> cut;
};

// Runs the saves of the unlocked vault one at a time, in the order they were asked for, on its own worker
// thread, so sealing and writing never block the caller and two saves never overlap. It counts the saves that
// reached the disk. The session keys it is handed belong to the caller; it never zeroises them.
class VaultPersistenceCoordinator {
public:
    // Keeps later saves waiting while it lives; made by `holdSaves()`.
    class SaveHold {
    public:
        SaveHold() = default;
        SaveHold(SaveHold&&) noexcept = default;
        SaveHold& operator=(SaveHold&& other) noexcept;
        SaveHold(const SaveHold&) = delete;
        SaveHold& operator=(const SaveHold&) = delete;
        ~SaveHold() { release(); }
        // Lets the waiting saves run; a second call does nothing.
        void release() noexcept;

    private:
        friend class VaultPersistenceCoordinator;
        explicit SaveHold(std::shared_ptr<std::promise<void>> release) : m_release(std::move(release)) {}
        std::shared_ptr<std::promise<void>> m_release;
    };

    VaultPersistenceCoordinator();
    // Runs the saves still queued, then stops the worker. No SaveHold may outlive the coordinator.
    ~VaultPersistenceCoordinator();
    VaultPersistenceCoordinator(const VaultPersistenceCoordinator&) = delete;
    VaultPersistenceCoordinator& operator=(const VaultPersistenceCoordinator&) = delete;

    // Queues a save of this copy of the document: make the folder private, seal with the key, copy the old file
    // into the backups when asked, write atomically. The future is ready once the file is written, or holds the
    // step's error (a cleared key gives VaultCryptoError::sessionKeyZeroized); a failed save leaves the old file
    // intact.
    [[nodiscard]] std::future<void> save(VaultDocument document, std::shared_ptr<const VaultSessionKey> sessionKey,
                                         std::filesystem::path target, std::shared_ptr<const VaultStore> store,
                                         bool createBackupSnapshot);
    // The same for a document shared with the caller, who changes it only after making its own copy: the worker
    // lets go of it as soon as it is sealed.
    [[nodiscard]] std::future<void> save(std::shared_ptr<const VaultDocument> document,
                                         std::shared_ptr<const VaultSessionKey> sessionKey, std::filesystem::path target,
                                         std::shared_ptr<const VaultStore> store, bool createBackupSnapshot);

    // Called on the save worker once a save has ended: with no error once the file is written, else with the
    // step's error. It must be quick and must not queue saves or wait for the coordinator.
    using Completion = std::function<void(std::exception_ptr)>;
    using FolderWaits = VaultSaveFolderWaits;
    // The vault file whose work the save takes its place among, and the basis of its document (VaultFile): it is
    // handed to that file, runs in the file's order and writes only over a document of that basis. The next step
    // of the file starts once the outcome is heard.
    struct InOrder {
        std::shared_ptr<VaultFile> file;
        std::optional<VaultFile::Basis> basis;
    };
    // The same as the shared-document save, for a caller that only acts on the outcome: no thread of the caller's
    // has to wait on a future for it.
    void save(std::shared_ptr<const VaultDocument> document, std::shared_ptr<const VaultSessionKey> sessionKey,
              std::filesystem::path target, std::shared_ptr<const VaultStore> store, bool createBackupSnapshot,
              Completion finished, FolderWaits folderWaits = {}, InOrder order = {});

    // Saves whose write succeeded since creation.
    [[nodiscard]] std::int64_t totalSavedCount() const noexcept;

    // Returns once every save queued before the call has finished (at once when idle), those handed to a vault
    // file's order too. Never called from a step of a vault file.
    void waitForIdle();

    // Waits like waitForIdle, then keeps every later save queued until the hold is released: for replacing the
    // session key (a password rotation) without a save running on the old one in between.
    [[nodiscard]] SaveHold holdSaves();

private:
    void enqueue(std::function<void()> job);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::atomic<std::int64_t> m_completedSaveCount{0};
    // Saves handed to a vault file's order and not yet ended.
    std::int64_t m_savesInFileOrder = 0;
    std::condition_variable m_fileSaveEnded;
    std::thread m_worker;
};
