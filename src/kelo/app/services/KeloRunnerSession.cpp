/*
 * Runs one command at a time on a worker thread and hands its outcome to a completion. start
 * claims the session, joins the previous thread and launches the next; the worker then calls run,
 * gives up the claim, calls the completion and signals idle. The mutex guards the two flags and
 * the cancellation handle that these steps share.
 */
#include "kelo/app/services/KeloRunnerSession.h"

#include <system_error>
#include <utility>

#include "kelo/core/services/SSHKeyAndEnvServiceEnvironmentRunner.h"
#include "vornkit/core/VornError.h"
#include "vornkit/process/VornProcessCancellation.h"

KeloRunnerSession::~KeloRunnerSession()
{
    // Cancelling comes before the join, which would otherwise last as long as the command does.
    // The join is needed because the worker uses this object's members until its end.
    stop();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

std::shared_ptr<VornProcessCancellation> KeloRunnerSession::start(KeloRunRequest request, Completion completion)
{
    std::unique_lock lock(m_mutex);
    // The second test refuses a call made from inside a completion: that code runs on m_worker,
    // and a thread cannot join itself.
    if (m_running || std::this_thread::get_id() == m_worker.get_id()) {
        return nullptr;
    }
    // Claimed before the lock is released, so another caller is refused while this one joins the
    // old thread. The join must happen unlocked, since the old worker takes the mutex once more
    // after its completion.
    m_running = true;
    std::thread finished = std::move(m_worker);
    lock.unlock();
    if (finished.joinable()) {
        // The previous run has ended; its thread is at most finishing its completion.
        finished.join();
    }
    lock.lock();
    m_cancellation = std::make_shared<VornProcessCancellation>();
    m_worker = std::thread(
        [this, request = std::move(request), completion = std::move(completion), cancellation = m_cancellation] {
            KeloRunOutcome outcome = run(request, cancellation);
            {
                // Free before the completion runs, so a run started as soon as it reports is accepted.
                const std::lock_guard done(m_mutex);
                // Both flags change under one lock, so waitUntilIdle cannot see a moment between
                // run and completion in which neither is set.
                m_running = false;
                m_completing = true;
                m_cancellation.reset();
            }
            if (completion) {
                completion(std::move(outcome));
            }
            const std::lock_guard done(m_mutex);
            m_completing = false;
            m_idle.notify_all();
        });
    return m_cancellation;
}

void KeloRunnerSession::stop()
{
    std::shared_ptr<VornProcessCancellation> cancellation;
    {
        const std::lock_guard lock(m_mutex);
        cancellation = m_cancellation;
    }
    if (cancellation) {
        cancellation->cancel();
    }
}

bool KeloRunnerSession::isRunning() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

void KeloRunnerSession::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running && !m_completing; });
}

KeloRunOutcome KeloRunnerSession::run(const KeloRunRequest& request,
                                      std::shared_ptr<VornProcessCancellation> cancellation, std::size_t stdoutLimit)
{
    KeloRunOutcome outcome;
    try {
        outcome.result = SSHKeyAndEnvService::runCommandWithInjectedEnv(
            request.commandLine, request.workingDirectory, request.entries, std::move(cancellation), nullptr,
            stdoutLimit);
        outcome.droppedStdoutBytes = outcome.result->droppedStdoutBytes;
    } catch (...) {
        outcome.result.reset();
        // An exception leaving the worker's function would end the process, so it is carried in
        // the outcome.
        outcome.error = std::current_exception();
    }
    return outcome;
}

std::filesystem::path KeloRunnerSession::expandHome(std::string_view path, const std::filesystem::path& home)
{
    if (path == "~") {
        return home;
    }
    if (path.starts_with("~/")) {
        // Both characters are dropped, because joining a path that starts with "/" would discard
        // home. "~/work" under /home/me gives /home/me/work, while "~name/work" is returned
        // unchanged below.
        return home / std::filesystem::path(path.substr(2));
    }
    return std::filesystem::path(path);
}

std::string KeloRunnerSession::describe(const std::exception_ptr& error)
{
    // The error must not be null. The handlers go from specific to general: std::system_error
    // derives from std::exception and would be caught there if that came first.
    try {
        std::rethrow_exception(error);
    } catch (const VornError& vornError) {
        return vornError.description();
    } catch (const std::system_error& systemError) {
        return systemError.code().message();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "Unknown error";
    }
}
