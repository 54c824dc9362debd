#include "kelo/app/services/KeloRunnerSession.h"

#include <chrono>
#include <utility>

#include "kelo/core/services/BundleEnvironment.h"
#include "kelo/core/services/SSHKeyAndEnvServiceTokenizer.h"
#include "kelo/core/services/OutputRedactor.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceEnvironmentRunner.h"
#include "vornkit/core/VornError.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

// The last `limit` bytes of a stream, cut at a character boundary.
class BoundedTail {
public:
    explicit BoundedTail(std::size_t limit) : m_limit(limit) {}

    void append(std::string_view text)
    {
        m_text.append(text);
        // Trimmed in steps, so a chatty child costs amortised constant work per byte.
        if (m_text.size() > 2 * m_limit + 4096) {
            trim();
        }
    }

    [[nodiscard]] std::string take(std::size_t& dropped)
    {
        trim();
        dropped = m_dropped;
        return std::move(m_text);
    }

private:
    void trim()
    {
        if (m_text.size() <= m_limit) {
            return;
        }
        std::size_t cut = m_text.size() - m_limit;
        while (cut < m_text.size() && (static_cast<unsigned char>(m_text[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
        m_text.erase(0, cut);
        m_dropped += cut;
    }

    std::size_t m_limit;
    std::size_t m_dropped = 0;
    std::string m_text;
};

} // namespace

KeloRunnerSession::~KeloRunnerSession()
{
    stop();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

std::shared_ptr<VornProcessCancellation> KeloRunnerSession::start(KeloRunRequest request, Completion completion)
{
    std::unique_lock lock(m_mutex);
    if (m_running || std::this_thread::get_id() == m_worker.get_id()) {
        return nullptr;
    }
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
        const std::vector<std::string> words = SSHKeyAndEnvService::tokenizeCommand(VornUnicodeText::trimmed(request.commandLine));
        if (words.empty()) {
            throw SSHAndEnvError::emptyCommand();
        }
        VornProcessRequest process;
        if (words.front().starts_with('/')) {
            process.executable = words.front();
            process.arguments.assign(words.begin() + 1, words.end());
        } else {
            process.executable = std::string(SSHKeyAndEnvService::environmentLauncherPath);
            process.arguments.emplace_back("--");
            process.arguments.insert(process.arguments.end(), words.begin(), words.end());
        }
        process.environmentSet = SSHKeyAndEnvService::environmentOverlay(request.entries);
        process.environmentSet.erase(BundleEnvironment::masterPasswordVariable);
        process.environmentRemove.emplace_back(BundleEnvironment::masterPasswordVariable);
        process.workingDirectory = request.workingDirectory;
        // The runner itself keeps only a small tail; the bounded console below is what is shown.
        process.captureFullStdout = false;
        process.cancellation = std::move(cancellation);

        OutputRedactor outRedactor(request.entries);
        OutputRedactor errRedactor(request.entries);
        BoundedTail out(stdoutLimit);
        BoundedTail err(maxStderrBytes);
        process.onOutput = [&](VornOutputStream stream, std::string_view piece) {
            if (stream == VornOutputStream::standardOutput) {
                out.append(outRedactor.feed(piece));
            } else {
                err.append(errRedactor.feed(piece));
            }
        };

        const auto begin = std::chrono::steady_clock::now();
        const VornProcessResult result = VornProcessRunner::run(process);
        const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - begin;
        out.append(outRedactor.finish());
        err.append(errRedactor.finish());

        EnvCommandRunResult runResult;
        runResult.exitCode = result.exitCode;
        runResult.stdoutRedacted = out.take(outcome.droppedStdoutBytes);
        std::size_t droppedStderr = 0;
        runResult.stderrRedacted = err.take(droppedStderr);
        runResult.durationSeconds = duration.count();
        runResult.injectedKeyCount = request.entries.size();
        outcome.result = std::move(runResult);
    } catch (...) {
        outcome.result.reset();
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
        return home / std::filesystem::path(path.substr(2));
    }
    return std::filesystem::path(path);
}

std::string KeloRunnerSession::describe(const std::exception_ptr& error)
{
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
