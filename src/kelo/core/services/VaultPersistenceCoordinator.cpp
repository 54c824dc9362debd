/*
 * Runs vault saves in the background and reports each outcome through a completion or a future. A
 * save goes to the single worker thread, first in first out, or, when the caller names a file's
 * order, to that file's own queue. m_mutex guards the job list, the stop flag and the count of
 * saves in file order; the destructor and waitForIdle() wait for that count to reach zero before
 * turning to the worker.
 */
#include "kelo/core/services/VaultPersistenceCoordinator.h"

#include <exception>
#include <utility>

VaultPersistenceCoordinator::SaveHold& VaultPersistenceCoordinator::SaveHold::operator=(SaveHold&& other) noexcept
{
    if (this != &other) {
        // The hold already owned ends before the other one is taken over; the check above keeps a
        // self-move from releasing it.
        release();
        m_release = std::move(other.m_release);
    }
    return *this;
}

void VaultPersistenceCoordinator::SaveHold::release() noexcept
{
    if (m_release) {
        m_release->set_value();
        // Clearing the pointer makes a second release() do nothing; a second set_value() would
        // throw and, in a noexcept function, end the program.
        m_release.reset();
    }
}

// The thread starts right here, so the mutex, condition variable and queue that run() uses must be
// initialised before m_worker.
VaultPersistenceCoordinator::VaultPersistenceCoordinator() : m_worker([this] { run(); }) {}

VaultPersistenceCoordinator::~VaultPersistenceCoordinator()
{
    {
        std::unique_lock lock(m_mutex);
        // Saves handed to a vault file's order still run and report here.
        m_fileSaveEnded.wait(lock, [this] { return m_savesInFileOrder == 0; });
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void VaultPersistenceCoordinator::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void VaultPersistenceCoordinator::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Pending saves still run when stopping: dropping one would lose the user's last change.
            if (m_jobs.empty()) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run without the lock, so enqueue() stays possible during a slow write. The job is
        // destroyed at the end of each pass, which frees its captures before the next wait.
        job();
    }
}

std::future<void> VaultPersistenceCoordinator::save(VaultDocument document,
                                                                         std::shared_ptr<const VaultSessionKey> sessionKey,
                                                                         std::filesystem::path target,
                                                                         std::shared_ptr<const VaultStore> store,
                                                                         bool createBackupSnapshot)
{
    return save(std::make_shared<const VaultDocument>(std::move(document)), std::move(sessionKey), std::move(target),
                std::move(store), createBackupSnapshot);
}

std::future<void> VaultPersistenceCoordinator::save(std::shared_ptr<const VaultDocument> document,
                                                    std::shared_ptr<const VaultSessionKey> sessionKey,
                                                    std::filesystem::path target,
                                                    std::shared_ptr<const VaultStore> store,
                                                    bool createBackupSnapshot)
{
    // A promise cannot be copied; sharing it keeps the completion lambda copyable.
    auto result = std::make_shared<std::promise<void>>();
    std::future<void> future = result->get_future();
    save(std::move(document), std::move(sessionKey), std::move(target), std::move(store), createBackupSnapshot,
         [result](const std::exception_ptr& error) {
             if (error) {
                 // Handed to the caller through the future, unchanged.
                 result->set_exception(error);
             } else {
                 result->set_value();
             }
         });
    return future;
}

void VaultPersistenceCoordinator::save(std::shared_ptr<const VaultDocument> document,
                                       std::shared_ptr<const VaultSessionKey> sessionKey, std::filesystem::path target,
                                       std::shared_ptr<const VaultStore> store, bool createBackupSnapshot,
                                       Completion finished, FolderWaits folderWaits, InOrder order)
{
    auto job = [this, finished = std::move(finished), savedDocument = std::move(document),
                sessionKey = std::move(sessionKey), target = std::move(target), store = std::move(store),
                createBackupSnapshot, folderWaits = std::move(folderWaits), basis = order.basis]() mutable {
        std::exception_ptr error;
        {
            // Its backup, staging and checked rename wait for another writer once, not once each: a lock or a
            // sleep that waits for the queue waits a bounded time.
            VornPrivateFile::FolderWaitScope waits(folderWaits.limit, std::move(folderWaits.onWaiting),
                                                   std::move(folderWaits.cut));
            try {
                VaultFile::reach(target, VaultFile::Step::save, VaultFile::Point::write);
                store->saveVault(*savedDocument, *sessionKey, target, createBackupSnapshot, basis);
                // Counted only after saveVault() returned, and before `finished` runs, so a
                // completion already finds its own save in the total.
                m_completedSaveCount.fetch_add(1);
            } catch (...) {
                error = std::current_exception();
            }
        }
        // Let go of before anyone hears of the outcome: the owner may then change the document in place.
        savedDocument.reset();
        if (finished) {
            // Called on the thread that ran the save; a null `error` means success.
            finished(error);
        }
    };
    if (!order.file) {
        enqueue(std::move(job));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        // Counted before post(), so a waiter cannot see zero while the save is handed over but has
        // not run.
        ++m_savesInFileOrder;
    }
    // The file's work asked for before this save runs first; the next step starts once its outcome is counted
    // where a lock looks for it.
    order.file->post([this, job = std::move(job)]() mutable {
        job();
        {
            const std::lock_guard lock(m_mutex);
            --m_savesInFileOrder;
        }
        m_fileSaveEnded.notify_all();
    });
}

std::int64_t VaultPersistenceCoordinator::totalSavedCount() const noexcept
{
    return m_completedSaveCount.load();
}

void VaultPersistenceCoordinator::waitForIdle()
{
    {
        std::unique_lock lock(m_mutex);
        m_fileSaveEnded.wait(lock, [this] { return m_savesInFileOrder == 0; });
    }
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    // With one worker and a first-in-first-out queue, this marker runs only after the jobs queued
    // before it. Calling waitForIdle() from a worker job would therefore wait forever.
    enqueue([reached] { reached->set_value(); });
    done.wait();
}

VaultPersistenceCoordinator::SaveHold VaultPersistenceCoordinator::holdSaves()
{
    auto reached = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    std::future<void> reachedFuture = reached->get_future();
    std::shared_future<void> releaseFuture = release->get_future().share();
    // While this job waits it occupies the only worker, so later jobs queue up behind it. Saves in
    // a file's order do not pass through here and are not held.
    enqueue([reached, releaseFuture] {
        reached->set_value();
        releaseFuture.wait();
    });
    // Returning only once the worker has reached the job means that saves queued earlier have
    // finished.
    reachedFuture.wait();
    return SaveHold(std::move(release));
}
